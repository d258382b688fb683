#include "input/dc_reader.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/error.h"
#include "core/file.h"
#include "input/coupling_types.h"

namespace kavo {

namespace {

constexpr int max_couplings = 4998;

// Buffer of getline, which grows it as long lines need.
struct LineBuffer {
    char* text = nullptr;
    size_t capacity = 0;
    LineBuffer() = default;
    LineBuffer(const LineBuffer&) = delete;
    LineBuffer& operator=(const LineBuffer&) = delete;
    ~LineBuffer() { std::free(text); }
};

[[noreturn]] void wrong_format(const char* line) {
    fatal_exit(std::string("Error: Input data in file with measured dipolar couplings have wrong "
                           "format\n") +
                   format("Line:%s", line),
               Stream::err);
}

} // namespace

int reading_DCfile(std::FILE* file, Couplings& couplings) {
    couplings = Couplings{};
    if (!file) return 0;

    int count = 0;
    LineBuffer line;
    // Lines are read whole, whatever their length.
    while (getline(&line.text, &line.capacity, file) != -1) {
        int residue = 0, type = 0;
        double value = 0.0;
        if (std::sscanf(line.text, "%d %lf %d", &residue, &value, &type) != 3 || type < 0 ||
            type >= no_dc_types || !std::isfinite(value))
            wrong_format(line.text);
        couplings.push(residue, value, type);
        if (++count == max_couplings + 1) break;
    }

    if (count == max_couplings + 1) nerror("Too many measured dipolar couplings ...");
    return count;
}

} // namespace kavo
