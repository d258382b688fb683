// Runs the built kavo executable with arguments and standard input and
// collects its two output streams and exit status.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace kavo_test {

// The program is built like the tests: with a sanitizer its shadow memory,
// quarantine and reserved address space are no measure of what a run needs.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized_build = true;
#else
constexpr bool sanitized_build = false;
#endif

struct RunResult {
    // Stays -1 when the run did not end by a normal exit, so it never equals an exit status, which
    // runs from 0 to 255.
    int status = -1;
    std::string out, err;
};

// Wraps `s` in single quotes so the shell takes it as one literal word. A quote inside closes the
// quoted piece, adds an escaped quote and reopens: it's becomes 'it'\''s'.
inline std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q.append("'\\''");
        else
            q.push_back(c);
    }
    q.push_back('\'');
    return q;
}

// A file that cannot be opened gives an empty string, not an error.
inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// A fresh scratch directory per call; runs inside `cwd` when given.
inline RunResult run_kavo(const std::vector<std::string>& args, const std::string& input = "",
                          const std::filesystem::path& cwd = {},
                          const std::string& shell_prefix = "") {
    const TempDir dir("kavo_e2e");
    { std::ofstream(dir / "stdin") << input; }
    std::string cmd = shell_prefix;
    auto add = [&cmd](const char* sep, const std::string& word) {
        cmd.append(sep);
        cmd.append(quote(word));
    };
    if (!cwd.empty()) {
        add("cd ", cwd.string());
        cmd.append(" && ");
    }
    add("", KAVO_BINARY);
    for (const auto& a : args) add(" ", a);
    add(" <", (dir / "stdin").string());
    add(" >", (dir / "out").string());
    add(" 2>", (dir / "err").string());
    const int rc = std::system(cmd.c_str());
    RunResult r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = slurp(dir / "out");
    r.err = slurp(dir / "err");
    return r;
}

// The program with `args` started in the background, standard input empty,
// standard output and error into the files `out` and `err`; its process id.
inline pid_t spawn_kavo(const std::vector<std::string>& args, const std::string& out,
                        const std::string& err) {
    std::vector<std::string> words = {KAVO_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || o < 0 || e < 0) _exit(127);
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Standard error without its "note: " lines.
inline std::string without_notes(const std::string& err) {
    std::string kept;
    size_t i = 0;
    while (i < err.size()) {
        size_t end = err.find('\n', i);
        // A last line without a newline runs to the end of the text.
        end = end == std::string::npos ? err.size() : end + 1;
        if (err.compare(i, 6, "note: ") != 0) kept.append(err, i, end - i);
        i = end;
    }
    return kept;
}

inline std::string source_path(const std::string& rel) {
    return std::string(KAVO_SOURCE_DIR) + "/" + rel;
}

inline std::string banner() {
    const std::string border = " *" + std::string(66, '-') + "*";
    return "\n\n" + border + "\n |" + std::string(13, ' ') + "KAVO" + std::string(49, ' ') + "|\n" +
           border + "\n\n\n\n";
}

}  // namespace kavo_test
