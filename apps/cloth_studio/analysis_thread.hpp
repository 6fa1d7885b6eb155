#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "studio/studio.hpp"

namespace clothsim {

// The studio's stability analyses on a thread of their own, at the scheduler's idle priority: it
// takes the steps of a pending analysis (Studio::advanceAnalysis) only while a core has nothing
// else to do, so that the frames and the steps' threads keep their pace; the window shows the
// analysis once it is done (Studio::collectAnalysis).
class AnalysisThread {
public:
    explicit AnalysisThread(Studio& studio);
    ~AnalysisThread();  // lets a step under way end, then stops
    AnalysisThread(const AnalysisThread&) = delete;
    AnalysisThread& operator=(const AnalysisThread&) = delete;

    // The session may have an analysis pending: its steps begin.
    void wake();

private:
    void run();

    Studio& studio_;
    std::mutex mutex_;
    std::condition_variable woken_;
    bool work_ = false;
    bool stopping_ = false;
    std::thread thread_;  // last: it starts once the rest is there
};

}  // namespace clothsim
