#include "subprocess.hpp"

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace clothsim::testing {

namespace fs = std::filesystem;

Outcome runProgram(const std::string& program, const std::vector<std::string>& args, RunOptions how) {
    const bool stderrOnTerminal = how.stderrOnTerminal;
    const TempDir scratch;
    const std::string outPath = scratch / "stdout";
    const std::string errPath = scratch / "stderr";
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    int terminal = -1;
    int terminalSide = -1;
    if (stderrOnTerminal && openpty(&terminal, &terminalSide, nullptr, nullptr, nullptr) != 0) {
        throw std::runtime_error("openpty failed");
    }
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err =
            stderrOnTerminal ? terminalSide : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0) _exit(127);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        if (how.fileSizeLimit >= 0) {
            // Past the limit a write fails with EFBIG instead of the process being killed.
            const rlimit limit{static_cast<rlim_t>(how.fileSizeLimit),
                               static_cast<rlim_t>(how.fileSizeLimit)};
            signal(SIGXFSZ, SIG_IGN);
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    std::string terminalOutput;
    if (stderrOnTerminal) {
        close(terminalSide);
        char buffer[4096];
        ssize_t n = 0;
        // Reading ends with EIO once the program has closed its side.
        while ((n = read(terminal, buffer, sizeof buffer)) > 0)
            terminalOutput.append(buffer, static_cast<size_t>(n));
        close(terminal);
    }
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0) {
    }
    Outcome outcome;
    outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    outcome.out = readFile(outPath);
    outcome.err = stderrOnTerminal ? terminalOutput : readFile(errPath);
    return outcome;
}

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "clothsim-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

std::vector<std::string> TempDir::entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace clothsim::testing
