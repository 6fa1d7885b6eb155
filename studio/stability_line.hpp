#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "analysis/stability.hpp"
#include "session/scene_state.hpp"

namespace clothsim {

// One line of what the studio shows of the cloth's stability. A line over the limit is shown in
// the warning colour: the step it names is longer than the method's critical step.
struct StabilityLine {
    std::string text;
    bool overLimit = false;
};

// What clothsim --stability writes, for the steps in effect, one line after the other: the
// method in use and its critical step; the key step and the move step, each taken per sub-step,
// as multiples of it (over the limit above 1); the fastest undamped angular frequency and the
// strongest damping rate; while either step is over the limit, what a press of each can make of
// that motion (pressAmplification);
// every method's critical step, two to a line. The analysis's figures with three significant
// digits, the steps as set. A limit the analysis could only estimate (Stability::accuracy) says so:
// "(estimate)" after the method in use, "~" before a figure among the limits; one that may be
// high "(estimate, may be high)" and "<~". While the cloth buckles of itself, a line in the
// warning colour says how fast (bucklingNote), whatever the step.
// A cloth that is no longer finite has no figures: one line, over the limit. While contact is on,
// a last line says that the analysis leaves it out.
std::vector<StabilityLine> stabilityLines(const Stability& stability, const Stepping& stepping,
                                          bool contact = false);
// How many of those lines come before the fastest motion's: the method's limit and the two steps.
constexpr std::size_t stepLineCount = 3;

// How many times a press that steps `step` seconds can multiply the amplitude of the fastest
// motion, taken as one mode with the strongest damping (as the scenes' dampers, nearly in
// proportion to the springs, make it): the mode's amplification by a sub-step (1 where it cannot
// grow), to the power of the sub-steps.
double pressAmplification(const Stability& stability, const Stepping& stepping, float step);

}  // namespace clothsim
