/*
 * Builds the entries of a batch from a list file or from a folder. For a list, the whole content
 * is read first, cut into lines, and each line is split into paths by a small hand-written
 * scanner. A malformed line does not stop the reading: its message is stored in the entry, so
 * whoever runs the entries must look at the fault before opening anything. For a folder, the names
 * are collected, sorted and then filtered by their endings. Both readers end the program rather
 * than return an empty vector.
 */
#include "cli/batch_list.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/error.h"
#include "core/file.h"

namespace kavo {

namespace {

// The endings of structure files, as the workflow takes them from a folder.
constexpr const char* endings[] = {".pdb", ".ent", ".cif", ".mmcif", ".kavo-pdb"};

// An absolute path passes unchanged. Otherwise folder "/d/sets" and "../a.pdb" give "/d/a.pdb";
// this works on the text alone, so symbolic links are not resolved.
std::string beside(const std::filesystem::path& folder, const std::string& path) {
    const std::filesystem::path p(path);
    return p.is_absolute() ? path : (folder / p).lexically_normal().string();
}

// '\r' counts as a blank so that lists with CRLF line ends read the same. The set has to match the
// trimming characters in read_batch_list.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The paths of one line; `fault` is set when the line cannot be read.
std::vector<std::string> words_of(const std::string& text, std::string& fault) {
    std::vector<std::string> words;
    size_t i = 0;
    const size_t n = text.size();
    while (true) {
        while (i < n && blank(text[i])) ++i;
        // '#' also ends a word, so a.pdb#x yields a.pdb and a comment; a name containing '#' needs
        // quotes or a backslash.
        if (i == n || text[i] == '#') return words;
        std::string word;
        bool quoted = false;
        while (i < n && !blank(text[i]) && text[i] != '#') {
            const char c = text[i];
            if (c == '\\') {
                if (i + 1 == n) {
                    fault = "the line ends in a backslash";
                    return words;
                }
                word += text[i + 1];
                i += 2;
            } else if (c == '"') {
                quoted = true;
                // Within quotes a backslash escapes only a quote or another backslash; before any
                // other character it stays in the path. Outside quotes it always takes the next
                // character literally.
                for (++i; i < n && text[i] != '"'; ++i) {
                    if (text[i] == '\\' && i + 1 < n && (text[i + 1] == '"' || text[i + 1] == '\\'))
                        ++i;
                    word += text[i];
                }
                if (i == n) {
                    fault = "a quote (\") is not closed";
                    return words;
                }
                ++i;
            } else {
                word += c;
                ++i;
            }
        }
        // Only a bare "" gets here with an empty word; in ""a.pdb the quoted part simply joins the
        // rest.
        if (word.empty() && quoted) {
            fault = "an empty path (\"\")";
            return words;
        }
        words.push_back(std::move(word));
    }
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::vector<BatchEntry> read_batch_list(const std::string& list_path, const InputLimits& limits) {
    std::error_code ec;
    // Tested before fopen because opening a folder for reading can succeed on POSIX systems. A
    // missing path gives false here and is reported by the fopen check.
    if (std::filesystem::is_directory(list_path, ec))
        fatal_exit(format("kavo: --batch: '%s' is a folder, not a list of structures\n",
                          list_path.c_str()));
    FilePtr in(std::fopen(list_path.c_str(), "r"));
    if (!in) fatal_exit(format("kavo: --batch: cannot open the list '%s'\n", list_path.c_str()));
    std::string content;
    if (!read_bounded(in.get(), list_path, "batch list", limits, content))
        fatal_exit(format("kavo: --batch: cannot read the list '%s'\n", list_path.c_str()));
    const std::filesystem::path folder = std::filesystem::path(list_path).parent_path();
    std::vector<BatchEntry> entries;
    size_t at = 0;
    for (int line = 1; at < content.size(); ++line) {
        size_t end = content.find('\n', at);
        if (end == std::string::npos) end = content.size();
        const std::string text = content.substr(at, end - at);
        at = end + 1;
        std::string fault;
        const std::vector<std::string> words = words_of(text, fault);
        if (fault.empty() && words.size() > 2)
            fault = "more than a structure and a coupling file: '" + words[2] + "'";
        BatchEntry e;
        e.line = line;
        if (!fault.empty()) {
            // Neither search can fail, since words_of sets a fault only after meeting a character
            // that is not blank.
            const size_t first = text.find_first_not_of(" \t\r\v\f");
            const size_t last = text.find_last_not_of(" \t\r\v\f");
            e.structure = text.substr(first, last - first + 1);
            e.fault =
                format("kavo: --batch: %s line %d: %s\n", list_path.c_str(), line, fault.c_str());
            entries.push_back(std::move(e));
            continue;
        }
        if (words.empty()) continue;
        e.structure = beside(folder, words[0]);
        if (words.size() > 1) e.couplings = beside(folder, words[1]);
        entries.push_back(std::move(e));
    }
    // Malformed lines are entries as well, so a list of nothing else passes this check.
    if (entries.empty())
        fatal_exit(format("kavo: --batch: the list '%s' names no structure\n", list_path.c_str()));
    return entries;
}

bool is_structure_file_name(const std::string& name) {
    std::string n = lower(name);
    if (n.ends_with(".gz")) n.resize(n.size() - 3);
    // The strict size comparison demands a character before the ending, so a file called just
    // ".pdb" is refused, while "A.PDB.GZ" has become "a.pdb" and passes.
    for (const char* e : endings)
        if (n.size() > std::char_traits<char>::length(e) && n.ends_with(e)) return true;
    return false;
}

std::string structure_endings() {
    std::string s;
    for (const char* e : endings) s += (s.empty() ? "" : ", ") + std::string(e);
    return s;
}

std::vector<BatchEntry> read_batch_folder(const std::string& folder,
                                          std::vector<std::string>& left_out) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<std::string> names;
    // An error while advancing ends the loop with ec set, so a folder read only in part is
    // reported, not run. Each entry's type query has its own error code to keep it from being
    // mistaken for that.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (it->is_directory(type_ec)) continue;
        names.push_back(it->path().filename().string());
    }
    if (ec)
        fatal_exit(format("kavo: --batch: cannot read the folder '%s': %s\n", folder.c_str(),
                          ec.message().c_str()));
    // Directory order is unspecified; sorting makes runs repeatable. It compares characters, so
    // m10.pdb comes before m2.pdb.
    std::sort(names.begin(), names.end());
    std::vector<BatchEntry> entries;
    const std::string base = folder.ends_with("/") ? folder : folder + "/";
    for (const std::string& name : names) {
        std::error_code type_ec;
        if (is_structure_file_name(name) && fs::is_regular_file(base + name, type_ec)) {
            BatchEntry e;
            e.structure = base + name;
            entries.push_back(std::move(e));
        } else {
            left_out.push_back(name);
        }
    }
    if (entries.empty())
        fatal_exit(
            format("kavo: --batch: the folder '%s' holds no structure file (endings %s, "
                   "each also with .gz)\n",
                   folder.c_str(), structure_endings().c_str()));
    return entries;
}

}  // namespace kavo
