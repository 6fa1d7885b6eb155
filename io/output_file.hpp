#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>

namespace clothsim {

// A file that could not be written: a one-line message, exit status 1.
struct WriteError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The reader of a pipe or FIFO went away (`clothsim ... | head`): a normal end, which a program
// reports as the standard tools do, by dying of SIGPIPE (dieOfBrokenPipe).
struct BrokenPipe : WriteError {
    using WriteError::WriteError;
};

// Ends the process by SIGPIPE, as if it had never been ignored: no message, status 141 in a shell.
// Output files still open are left to their destructors first.
[[noreturn]] void dieOfBrokenPipe();

// Every file the project writes goes through here. What happens is decided when the file is
// opened, by what the path names (symbolic links followed):
// - nothing yet, or a regular file: the new content goes to a temporary file in the same folder,
//   which commit() syncs and renames over the target, then syncs the folder; the target is either
//   the complete new file or untouched. A symbolic link, or a chain of them, stays as it is and the
//   file it ends at is replaced (or made, if the link dangles). A replaced file keeps its
//   permission bits, owner and group; a new one gets 0666 less the umask.
// - a character device or a FIFO (/dev/null, a terminal, a pipe, /dev/stdout): written in place,
//   the FIFO opened as the shell opens it, waiting for a reader.
// - a block device, a socket or a directory: refused.
// "-" is standard output. An output file that is never committed (an error, or SIGINT, SIGTERM or
// SIGHUP) leaves no temporary behind. SIGPIPE is ignored once the first output file is opened, so
// that a reader that goes away is noticed at commit, as BrokenPipe, with no temporary left behind.
class OutputFile {
public:
    explicit OutputFile(std::string path);  // throws WriteError
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::FILE* stream() const { return stream_; }
    void commit();  // throws WriteError
    // Once a write has failed, commit() at once: a reader that went away ends a long run early.
    void check();

private:
    void openInPlace();
    void openTemporary(const std::string& target);
    void commitTemporary();

    std::string path_;       // as given, for messages
    std::string target_;     // the file a temporary replaces: path_ with its links followed
    std::string temporary_;  // empty unless writing through a temporary
    std::FILE* stream_ = nullptr;
    bool ownStream_ = false;  // false for standard output
    int slot_ = -1;           // this file's place in the list of temporaries to remove on a signal
};

}  // namespace clothsim
