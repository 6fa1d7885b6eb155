#pragma once

#include <string>
#include <vector>

namespace clothsim::test {

struct Outcome {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

struct RunOptions {
    bool stderrOnTerminal = false;  // standard error is a pseudo-terminal; what it shows lands in `err`
    bool stdoutOnPipe = false;      // standard output is a pipe, not a file; what it carries lands in `out`
    long long fileSizeLimit = -1;   // bytes a file may grow to, as on a full disk; writes past it fail
};

// Runs `program` with `args` (no shell) and waits for it; standard input is empty. Standard output
// and standard error go to files of its own unless `how` says otherwise (one of the two at most).
Outcome runProgram(const std::string& program, const std::vector<std::string>& args, RunOptions how = {});

// A fresh directory under the system's temporary directory, removed with its contents at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    std::vector<std::string> entries() const;  // names in the directory, sorted

private:
    std::string path_;
};

std::string readFile(const std::string& path);

// Where `name` is found on the PATH, or "" when it is not.
std::string findOnPath(const std::string& name);

}  // namespace clothsim::test
