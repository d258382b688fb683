// Structure files through gzip: arbitrary bytes as a (damaged) gzip stream,
// decompressed within a small limit, so that streams which expand a
// thousandfold end at the limit (its message, not a slow read), and read in
// the format the text shows.
#include "fuzz/fuzz_common.h"
#include "input/structure_formats.h"
#include "input/structure_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kavo_fuzz::silence_output();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    kavo::InputLimits limits;
    limits.max_bytes = std::size_t{4} << 20;
    limits.max_line = std::size_t{64} << 10;
    limits.kept_while_measuring = std::size_t{1} << 20;  // the measuring pass too
    try {
        const std::string path = kavo_fuzz::write_file("structure.gz", bytes);
        kavo::StructureSource source = kavo::load_structure(path, limits);
        if (source.text.size() > limits.max_bytes) std::abort();
        kavo::Atoms atoms;
        kavo::StructureSummary summary;
        kavo::Diagnostics diagnostics;
        const int n = kavo::read_structure(source, {}, atoms, summary, diagnostics);
        if (n != atoms.n() || n <= 0) std::abort();
    } catch (const kavo::Fatal&) {}
    return 0;
}
