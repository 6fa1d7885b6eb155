#include "analysis_thread.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>

namespace clothsim {

AnalysisThread::AnalysisThread(Studio& studio) : studio_(studio), thread_([this] { run(); }) {}

AnalysisThread::~AnalysisThread() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    woken_.notify_one();
    thread_.join();
}

void AnalysisThread::wake(bool playing) {
    {
        const std::lock_guard lock(mutex_);
        work_ = true;
        playing_ = playing;
    }
    woken_.notify_one();
}

void AnalysisThread::run() {
    // Where the system takes no nice value per thread, the thread keeps the normal priority.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), niceness);
    std::unique_lock lock(mutex_);
    for (;;) {
        woken_.wait(lock, [this] { return work_ || stopping_; });
        if (stopping_) return;
        work_ = false;
        lock.unlock();
        // A step at a time, so that a new snapshot or the end waits for one step at most.
        bool done = false;
        while (!done) {
            const auto start = std::chrono::steady_clock::now();
            done = studio_.advanceAnalysis(1);
            const auto rest = (std::chrono::steady_clock::now() - start) * (1.0 / playingShare - 1.0);
            lock.lock();
            if (!done && playing_) woken_.wait_for(lock, rest, [this] { return stopping_; });
            if (stopping_) return;
            lock.unlock();
        }
        lock.lock();
    }
}

}  // namespace clothsim
