#pragma once

#include <string>
#include <vector>

namespace clothsim::testing {

struct Outcome {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// Runs `program` with `args` (no shell) and waits for it; standard input is empty. With
// `stderrOnTerminal` its standard error is a pseudo-terminal, whose output lands in `err`.
Outcome runProgram(const std::string& program, const std::vector<std::string>& args,
                   bool stderrOnTerminal = false);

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

}  // namespace clothsim::testing
