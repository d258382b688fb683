// A progress bar for long loops (ensembles, batches, replicas): units done,
// rate and time left, redrawn in place on one line. The front end decides
// where it goes: standard error when that is a terminal, nowhere otherwise,
// so logs and pipes never see it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>

namespace kavo {

// Standard error when it is a terminal, else nullptr (no bar).
std::FILE* progress_terminal();

class Progress {
public:
    // out == nullptr: counts only, draws nothing.
    Progress(std::string label, std::size_t total, std::FILE* out);
    ~Progress();  // clears the line
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // One more unit done; safe from any thread.
    void step();
    std::size_t done() const;
    // Erases the bar before other text goes to its stream; the next step
    // draws it again.
    void clear_line();

    // The bar's text for `done` of `total` units after `seconds`, without
    // the carriage return: "label [#####.....]  12/40  3.1/s  0:09 left".
    static std::string line(const std::string& label, std::size_t done, std::size_t total,
                            double seconds);

private:
    void draw(bool force);

    std::string label_;
    std::size_t total_ = 0, done_ = 0;
    std::FILE* out_ = nullptr;
    std::chrono::steady_clock::time_point start_, last_draw_;
    bool drawn_ = false;
    mutable std::mutex mutex_;
};

}  // namespace kavo
