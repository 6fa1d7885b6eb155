#pragma once

#include <optional>

namespace clothsim {

// The pace of play, the same in every front end: at most one step of "s" a frame and sixty a
// second, each only once the step before it is on screen, so that a slow frame slows the play
// down instead of taking several steps at once; and the frames per second of play, counted over
// about a second. Times are seconds of a steady clock, from any origin.
class FramePacing {
public:
    static constexpr double period = 1.0 / 60.0;
    // A display's frames land near its sixty-a-second grid, not on it: a frame this much early
    // still takes its step.
    static constexpr double slack = 0.001;
    // Frames are counted over at least this long before the figure is updated.
    static constexpr double countingTime = 1.0;

    // Whether play takes a step at `now`. Play that starts anew (playing after a call that was
    // not) starts the pace and the count afresh.
    bool due(double now, bool playing);
    // The step that due() asked for is on screen.
    void shown(double now);

    // Frames that showed a step, per second; 0 until a second of play has been counted.
    double framesPerSecond() const { return framesPerSecond_; }
    // When the next step may come, for a front end that waits on a timer.
    double nextStep() const { return next_; }

private:
    bool running_ = false;
    bool waitingToShow_ = false;  // a step was taken and is not on screen yet
    double next_ = 0.0;
    std::optional<double> countSince_;  // when the frames counted began
    int counted_ = 0;
    double framesPerSecond_ = 0.0;
};

}  // namespace clothsim
