// Limits on what a run reads, so that no input (a device that never ends, a
// gzip stream that expands a millionfold, a file of one endless line) can
// take the machine's memory or time: the bytes of a file, read or
// decompressed, and the length of one line.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace kavo {

// 2 GiB: far beyond the largest structure deposited in the archive as text.
constexpr std::size_t default_max_input = std::size_t{2} << 30;
// 1 MiB: no line of a structure (PDB: 80 columns, mmCIF: 2048 characters),
// coupling or list file comes near it.
constexpr std::size_t default_max_line = std::size_t{1} << 20;

struct InputLimits {
    std::size_t max_bytes = default_max_input;  // --max-input
    std::size_t max_line = default_max_line;
    // A gzip stream larger than this is measured to its end before its bytes
    // are kept, so that one beyond max_bytes never takes more memory.
    std::size_t kept_while_measuring = std::size_t{256} << 20;
};

// "2 GiB", "512 MiB", "100 KiB" or "1000 bytes".
std::string size_text(std::size_t bytes);

// Watches the bytes of one file as they arrive, chunk by chunk: throws Fatal
// naming the file when the bytes pass the limit or a line grows longer than
// the line limit.
class InputWatch {
public:
    // `what` names the kind of file in messages ("structure file").
    InputWatch(std::string name, std::string what, const InputLimits& limits,
               bool decompressed = false);
    void add(std::string_view chunk);
    // From now on only the bytes are counted: the content is no text.
    void binary() { lines_ = false; }
    std::size_t bytes() const { return bytes_; }
    // Throws the message of a file beyond the byte limit.
    [[noreturn]] void too_large() const;

private:
    std::string name_, what_;
    InputLimits limits_;
    bool decompressed_;
    bool lines_ = true;
    std::size_t bytes_ = 0, line_length_ = 0;
    long long line_ = 1;
};

// The whole content of the open file, read within the limits. A file that
// opens but cannot be read (a folder) gives `false` and leaves `text` as far
// as it got. With `may_be_gzip`, a file that begins as a gzip stream does
// not have its line lengths checked (its text is checked as it is
// decompressed).
bool read_bounded(std::FILE* file, const std::string& name, const std::string& what,
                  const InputLimits& limits, std::string& text, bool may_be_gzip = false);

}  // namespace kavo
