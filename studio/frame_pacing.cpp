#include "studio/frame_pacing.hpp"

#include <algorithm>

namespace clothsim {

bool FramePacing::due(double now, bool playing) {
    if (!playing) {
        running_ = false;
        return false;
    }
    if (!running_) {
        running_ = true;
        waitingToShow_ = false;
        next_ = now;
        countSince_.reset();
        counted_ = 0;
        framesPerSecond_ = 0.0;
    }
    if (now < next_ - slack) return false;
    // A late frame takes its step now and the pace goes on from there: no catching up. A step
    // still waiting to be shown loses this turn to the slow frame.
    next_ = std::max(next_ + period, now);
    if (waitingToShow_) return false;
    waitingToShow_ = true;
    return true;
}

void FramePacing::shown(double now) {
    if (!waitingToShow_) return;
    waitingToShow_ = false;
    // The first frame shown starts the count: the frames after it, over the time since.
    if (!countSince_) {
        countSince_ = now;
        return;
    }
    ++counted_;
    if (now - *countSince_ >= countingTime) {
        framesPerSecond_ = counted_ / (now - *countSince_);
        counted_ = 0;
        countSince_ = now;
    }
}

}  // namespace clothsim
