#include "analysis_thread.hpp"

#include <pthread.h>
#include <sched.h>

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

void AnalysisThread::wake() {
    {
        const std::lock_guard lock(mutex_);
        work_ = true;
    }
    woken_.notify_one();
}

void AnalysisThread::run() {
    // Where the system has no idle class, the thread keeps the normal priority.
    const sched_param idle{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
    std::unique_lock lock(mutex_);
    for (;;) {
        woken_.wait(lock, [this] { return work_ || stopping_; });
        if (stopping_) return;
        work_ = false;
        lock.unlock();
        // A step at a time, so that a new snapshot or the end waits for one step at most.
        bool done = false;
        while (!done) {
            done = studio_.advanceAnalysis(1);
            const std::lock_guard check(mutex_);
            if (stopping_) return;
        }
        lock.lock();
    }
}

}  // namespace clothsim
