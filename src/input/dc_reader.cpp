/*
 * Reads and checks couplings in the program's own format, one record of residue, value and type
 * per line. reading_DCfile fills the records from a stream and ends the run at the first bad line,
 * while the two functions on content in memory produce the messages that name a line. They share
 * scan_coupling_fields and the same test of type and finite value, which must stay alike or they
 * would disagree on what a record is. Diagnosing a malformed line has to come before the strict
 * reader, which does not return from one.
 */
#include "input/dc_reader.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "core/constants.h"
#include "core/error.h"
#include "core/fatal_texts.h"
#include "core/file.h"
#include "core/limits.h"
#include "core/numbers.h"
#include "input/coupling_types.h"
#include "input/listed_support.h"

namespace kavo {

namespace {

// Buffer of getline, which grows it as long lines need.
struct LineBuffer {
    // Null with capacity 0 makes getline allocate the buffer itself, with malloc, hence the free
    // in the destructor. Copying is deleted because two owners would free the same block.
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

}  // namespace

// Counts the leading fields read, in the manner of sscanf: "5 3.2 0" gives 3, "5 3.2" gives 2, "x"
// gives 0 and a blank line EOF. Text after the third field is not looked at.
int scan_coupling_fields(const char* line, int& residue, double& value, int& type) {
    using R = TextScanner::Result;
    TextScanner s{std::string_view(line)};
    R r = s.scan_int(residue);
    if (r != R::ok) return r == R::end ? EOF : 0;
    if ((r = s.scan_double(value)) != R::ok) return 1;
    return s.scan_int(type) == R::ok ? 3 : 2;
}

int reading_DCfile(std::FILE* file, Couplings& couplings) {
    // Earlier records are dropped even when `file` is null, so the result never mixes two reads.
    couplings = Couplings{};
    if (!file) return 0;

    int count = 0;
    LineBuffer line;
    // Lines are read whole, whatever their length.
    while (getline(&line.text, &line.capacity, file) != -1) {
        int residue = 0, type = 0;
        double value = 0.0;
        if (scan_coupling_fields(line.text, residue, value, type) != 3 || type < 0 ||
            type >= no_dc_types || !std::isfinite(value))
            wrong_format(line.text);
        couplings.push(residue, value, type);
        // One record past the limit is read on purpose: it tells a file with exactly max_couplings
        // records, which is accepted, from one with too many.
        if (++count == max_couplings + 1) break;
    }

    if (count == max_couplings + 1) nerror(fatal_text::too_many_couplings);
    return count;
}

void check_own_couplings(const std::string& content, const std::string& name,
                         Diagnostics& diagnostics) {
    struct First {
        double value;
        int line;
    };
    // Keyed by type and residue and holding the first listing only. Later ones are compared with
    // that, not with each other: values 5, 7, 5 count one repeat, 5, 7, 7 count two.
    std::map<std::pair<int, int>, First> first;
    int repeats = 0, count = 0, line_no = 0;
    std::string repeat_note;
    int repeat_line = 0;
    for (size_t start = 0; start < content.size() && count <= max_couplings;) {
        size_t end = content.find('\n', start);
        // The newline stays with its line, so a final "\n" starts no extra empty line, whereas a
        // second one does.
        end = end == std::string::npos ? content.size() : end + 1;
        const std::string line = content.substr(start, end - start);
        start = end;
        ++line_no;
        int residue = 0, type = 0;
        double value = 0.0;
        // The reader stops at the first line that is not a record.
        if (scan_coupling_fields(line.c_str(), residue, value, type) != 3 || type < 0 ||
            type >= no_dc_types || !std::isfinite(value))
            break;
        ++count;
        // Only the low end is an error; values from not_measured upwards are legal as the mark of
        // a missing measurement.
        if (value <= -not_measured)
            listed_error(name, line_no,
                         format("the coupling %g Hz is out of range: a measured coupling lies "
                                "above %g Hz, and values from %g Hz on mark a coupling as not "
                                "measured",
                                value, -not_measured, not_measured));
        const auto [it, inserted] =
            first.emplace(std::make_pair(type, residue), First{value, line_no});
        if (inserted || it->second.value == value) continue;
        // Only the first conflict is described in full; later ones just raise the count, so a file
        // gets at most one note.
        if (repeats++ == 0) {
            repeat_line = line_no;
            repeat_note = format(
                "%s:%d: the coupling of type %d of residue %d is listed again "
                "with another value (%g Hz here, %g Hz on line %d)",
                name.c_str(), line_no, type, residue, value, it->second.value, it->second.line);
        }
    }
    if (repeats > 0)
        diagnostics.note(
            repeat_note + (repeats > 1 ? format("; %d couplings are listed so", repeats) : "") +
                "; every listing is used as a coupling of its own",
            DiagnosticCode::coupling_repeated, DiagnosticSubject::at(name, repeat_line));
}

void note_malformed_coupling_line(const std::string& content, const std::string& name,
                                  Diagnostics& diagnostics) {
    int count = 0, line_no = 0;
    for (size_t start = 0; start < content.size() && count <= max_couplings;) {
        size_t end = content.find('\n', start);
        end = end == std::string::npos ? content.size() : end + 1;
        const std::string line = content.substr(start, end - start);
        start = end;
        ++line_no;
        int residue = 0, type = 0;
        double value = 0.0;
        // The tests run from the line's shape to its contents, since type and value mean something
        // only once three fields were read.
        const int got = scan_coupling_fields(line.c_str(), residue, value, type);
        std::string fault;
        if (got == EOF || line.find_first_not_of(" \t\r\n") == std::string::npos)
            fault = "the line is empty; the file takes no empty lines, not even at its end";
        else if (got != 3)
            fault =
                "the line is not 'residue value type' (a residue number, a value in Hz, "
                "a coupling type)";
        else if (type < 0 || type >= no_dc_types)
            fault = format("coupling type %d is none of 0 to %d", type, no_dc_types - 1);
        else if (!std::isfinite(value))
            fault = "the value is not a finite number";
        // Reports the first bad line alone, the one at which the strict reader stops. A file
        // without one leaves no note.
        if (!fault.empty()) {
            diagnostics.note(name + ":" + std::to_string(line_no) + ": " + fault,
                             DiagnosticCode::coupling_line, DiagnosticSubject::at(name, line_no));
            return;
        }
        ++count;
    }
}

}  // namespace kavo
