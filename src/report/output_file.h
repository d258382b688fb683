// Output files of the run (--json, --plot, the lines of a batch), written as
// a careful Unix tool writes them:
//  - a regular file, or a name that does not exist yet, is written through a
//    temporary file in the same folder and renamed into place, so that a
//    failed run leaves the old file as it was; an existing file keeps its
//    mode, a new one gets the mode the umask gives;
//  - a symbolic link is followed, and its final target replaced that way;
//  - a device, FIFO or socket is opened and written in place, never renamed
//    over; a folder is refused.
// Every write is checked: a failed or short write ends the run with a
// message naming the file.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace kavo {

// What an output path names once symbolic links are followed.
struct OutputTarget {
    std::string path;      // the file written: the path, or its link's final target
    bool exists = false;   // something is there already
    bool special = false;  // a device, FIFO or socket: written in place
    mode_t mode = 0;       // permission bits of an existing regular file
    dev_t device = 0;      // with `exists`: what the file is, for identity checks
    ino_t inode = 0;
};

// Follows links and looks at the target; throws Fatal ("kavo: cannot write
// --OPTION file 'PATH': REASON\n") for an empty name, a folder, a loop of
// links.
OutputTarget resolve_output(const std::string& option, const std::string& path);

// resolve_output, and for a file to be made or replaced: its folder exists
// and takes a new file.
void check_output_path(const std::string& option, const std::string& path);

// A file of the run, for the checks that no output is also read by the run
// or is another output of it.
struct RunFile {
    std::string name;  // an output's option ("json"); what an input is ("the structure file")
    std::string path;
    int fd = -1;  // an open descriptor to compare instead of the path (standard output)
};

// Throws Fatal ("kavo: cannot write --OPTION file 'PATH': it is REASON\n")
// when an output (a regular file or a new name) is one of the inputs
// (compared by device and inode) or the same file as an output before it
// (by device and inode, or by path for names that do not exist yet).
// Outputs that are devices or FIFOs are never compared.
void check_outputs_apart(const std::vector<RunFile>& outputs, const std::vector<RunFile>& inputs);

// Writes `bytes` to the output at `path` as the header describes.
void write_output_file(const std::string& option, const std::string& path, std::string_view bytes);

// Writes all of `bytes` to the descriptor (retrying after interrupted and
// partial writes); returns 0 or the errno of the failure (EIO for a write
// that stopped making progress).
int write_fully(int fd, std::string_view bytes);

// Flushes standard output and throws Fatal ("kavo: cannot write standard
// output: REASON\n") when that or an earlier write to it failed.
void check_standard_output();

// Writes `bytes` to standard output's descriptor `fd` (the stream flushed
// first), checked as above.
void write_standard_output(int fd, std::string_view bytes);

// At the end of the program: check_standard_output, then closes the stream
// and checks the close.
void close_standard_output();

// An output that grows by whole lines (the lines of a batch): each line is
// written whole and at once, so a run killed at any time leaves only whole
// lines. A regular file is locked against a second writer for as long as
// the object lives.
class LineOutput {
public:
    // Opens or creates the file. With `keep`, the whole lines already in a
    // regular file stay (a cut last line is removed) and existing() returns
    // them; without, the file is emptied. Throws Fatal when another process
    // holds the lock, or when the file cannot be opened, read or emptied.
    LineOutput(const std::string& option, const std::string& path, bool keep);
    ~LineOutput();
    LineOutput(const LineOutput&) = delete;
    LineOutput& operator=(const LineOutput&) = delete;

    const std::string& existing() const { return existing_; }
    bool regular() const { return regular_; }

    // Appends `line` (ending in '\n'). A failed or short write is cut back to
    // the lines before it and throws Fatal naming the file.
    void append(std::string_view line);
    // Closes the file, checking the close.
    void close();

private:
    std::string option_, path_;
    int fd_ = -1;
    bool regular_ = false;
    off_t size_ = 0;  // bytes of whole lines in a regular file
    std::string existing_;
};

}  // namespace kavo
