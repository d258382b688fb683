// The NMRPipe table reader on arbitrary bytes (see fuzz_deposited.h).
#include "fuzz/fuzz_deposited.h"
#include "input/nmrpipe_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return kavo_fuzz::fuzz_deposited(data, size, [](const std::string& text, kavo::Diagnostics&) {
        return kavo::read_nmrpipe_table(text, "fuzz");
    });
}
