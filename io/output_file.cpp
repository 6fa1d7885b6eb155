#include "output_file.hpp"

#include "printable.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace clothsim {

namespace {

// Temporary files to remove if a signal ends the run; only async-signal-safe calls touch them there.
constexpr int maxTemporaries = 8;
constexpr size_t maxPath = 4096;
std::array<std::array<char, maxPath>, maxTemporaries> temporaries{};
std::array<std::atomic<bool>, maxTemporaries> inUse{};

extern "C" void removeTemporariesAndDie(int signal) {
    for (int i = 0; i < maxTemporaries; ++i) {
        if (inUse[i].load()) unlink(temporaries[i].data());
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void installHandlers() {
    static const bool installed = [] {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, removeTemporariesAndDie);
        return true;
    }();
    (void)installed;
}

int remember(const std::string& path) {
    if (path.size() >= maxPath) return -1;
    for (int i = 0; i < maxTemporaries; ++i) {
        if (!inUse[i].load()) {
            std::memcpy(temporaries[i].data(), path.c_str(), path.size() + 1);
            inUse[i].store(true);
            return i;
        }
    }
    return -1;
}

void forget(int slot) {
    if (slot >= 0) inUse[slot].store(false);
}

std::string describe(const std::string& path, const char* what) {
    return "cannot " + std::string(what) + " '" + printable(path) + "': " + std::strerror(errno);
}

mode_t defaultMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
    if (path_ == "-") {
        stream_ = stdout;
        return;
    }
    const size_t slash = path_.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    if (name.empty()) throw WriteError("cannot write '" + printable(path_) + "': it names a directory");
    struct stat target {};
    if (stat(path_.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
        throw WriteError("cannot write '" + printable(path_) + "': it is a directory");
    }
    std::string pattern = directory + "." + name + ".XXXXXX";
    installHandlers();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) throw WriteError(describe(path_, "write"));
    temporary_ = pattern;
    slot_ = remember(temporary_);
    fchmod(fd, defaultMode());
    stream_ = fdopen(fd, "w");
    if (stream_ == nullptr) {
        const std::string message = describe(path_, "write");
        close(fd);
        unlink(temporary_.c_str());
        forget(slot_);
        throw WriteError(message);
    }
}

OutputFile::~OutputFile() {
    if (temporary_.empty()) return;
    if (stream_ != nullptr) std::fclose(stream_);
    unlink(temporary_.c_str());
    forget(slot_);
}

void OutputFile::commit() {
    if (temporary_.empty()) {
        if (std::fflush(stream_) != 0 || std::ferror(stream_))
            throw WriteError(describe("standard output", "write"));
        return;
    }
    const bool written = std::fflush(stream_) == 0 && !std::ferror(stream_) && fsync(fileno(stream_)) == 0;
    const int writeErrno = errno;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!written || !closed) {
        errno = written ? errno : writeErrno;
        throw WriteError(describe(path_, "write"));
    }
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) throw WriteError(describe(path_, "write"));
    forget(slot_);
    temporary_.clear();
}

}  // namespace clothsim
