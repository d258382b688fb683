// The NMR-STAR/NEF RDC reader on arbitrary bytes, then the choice of set and
// segid, the mapping to coupling types and the repeat check. The first byte
// picks --flip-15n, --rdc-set and --chain.
#include "fuzz/fuzz_common.h"
#include "input/coupling_formats.h"
#include "input/nmrstar_rdc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kavo_fuzz::silence_output();
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    kavo::CouplingChoice choice;
    choice.flip_15n = (data[0] & 1) != 0;
    if (data[0] & 2) choice.rdc_set = (data[0] & 8) ? "501" : "1";
    if (data[0] & 4) choice.chains = {"A"};
    kavo::Diagnostics diagnostics;
    try {
        const auto listed = kavo::read_nmrstar_rdc(text, "fuzz", diagnostics);
        const kavo::Couplings c = kavo::couplings_from_listed(listed, "fuzz", choice, diagnostics);
        for (int i = 1; i <= c.n(); ++i)
            if (c.dcmax[static_cast<size_t>(i)] < 0 || c.dcmax[static_cast<size_t>(i)] > 4)
                std::abort();
    } catch (const kavo::Fatal&) {
    }
    return 0;
}
