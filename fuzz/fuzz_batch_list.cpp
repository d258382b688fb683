// The --batch list reader on fuzzed bytes: quotes, backslashes, comments,
// malformed lines and long lines. Every entry it returns names a structure;
// a malformed line carries its fault and its line number.
#include <cstdlib>
#include <string>

#include "cli/batch_list.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kavo_fuzz::silence_output();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string path = kavo_fuzz::write_file("batch.list", text);
    kavo::InputLimits limits;
    limits.max_line = 4096;  // the limit's path, within short inputs
    try {
        const auto entries = kavo::read_batch_list(path, limits);
        if (entries.empty()) std::abort();
        int last = 0;
        for (const auto& e : entries) {
            if (e.line <= last) std::abort();
            last = e.line;
            if (e.fault.empty() && e.structure.empty()) std::abort();
        }
    } catch (const kavo::Fatal&) {}
    return 0;
}
