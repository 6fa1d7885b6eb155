#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "studio/studio.hpp"

namespace clothsim {

// The studio's stability analyses on a thread of their own: it takes the steps of a pending
// analysis (Studio::advanceAnalysis) and the window shows the analysis once it is done
// (Studio::collectAnalysis). The thread runs at a low priority, nice 10, which leaves a busy core
// to others but for a tenth, and while the cloth plays it takes at most a share of one, so that the
// frames, whose steps want every core and whose drawing the memory, keep their pace. (The idle
// class would starve it while any other program keeps every core busy, and a thread may not
// leave it without privileges.)
class AnalysisThread {
public:
    explicit AnalysisThread(Studio& studio);
    ~AnalysisThread();  // lets a step under way end, then stops
    AnalysisThread(const AnalysisThread&) = delete;
    AnalysisThread& operator=(const AnalysisThread&) = delete;

    // While the cloth plays, a step of the analysis that took d seconds is followed by a rest of
    // (1 / playingShare - 1) d.
    static constexpr double playingShare = 0.2;
    static constexpr int niceness = 10;

    // The session may have an analysis pending: its steps begin, at a share of a core while
    // `playing`.
    void wake(bool playing);

private:
    void run();

    Studio& studio_;
    std::mutex mutex_;
    std::condition_variable woken_;
    bool work_ = false;
    bool stopping_ = false;
    bool playing_ = false;
    std::thread thread_;  // last: it starts once the rest is there
};

}  // namespace clothsim
