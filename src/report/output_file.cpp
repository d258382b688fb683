#include "report/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/error.h"

namespace kavo {

namespace {

[[noreturn]] void cannot_write(const std::string& option, const std::string& path,
                               const std::string& reason) {
    fatal_exit(format("kavo: cannot write --%s file '%s': %s\n", option.c_str(), path.c_str(),
                      reason.c_str()));
}

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Creates an empty temporary file beside `path`; returns its name.
std::string make_temporary(const std::string& option, const std::string& path) {
    std::string name = folder_of(path) + "/.kavo-tmp-XXXXXX";
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back('\0');
    const int fd = mkstemp(buf.data());
    if (fd < 0) cannot_write(option, path, std::strerror(errno));
    close(fd);
    return std::string(buf.data());
}

}  // namespace

void check_output_path(const std::string& option, const std::string& path) {
    if (path.empty()) cannot_write(option, path, "empty file name");
    if (!path.empty() && path.back() == '/') cannot_write(option, path, "is a directory");
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        cannot_write(option, path, "is a directory");
    // A probe file shows that the folder exists and takes new files.
    const std::string probe = make_temporary(option, path);
    std::remove(probe.c_str());
}

void write_atomically(const std::string& option, const std::string& path,
                      const std::function<bool(const std::string& temporary)>& write) {
    const std::string tmp = make_temporary(option, path);
    bool ok = false;
    try {
        ok = write(tmp);
    } catch (...) {
        std::remove(tmp.c_str());
        throw;
    }
    if (!ok) {
        std::remove(tmp.c_str());
        cannot_write(option, path, "writing failed");
    }
    // mkstemp creates the file for its owner only; readable by all as usual.
    chmod(tmp.c_str(), 0644);
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        const int e = errno;
        std::remove(tmp.c_str());
        cannot_write(option, path, std::strerror(e));
    }
}

}  // namespace kavo
