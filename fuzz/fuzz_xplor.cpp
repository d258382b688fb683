// The X-PLOR restraint reader on arbitrary bytes (see fuzz_deposited.h).
#include "fuzz/fuzz_deposited.h"
#include "input/xplor_restraints.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return kavo_fuzz::fuzz_deposited(data, size, [](const std::string& text, kavo::Diagnostics&) {
        return kavo::read_xplor_restraints(text, "fuzz");
    });
}
