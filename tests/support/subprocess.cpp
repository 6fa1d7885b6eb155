/*
 * Runs a program with fork and execv, with standard input from /dev/null and its output sent to
 * files in a scratch TempDir, or stderr to a pseudo-terminal or stdout to a pipe. The parent
 * drains those before waiting, then gathers the status and both texts into an Outcome. TempDir
 * makes and removes a unique directory; readFile and findOnPath are helpers.
 */
#include "subprocess.hpp"

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace clothsim::test {

namespace fs = std::filesystem;

Outcome runProgram(const std::string& program, const std::vector<std::string>& args, RunOptions how) {
    const bool stderrOnTerminal = how.stderrOnTerminal;
    // Lives until return, so both output files are read before the directory is removed.
    const TempDir scratch;
    const std::string outPath = scratch / "stdout";
    const std::string errPath = scratch / "stderr";
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    // Checked before any descriptor is opened, so nothing is left open on this path.
    if (stderrOnTerminal && how.stdoutOnPipe) throw std::logic_error("a terminal or a pipe, not both");
    int terminal = -1;
    int terminalSide = -1;
    if (stderrOnTerminal && openpty(&terminal, &terminalSide, nullptr, nullptr, nullptr) != 0) {
        throw std::runtime_error("openpty failed");
    }
    std::array<int, 2> pipeEnds{-1, -1};
    // O_CLOEXEC shuts the extra pipe ends at exec, so the read end sees its end once the child
    // exits.
    if (how.stdoutOnPipe && pipe2(pipeEnds.data(), O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out =
            how.stdoutOnPipe ? pipeEnds[1] : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err =
            stderrOnTerminal ? terminalSide : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // 127 is also the status when execv fails.
        if (in < 0 || out < 0 || err < 0) _exit(127);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        if (how.fileSizeLimit >= 0) {
            // Past the limit a write fails with EFBIG instead of the process being killed.
            const rlimit limit{static_cast<rlim_t>(how.fileSizeLimit),
                               static_cast<rlim_t>(how.fileSizeLimit)};
            // Without this, SIGXFSZ would kill the process at the limit.
            signal(SIGXFSZ, SIG_IGN);
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // Reading a terminal ends with EIO once the program has closed its side, a pipe with its end.
    const auto readAll = [](int fd) {
        std::string text;
        char buffer[4096];
        ssize_t n = 0;
        // EINTR retries the read, and a negative n appends nothing.
        while ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
            text.append(buffer, static_cast<size_t>(std::max<ssize_t>(n, 0)));
        close(fd);
        return text;
    };
    std::string terminalOutput;
    if (stderrOnTerminal) {
        // The parent's copy of the child's side must close, or the read never ends.
        close(terminalSide);
        // Drained before waitpid, so a child writing more than the buffer holds does not block
        // forever.
        terminalOutput = readAll(terminal);
    }
    std::string pipeOutput;
    if (how.stdoutOnPipe) {
        close(pipeEnds[1]);
        pipeOutput = readAll(pipeEnds[0]);
    }
    int wstatus = 0;
    // Retries until the child is reaped.
    while (waitpid(pid, &wstatus, 0) < 0) {
    }
    Outcome outcome;
    // A child killed by signal 9 gives 137.
    outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    outcome.out = how.stdoutOnPipe ? pipeOutput : readFile(outPath);
    outcome.err = stderrOnTerminal ? terminalOutput : readFile(errPath);
    return outcome;
}

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "clothsim-test-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Restores owner access so remove_all can enter directories a test made unreadable; errors are
    // ignored so the destructor does not throw.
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

std::string findOnPath(const std::string& name) {
    const char* const path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        // An empty PATH entry stands for the current directory.
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

}  // namespace clothsim::test
