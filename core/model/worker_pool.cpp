#include "model/worker_pool.hpp"

#include <stdexcept>
#include <string>

namespace clothsim {

namespace {

// How long a thread waits for the next job by spinning before it sleeps: a few hundred
// microseconds, longer than the gaps between the passes of a step and between the steps of a run,
// so those never pay for waking a thread; short enough that a thread with nothing to do leaves the
// core to others soon when there are more threads than cores.
constexpr int spins = 2000;

void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

WorkerPool::WorkerPool(int threads) {
    for (int part = 1; part < threads; ++part) workers_.emplace_back([this, part] { serve(part); });
}

WorkerPool::~WorkerPool() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        generation_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

void WorkerPool::tooManyParts(int parts) const {
    throw std::invalid_argument("WorkerPool::run: " + std::to_string(parts) + " parts on " +
                                std::to_string(threads()) + " threads");
}

void WorkerPool::runParts(int parts, Call call, const void* context) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        parts_ = parts;
        call_ = call;
        context_ = context;
        pending_.store(parts - 1, std::memory_order_relaxed);
        generation_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    call(context, 0);
    for (int spin = 0; pending_.load(std::memory_order_acquire) != 0; ++spin) {
        if (spin < spins) {
            relax();
        } else {
            std::this_thread::yield();
        }
    }
}

void WorkerPool::serve(int part) {
    unsigned seen = 0;
    for (;;) {
        for (int spin = 0; spin < spins && generation_.load(std::memory_order_acquire) == seen; ++spin)
            relax();
        int parts = 0;
        Call call = nullptr;
        const void* context = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return generation_.load(std::memory_order_relaxed) != seen; });
            seen = generation_.load(std::memory_order_relaxed);
            if (stopping_) return;
            parts = parts_;
            call = call_;
            context = context_;
        }
        if (part < parts) {
            call(context, part);
            pending_.fetch_sub(1, std::memory_order_acq_rel);
        }
    }
}

}  // namespace clothsim
