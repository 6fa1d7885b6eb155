#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace clothsim {

// Threads that run the parts of one job at a time: run(parts, work) calls work(0) ... work(parts - 1),
// part 0 on the calling thread, the others on the pool's threads, and returns when all are done; a
// job of no parts is one part, work(0), as a job never too small to split is.
// Nothing is allocated per job. The front end decides how many threads a pool has; a pool of one
// thread runs every job on the caller.
class WorkerPool {
public:
    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int threads() const { return static_cast<int>(workers_.size()) + 1; }

    // parts is at most threads(): a part more would wait for a thread that is not there, and the
    // job would never end, so such a call throws std::invalid_argument before any part runs.
    template <typename Work>
    void run(int parts, const Work& work) {
        if (parts > threads()) tooManyParts(parts);
        if (parts <= 1) {
            work(0);
            return;
        }
        runParts(
            parts, [](const void* context, int part) { (*static_cast<const Work*>(context))(part); }, &work);
    }

private:
    using Call = void (*)(const void* context, int part);
    [[noreturn]] void tooManyParts(int parts) const;
    void runParts(int parts, Call call, const void* context);
    void serve(int part);

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<unsigned> generation_{0};  // one more for every job
    std::atomic<int> pending_{0};          // parts of the current job not yet done
    int parts_ = 0;
    Call call_ = nullptr;
    const void* context_ = nullptr;
    bool stopping_ = false;
};

}  // namespace clothsim
