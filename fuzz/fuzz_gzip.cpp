// Structure files through gzip: arbitrary bytes as a (damaged) gzip stream,
// decompressed and read in the format the text shows.
#include "fuzz/fuzz_common.h"
#include "input/structure_formats.h"
#include "input/structure_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kavo_fuzz::silence_output();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        // Streams that expand a thousandfold are decompressed, not read: the
        // reader's own time on large text is fuzz_pdb's and fuzz_mmcif's part.
        if (kavo::is_gzip(bytes) && kavo::gunzip(bytes, "f.gz").size() > (size_t{1} << 22))
            return 0;
        const std::string path = kavo_fuzz::write_file("structure.gz", bytes);
        kavo::Atoms atoms;
        kavo::StructureSummary summary;
        kavo::Diagnostics diagnostics;
        const int n = kavo::read_structure(path, {}, atoms, summary, diagnostics);
        if (n != atoms.n() || n <= 0) std::abort();
    } catch (const kavo::Fatal&) {}
    return 0;
}
