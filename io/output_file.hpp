#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>

namespace clothsim {

// A file that could not be written: a one-line message, exit status 1.
struct WriteError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Writes to a temporary file beside `path` and renames it into place on commit(), so the target
// is either the complete new file or untouched; "-" writes to standard output. An output file that
// is never committed (an error, or SIGINT/SIGTERM/SIGHUP) leaves nothing behind.
class OutputFile {
public:
    explicit OutputFile(std::string path);  // throws WriteError
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::FILE* stream() const { return stream_; }
    void commit();  // throws WriteError

private:
    std::string path_;
    std::string temporary_;  // empty for standard output
    std::FILE* stream_ = nullptr;
    int slot_ = -1;  // this file's place in the list of temporaries to remove on a signal
};

}  // namespace clothsim
