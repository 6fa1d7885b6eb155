#include "io/output_file.hpp"

#include "io/printable.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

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
        // A reader that goes away makes writes fail with EPIPE, seen at commit (BrokenPipe).
        std::signal(SIGPIPE, SIG_IGN);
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

WriteError refusal(const std::string& path, const char* why) {
    return WriteError("cannot write '" + printable(path) + "': " + why);
}

mode_t defaultMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The folder part of a path, with its slash ("" for a bare name), and the name after it.
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string nameOf(const std::string& path) { return path.substr(folderOf(path).size()); }

// Where a chain of symbolic links starting at `path` ends; that place need not exist (a dangling
// link). A link's relative target is taken from the link's own folder. Folders along the way are
// left to the kernel.
std::string followLinks(const std::string& path) {
    constexpr int maxLinks = 40;  // as the kernel allows
    std::string at = path;
    for (int links = 0;; ++links) {
        struct stat info {};
        if (lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
        if (links == maxLinks) {
            errno = ELOOP;
            throw WriteError(describe(path, "write"));
        }
        std::vector<char> target(maxPath);
        const ssize_t length = readlink(at.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<size_t>(length) >= target.size()) {
            if (length >= 0) errno = ENAMETOOLONG;
            throw WriteError(describe(path, "write"));
        }
        const std::string next(target.data(), static_cast<size_t>(length));
        at = next.starts_with('/') ? std::string() : folderOf(at);
        at += next;
    }
}

// After a rename the new name lives in the folder; syncing it keeps the name over a power cut.
void syncFolder(const std::string& folder, const std::string& path) {
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw WriteError(describe(path, "sync the folder of"));
    // Some file systems cannot sync a folder (EINVAL) and need not: their renames are kept anyway.
    const bool synced = fsync(fd) == 0 || errno == EINVAL;
    const int syncErrno = errno;
    close(fd);
    errno = syncErrno;
    if (!synced) throw WriteError(describe(path, "sync the folder of"));
}

// Whether `fd` is a pipe or FIFO whose reader went away: poll says so with POLLERR, whatever errno
// a write that failed long before left behind.
bool readerGone(int fd) {
    pollfd wait{fd, POLLOUT, 0};
    return poll(&wait, 1, 0) == 1 && (wait.revents & POLLERR) != 0;
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
    installHandlers();
    if (path_ == "-") {
        stream_ = stdout;
        return;
    }
    if (nameOf(path_).empty()) throw refusal(path_, "it names a directory");
    // stat() follows links: /dev/stdout, a link into /proc, ends at a pipe or a terminal.
    struct stat info {};
    if (stat(path_.c_str(), &info) == 0) {
        if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)) {
            openInPlace();
            return;
        }
        if (S_ISDIR(info.st_mode)) throw refusal(path_, "it is a directory");
        if (S_ISBLK(info.st_mode)) throw refusal(path_, "it is a block device (a disk)");
        if (S_ISSOCK(info.st_mode)) throw refusal(path_, "it is a socket");
        if (!S_ISREG(info.st_mode)) throw refusal(path_, "it is not a regular file");
    } else if (errno != ENOENT) {
        throw WriteError(describe(path_, "write"));
    }
    openTemporary(followLinks(path_));
}

// Devices and FIFOs are written where they are: no temporary, no rename, no fsync (which pipes and
// /dev/null refuse). Opening a FIFO waits for a reader, as the shell's > does.
void OutputFile::openInPlace() {
    const int fd = open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw WriteError(describe(path_, "write"));
    stream_ = fdopen(fd, "w");
    if (stream_ == nullptr) {
        const std::string message = describe(path_, "write");
        close(fd);
        throw WriteError(message);
    }
    ownStream_ = true;
}

void OutputFile::openTemporary(const std::string& target) {
    target_ = target;
    const std::string name = nameOf(target_);
    if (name.empty()) throw refusal(path_, "it names a directory");
    struct stat old {};
    const bool replacing = stat(target_.c_str(), &old) == 0;
    std::string pattern = folderOf(target_) + "." + name + ".XXXXXX";
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) throw WriteError(describe(path_, "write"));
    temporary_ = pattern;
    slot_ = remember(temporary_);
    if (replacing) {
        // The owner and group first: changing them clears the set-user-ID and set-group-ID bits,
        // which are kept only when the file keeps its owner.
        mode_t mode = old.st_mode & 07777;
        if (fchown(fd, old.st_uid, old.st_gid) != 0) mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
        fchmod(fd, mode);
    } else {
        fchmod(fd, defaultMode());
    }
    stream_ = fdopen(fd, "w");
    if (stream_ == nullptr) {
        const std::string message = describe(path_, "write");
        close(fd);
        unlink(temporary_.c_str());
        forget(slot_);
        throw WriteError(message);
    }
    ownStream_ = true;
}

OutputFile::~OutputFile() {
    if (ownStream_ && stream_ != nullptr) std::fclose(stream_);
    if (temporary_.empty()) return;
    unlink(temporary_.c_str());
    forget(slot_);
}

void OutputFile::check() {
    if (std::ferror(stream_)) commit();
}

void OutputFile::commit() {
    if (!temporary_.empty()) return commitTemporary();
    const bool written = std::fflush(stream_) == 0 && !std::ferror(stream_);
    const int writeErrno = errno;
    const bool gone = !written && (writeErrno == EPIPE || readerGone(fileno(stream_)));
    const bool closed = !ownStream_ || std::fclose(stream_) == 0;
    if (ownStream_) stream_ = nullptr;
    if (!written || !closed) {
        errno = written ? errno : writeErrno;
        if (gone) errno = EPIPE;
        const std::string message = describe(ownStream_ ? path_ : "standard output", "write");
        if (gone) throw BrokenPipe(message);
        throw WriteError(message);
    }
}

void dieOfBrokenPipe() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &pipe, nullptr);
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
    std::_Exit(128 + SIGPIPE);  // only if SIGPIPE is blocked
}

void OutputFile::commitTemporary() {
    const bool written = std::fflush(stream_) == 0 && !std::ferror(stream_) && fsync(fileno(stream_)) == 0;
    const int writeErrno = errno;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!written || !closed) {
        errno = written ? errno : writeErrno;
        throw WriteError(describe(path_, "write"));
    }
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) throw WriteError(describe(path_, "write"));
    forget(slot_);
    temporary_.clear();
    syncFolder(folderOf(target_), path_);
}

}  // namespace clothsim
