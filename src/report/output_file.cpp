/*
 * Puts the run's results on disk or on standard output and ends the run with a message when a step
 * fails. resolve_output follows links by hand and classifies the target, and the other functions
 * that take a path start from its answer: special targets are written in place, while
 * write_output_file replaces the rest by rename. LineOutput instead keeps a regular file open and
 * locked and appends to it. check_output_path and check_outputs_apart do the same resolving
 * without writing any result. Failures go to cannot_write or its standard output twin, which do
 * not return, so the code after such a test may rely on success.
 */
#include "report/output_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/error.h"

namespace kavo {

namespace {

// The kernel's own limit on links followed in one path.
constexpr int max_link_hops = 40;

// The option "O" is shown as "-O", any other with two dashes: "json" becomes "--json".
std::string shown(const std::string& option) {
    return option == "O" ? std::string("-O") : "--" + option;
}

// Callers pass the path as it was given, not the link target they ended at, so the message shows
// the name the user knows.
[[noreturn]] void cannot_write(const std::string& option, const std::string& path,
                               const std::string& reason) {
    fatal_exit(format("kavo: cannot write %s file '%s': %s\n", shown(option).c_str(), path.c_str(),
                      reason.c_str()));
}

// "out/a.json" gives "out", "a.json" gives "." and "/a.json" gives "/", so a slash and a file name
// can be added to any result.
std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Where a link points, taken from the link's folder when relative.
std::string link_target(const std::string& link, const std::string& text) {
    // With the link "out/a", the text "b.json" gives "out/b.json", while "/tmp/b.json" stays as it
    // is.
    if (!text.empty() && text[0] == '/') return text;
    return folder_of(link) + "/" + text;
}

// The permission bits a new file gets: 0666 less the umask. The umask is
// read, not set, so that other threads never see it changed.
mode_t new_file_mode() {
    // mkstemp creates its file for the owner alone, so write_output_file needs this mode for a new
    // file. The value is octal: a umask of 0022 gives 0666 & ~0022 = 0644.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0)
            return 0666 & ~static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    // Used when the status file cannot be read or has no such line.
    return 0644;
}

// A new empty file beside `target`, made with mkstemp; returns its
// descriptor and sets `name`.
int make_temporary(const std::string& option, const std::string& shown_path,
                   const std::string& target, std::string& name) {
    // The same folder means the same file system in the plain case, and rename cannot cross from
    // one file system to another.
    std::string pattern = folder_of(target) + "/.kavo-tmp-XXXXXX";
    // mkstemp overwrites the six X's in place, so it needs a writable, null-terminated copy.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    const int fd = mkstemp(buf.data());
    if (fd < 0) cannot_write(option, shown_path, std::strerror(errno));
    name = buf.data();
    return fd;
}

// Resolves the part of the path that exists and tidies the rest, so "a.json" and "./a.json"
// compare equal before either is made. On an error the path is compared as it stands.
std::string canonical_name(const std::string& path) {
    std::error_code ec;
    const auto p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    return ec ? path : p.string();
}

}  // namespace

OutputTarget resolve_output(const std::string& option, const std::string& path) {
    if (path.empty()) cannot_write(option, path, "empty file name");
    if (path.back() == '/') cannot_write(option, path, "is a directory");
    OutputTarget t;
    t.path = path;
    // Forty links may be followed; if the name reached after the fortieth is a link too, the next
    // turn has hop 41 and ends with ELOOP.
    for (int hop = 0;; ++hop) {
        if (hop > max_link_hops) cannot_write(option, path, std::strerror(ELOOP));
        struct stat st {};
        // lstat sees the link itself where stat would look through it. The final name is needed
        // because a rename onto a link replaces the link, not its target.
        if (lstat(t.path.c_str(), &st) != 0) {
            // A name to be made; a folder that is missing shows when the
            // temporary file is made.
            if (errno == ENOENT || errno == ENOTDIR) return t;
            cannot_write(option, path, std::strerror(errno));
        }
        if (S_ISLNK(st.st_mode)) {
            // st_size is the length of the link's text; some links report 0 and then get 256
            // bytes. readlink adds no null byte, so the string is built from the count it returns.
            std::vector<char> text(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
            const ssize_t n = readlink(t.path.c_str(), text.data(), text.size());
            if (n < 0) cannot_write(option, path, std::strerror(errno));
            // For a link to a name not yet made, the next lstat fails with ENOENT and returns that
            // name, so the file is made there and the link stays.
            t.path = link_target(t.path, std::string(text.data(), static_cast<size_t>(n)));
            continue;
        }
        if (S_ISDIR(st.st_mode)) cannot_write(option, path, "is a directory");
        t.exists = true;
        t.special = !S_ISREG(st.st_mode);
        t.mode = st.st_mode & 07777;
        t.device = st.st_dev;
        t.inode = st.st_ino;
        return t;
    }
}

void check_output_path(const std::string& option, const std::string& path) {
    const OutputTarget t = resolve_output(option, path);
    // Nothing is created beside a special target, so its folder need not take new files.
    if (t.special) return;
    // A probe file shows that the folder exists and takes new files.
    std::string probe;
    ::close(make_temporary(option, path, t.path, probe));
    std::remove(probe.c_str());
}

// Each output is held against the inputs and then against the outputs before it, so of two that
// clash the later one is named in the message.
void check_outputs_apart(const std::vector<RunFile>& outputs, const std::vector<RunFile>& inputs) {
    std::vector<std::pair<const RunFile*, OutputTarget>> earlier;
    for (const RunFile& out : outputs) {
        const OutputTarget t = resolve_output(out.name, out.path);
        // This also keeps special targets out of `earlier`, so two outputs may both go to
        // /dev/null.
        if (t.special) continue;
        if (t.exists)
            for (const RunFile& in : inputs) {
                struct stat st {};
                // stat follows links, as resolve_output did for the output, so both sides describe
                // final files. An input that cannot be examined matches nothing here.
                const int got = in.fd >= 0 ? fstat(in.fd, &st) : stat(in.path.c_str(), &st);
                if (got == 0 && st.st_dev == t.device && st.st_ino == t.inode)
                    cannot_write(out.name, out.path,
                                 "it is " + in.name +
                                     (out.name == "O" ? " (-O empties its file and writes nothing "
                                                        "to it: leave -O out)"
                                                      : ""));
            }
        for (const auto& [other, target] : earlier) {
            // A file that exists never equals a name that does not. Device and inode also catch
            // two hard links to one file, which a comparison of paths would miss.
            const bool same =
                t.exists ? target.exists && target.device == t.device && target.inode == t.inode
                         : !target.exists && canonical_name(target.path) == canonical_name(t.path);
            if (same)
                cannot_write(out.name, out.path, "it is also the " + shown(other->name) + " file");
        }
        earlier.emplace_back(&out, t);
    }
}

int write_fully(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // If 4 of 10 bytes are taken, the next turn offers the remaining 6, starting at byte 4.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        // Without this a write that takes nothing would repeat for ever.
        if (n == 0) return EIO;
        done += static_cast<size_t>(n);
    }
    return 0;
}

namespace {

// An error of 0 means the cause is not known, and the message then gives no reason.
[[noreturn]] void cannot_write_standard_output(int error) {
    fatal_exit(std::string("kavo: cannot write standard output") +
               (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) + "\n");
}

}  // namespace

void check_standard_output() {
    // Cleared first so that an old errno is not reported as the cause of this failure.
    errno = 0;
    if (std::fflush(stdout) != 0) cannot_write_standard_output(errno);
    // The stream remembers a failed write from earlier even when the flush now succeeds, but not
    // its errno.
    if (std::ferror(stdout)) cannot_write_standard_output(0);
}

void close_standard_output() {
    check_standard_output();
    errno = 0;
    if (std::fclose(stdout) != 0) cannot_write_standard_output(errno);
}

void write_standard_output(int fd, std::string_view bytes) {
    // The bytes bypass the stream, so text still in its buffer has to go out first to keep the
    // order.
    check_standard_output();
    const int e = write_fully(fd, bytes);
    if (e != 0) cannot_write_standard_output(e);
}

void write_output_file(const std::string& option, const std::string& path, std::string_view bytes) {
    const OutputTarget t = resolve_output(option, path);
    if (t.special) {
        // There is no O_CREAT or O_TRUNC, since the target exists and is not a regular file.
        // O_NOCTTY keeps a terminal from becoming the process's controlling terminal.
        const int fd = ::open(t.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) cannot_write(option, path, std::strerror(errno));
        const int e = write_fully(fd, bytes);
        // The descriptor is closed even after a failed write, whose error then takes precedence
        // over that of the close.
        const int closed = ::close(fd) == 0 ? 0 : errno;
        if (e != 0 || closed != 0) cannot_write(option, path, std::strerror(e != 0 ? e : closed));
        return;
    }
    std::string tmp;
    const int fd = make_temporary(option, path, t.path, tmp);
    // From here each step but the close runs only while `e` is 0. The rename comes last, after the
    // close, because some file systems report a failed write only then.
    int e = fchmod(fd, t.exists ? t.mode : new_file_mode()) == 0 ? 0 : errno;
    if (e == 0) e = write_fully(fd, bytes);
    if (::close(fd) != 0 && e == 0) e = errno;
    if (e == 0 && std::rename(tmp.c_str(), t.path.c_str()) != 0) e = errno;
    if (e != 0) {
        // The cause is already held in `e`, so a change of errno by remove does no harm.
        std::remove(tmp.c_str());
        cannot_write(option, path, std::strerror(e));
    }
}

LineOutput::LineOutput(const std::string& option, const std::string& path, bool keep)
    : option_(option), path_(path) {
    const OutputTarget t = resolve_output(option, path);
    if (t.special) {
        // regular_ stays false on this path: no lock, no size to cut back to, and `keep` has no
        // effect.
        fd_ = ::open(t.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) cannot_write(option, path, std::strerror(errno));
        return;
    }
    // Reading is needed for the lines kept, and O_APPEND puts each write at the current end even
    // after a cut. O_TRUNC is left out because it would empty another writer's file before the
    // lock is tried.
    fd_ = ::open(t.path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd_ < 0) cannot_write(option, path, std::strerror(errno));
    regular_ = true;
    // A second writer would mix its lines with ours. A file system without
    // locks is written unlocked.
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd_);
        fd_ = -1;
        cannot_write(option, path, "another batch is writing it (the file is locked)");
    }
    if (!keep) {
        if (ftruncate(fd_, 0) != 0) cannot_write(option, path, std::strerror(errno));
        return;
    }
    std::string text;
    char chunk[65536];
    for (off_t at = 0;;) {
        const ssize_t n = pread(fd_, chunk, sizeof chunk, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) cannot_write(option, path, std::strerror(errno));
        if (n == 0) break;
        text.append(chunk, static_cast<size_t>(n));
        at += n;
    }
    // A line cut off by a killed run is not a line.
    const size_t end = text.rfind('\n');
    // "a\nb\nc" leaves "a\nb\n" with size_ 4, and the "c" is cut from the file too. Text without a
    // newline leaves nothing.
    existing_ = text.substr(0, end == std::string::npos ? 0 : end + 1);
    size_ = static_cast<off_t>(existing_.size());
    if (existing_.size() != text.size() && ftruncate(fd_, size_) != 0)
        cannot_write(option, path, std::strerror(errno));
}

LineOutput::~LineOutput() {
    // The result is dropped because a destructor should not throw; a caller that must know of a
    // failure calls close() first.
    if (fd_ >= 0) ::close(fd_);
}

void LineOutput::append(std::string_view line) {
    const int e = write_fully(fd_, line);
    if (e != 0) {
        // Only whole lines stay.
        const bool cut_back = !regular_ || ftruncate(fd_, size_) == 0;
        cannot_write(option_, path_,
                     std::string(std::strerror(e)) + (cut_back ? "" : " (its last line is cut)"));
    }
    // Moved on only after a complete write, so on a failure size_ is still the end of the last
    // whole line.
    size_ += static_cast<off_t>(line.size());
}

void LineOutput::close() {
    if (fd_ < 0) return;
    const int fd = fd_;
    // Cleared before the close, so that neither a second call nor the destructor closes the same
    // number again, even when this close fails.
    fd_ = -1;
    if (::close(fd) != 0) cannot_write(option_, path_, std::strerror(errno));
}

}  // namespace kavo
