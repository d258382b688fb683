// Structure file reader on arbitrary bytes.
#include "fuzz/fuzz_common.h"
#include "input/pdb_reader.h"

// Goes through a scratch file because reading_PDBfile takes a path, then aborts if the count
// differs from atoms.n() or exceeds 4998. A kavo::Fatal is an accepted refusal.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kavo_fuzz::silence_output();
    const std::string path = kavo_fuzz::write_file(
        "structure.pdb", std::string(reinterpret_cast<const char*>(data), size));
    kavo::Atoms atoms;
    kavo::Diagnostics diagnostics;
    try {
        const int n = kavo::reading_PDBfile(path, atoms, diagnostics);
        if (n != atoms.n() || n > 4998) std::abort();
    } catch (const kavo::Fatal&) {}
    return 0;
}
