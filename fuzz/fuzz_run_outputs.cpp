// The whole program in-process with the options users add: --json (to a
// file), --errors, --ensemble, --model and the preparation of the structure
// (--trim-flexible, --add-hydrogens, --exclude-residues), picked by the
// first byte, on a fuzzed structure (often of several models), couplings and
// settings. Coarse sampling and few replicas keep runs short.
#include <string>
#include <vector>

#include "cli/predict.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kavo_fuzz::silence_output();
    if (size < 1 || size > 20000) return 0;
    const uint8_t pick = data[0];
    const auto parts = kavo_fuzz::split(data + 1, size - 1, 3);
    const std::string params = kavo_fuzz::write_file(
        "outputs.params", parts[0] + "\nDIGIT_BETA: 3\nDIGIT_ALPHA: 6\nDIGIT_GAMMA: 4\n");
    const std::string pdb = kavo_fuzz::write_file("outputs.pdb", parts[1]);
    const std::string dc = kavo_fuzz::write_file("outputs.dc", parts[2]);
    const std::string json = (kavo_fuzz::scratch_dir() / "outputs.json").string();
    std::vector<std::string> args = {"kavo", "--threads=2", "--json=" + json};
    if (pick & 1) args.push_back("--ensemble");
    if (pick & 2) args.push_back("--errors=" + std::to_string(1 + (pick >> 4)));
    if (pick & 4) args.push_back("--seed=" + std::to_string(pick));
    if (pick & 8) args.push_back("--model=" + std::to_string(1 + (pick >> 6)));
    // Without --model its bits prepare the structure.
    if (!(pick & 8) && (pick & 64)) args.push_back("--trim-flexible");
    if (!(pick & 8) && (pick & 128)) args.push_back("--add-hydrogens");
    if (!(pick & 4) && (pick & 16)) args.push_back("--exclude-residues=1-5,A:90-200");
    args.insert(args.end(), {"-A" + params, "-D" + dc, pdb});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Nothing is asked: the selection lists of SELECT_FLAG 1, 2, 12 read an
    // empty standard input.
    std::FILE* in = kavo_fuzz::memory_stream("");
    try {
        kavo::run_kavo(static_cast<int>(args.size()), argv.data(), in);
    } catch (const kavo::Fatal&) {}
    std::fclose(in);
    return 0;
}
