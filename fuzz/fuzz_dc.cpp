// Coupling file reader on arbitrary bytes.
#include "core/file.h"
#include "fuzz/fuzz_common.h"
#include "input/dc_reader.h"

// Passes the input to reading_DCfile as a temporary stream and aborts unless the returned count
// equals couplings.n() and dcmax lies in 0 to 5 for entries 1 to n. A kavo::Fatal is an accepted
// refusal.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kavo_fuzz::silence_output();
    kavo::FilePtr file(
        kavo_fuzz::memory_stream(std::string(reinterpret_cast<const char*>(data), size)));
    kavo::Couplings couplings;
    try {
        const int n = kavo::reading_DCfile(file.get(), couplings);
        if (n != couplings.n()) std::abort();
        for (int i = 1; i <= n; ++i)
            if (couplings.dcmax[static_cast<size_t>(i)] < 0 ||
                couplings.dcmax[static_cast<size_t>(i)] > 5)
                std::abort();
    } catch (const kavo::Fatal&) {}
    return 0;
}
