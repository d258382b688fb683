// The whole program in-process on a small fuzzed structure with fuzzed
// settings, couplings and standard input. Coarse sampling keeps runs short.
#include <string>
#include <vector>

#include "cli/predict.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kavo_fuzz::silence_output();
    if (size > 20000) return 0;
    const auto parts = kavo_fuzz::split(data, size, 4);
    // Fuzzed settings first; the coarse sampling lines come last and win.
    const std::string params = kavo_fuzz::write_file(
        "params", parts[0] + "\nDIGIT_BETA: 3\nDIGIT_ALPHA: 6\nDIGIT_GAMMA: 4\n");
    const std::string pdb = kavo_fuzz::write_file("structure.pdb", parts[1]);
    const std::string dc = kavo_fuzz::write_file("couplings", parts[2]);
    std::FILE* in = kavo_fuzz::memory_stream(parts[3]);
    // Two threads: the threaded kernels get fuzzed too.
    std::vector<std::string> args = {"kavo", "--threads=2", "-A" + params, "-D" + dc, pdb};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    try {
        kavo::run_kavo(static_cast<int>(args.size()), argv.data(), in);
    } catch (const kavo::Fatal&) {}
    std::fclose(in);
    return 0;
}
