// The prompts (medium, concentration, selection lists) fed from standard input.
#include "cli/prompts.h"
#include "fuzz/fuzz_common.h"
#include "run/settings_rules.h"
#include "selection/select_atoms.h"

// Lets read_auto and then ask_selection_lists consume one stream in turn, and applies the answers
// to twelve made-up atoms through select_atoms. The selected count must lie in 0 to 12; a
// kavo::Fatal is an accepted refusal.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kavo_fuzz::silence_output();
    if (size < 1) return 0;
    // The first byte picks the selection mode; the rest is standard input.
    static const int modes[] = {0, 1, 2, 12, 5};
    // The remainder keeps the index inside the table: byte 8 gives index 3, mode 12.
    const int select_flag = modes[data[0] % 5];
    std::FILE* in =
        kavo_fuzz::memory_stream(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    kavo::Settings settings;
    settings.select_flag = select_flag;
    kavo::Atoms atoms;
    kavo::Diagnostics diagnostics;
    for (int i = 0; i < 12; ++i)
        atoms.push(i % 3 == 0 ? 1 : 114 + i, 40, i + 1, i / 3 + 1, 1.5 * i, 0.3 * i, -0.7 * i);
    try {
        kavo::read_auto(nullptr, settings, in, diagnostics);
        const kavo::EffectiveSettings used = kavo::effective_settings(settings);
        const int n =
            kavo::select_atoms(atoms, used, kavo::ask_selection_lists(used, in), diagnostics);
        if (n < 0 || n > 12) std::abort();
    } catch (const kavo::Fatal&) {}
    // Placed after the try block so that the stream is also closed when a kavo::Fatal ended the
    // reading.
    std::fclose(in);
    return 0;
}
