// mmCIF structure reader on arbitrary text; the first byte picks a selection.
#include "fuzz/fuzz_common.h"
#include "input/mmcif_reader.h"

// Reads the text after the selector byte and aborts if an accepted file gives no atoms or a count
// unlike atoms.n(). Byte 0x27, for example, asks for model 3 and chains A and B; a kavo::Fatal is
// an accepted refusal.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    kavo::StructureSelection selection;
    if (data[0] & 1) selection.model = 1 + (data[0] >> 4);
    if (data[0] & 2) selection.chains = {"A"};
    if (data[0] & 4) selection.chains.push_back("B");
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    kavo::Atoms atoms;
    kavo::StructureSummary summary;
    kavo::Diagnostics diagnostics;
    try {
        const int n = kavo::read_mmcif(text, "m.cif", selection, atoms, summary, diagnostics);
        if (n != atoms.n() || n <= 0) std::abort();
    } catch (const kavo::Fatal&) {}
    return 0;
}
