/*
 * Reads a file in chunks while counting its bytes and line lengths, and ends the run with a
 * message once a limit is passed. read_bounded hands each chunk to the watch before appending it,
 * so the kept text never exceeds the byte limit. The counters carry over between chunks, so a line
 * split across two is still measured whole.
 */
#include "input/bounded_input.h"

#include <sys/stat.h>

#include <cstring>

#include "core/error.h"

namespace kavo {

std::string size_text(std::size_t bytes) {
    const char* units[] = {"TiB", "GiB", "MiB", "KiB"};
    for (int i = 0; i < 4; ++i) {
        // i from 0 to 3 gives 2^40, 2^30, 2^20 and 2^10. A unit is taken only when it divides the
        // size exactly, so 1.5 GiB prints as "1536 MiB" and 1000 as "1000 bytes".
        const std::size_t unit = std::size_t{1} << (10 * (4 - i));
        if (bytes >= unit && bytes % unit == 0)
            return std::to_string(bytes / unit) + " " + units[i];
    }
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

InputWatch::InputWatch(std::string name, std::string what, const InputLimits& limits,
                       bool decompressed)
    : name_(std::move(name)),
      what_(std::move(what)),
      limits_(limits),
      decompressed_(decompressed) {}

void InputWatch::too_large() const {
    fatal_exit(
        format("kavo: %s '%s' %s more than %s, the most a run reads "
               "(--max-input=SIZE sets another limit)\n",
               what_.c_str(), name_.c_str(), decompressed_ ? "decompresses to" : "holds",
               size_text(limits_.max_bytes).c_str()));
}

void InputWatch::add(std::string_view chunk) {
    bytes_ += chunk.size();
    if (bytes_ > limits_.max_bytes) too_large();
    if (!lines_) return;
    const char* p = chunk.data();
    const char* end = p + chunk.size();
    while (p < end) {
        const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        const char* stop = nl ? static_cast<const char*>(nl) : end;
        line_length_ += static_cast<std::size_t>(stop - p);
        if (line_length_ > limits_.max_line)
            fatal_exit(format("kavo: %s '%s', line %lld: longer than %s; no %s has such lines\n",
                              what_.c_str(), name_.c_str(), line_,
                              size_text(limits_.max_line).c_str(), what_.c_str()));
        if (!nl) break;
        line_length_ = 0;
        ++line_;
        p = stop + 1;
    }
}

bool read_bounded(std::FILE* file, const std::string& name, const std::string& what,
                  const InputLimits& limits, std::string& text, bool may_be_gzip) {
    InputWatch watch(name, what, limits);
    // A regular file shows its size before a byte is read.
    struct stat st {};
    // Pipes and devices are not regular files; for them the count in the loop is what stops the
    // reading.
    if (fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        static_cast<unsigned long long>(st.st_size) > limits.max_bytes)
        watch.too_large();
    char chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        // These two bytes open a gzip stream; text is empty only for the first chunk, so later
        // data cannot switch off the line check.
        if (may_be_gzip && text.empty() && got >= 2 && chunk[0] == '\x1f' && chunk[1] == '\x8b')
            watch.binary();
        watch.add(std::string_view(chunk, got));
        text.append(chunk, got);
    }
    return !std::ferror(file);
}

}  // namespace kavo
