// The NMR-STAR/NEF RDC reader on arbitrary bytes (see fuzz_deposited.h).
#include "fuzz/fuzz_deposited.h"
#include "input/nmrstar_rdc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return kavo_fuzz::fuzz_deposited(data, size,
                                     [](const std::string& text, kavo::Diagnostics& diagnostics) {
                                         return kavo::read_nmrstar_rdc(text, "fuzz", diagnostics);
                                     });
}
