#pragma once

#include <string>

#include "session/parameters.hpp"

namespace clothsim {

// The studio's slider of a parameter, from 0 at its left end to 1 at its right end. A logarithmic
// parameter goes by powers of ten, from its lowest value to its highest or, where it may be 0,
// over zeroSliderDecades decades below its highest with 0 itself at the left end. Any other goes
// evenly from its lowest value to its highest.
inline constexpr double zeroSliderDecades = 6.0;

// Where the slider shows `value` (a value within the range): a value of a zero-based logarithmic
// parameter below the decades shows at the left end.
double sliderPosition(const Parameter& parameter, double value);

// The value at `position`, as a hand sets it: with two significant digits, whole for the integer
// parameters, and within the range.
double sliderValue(const Parameter& parameter, double position);

// What a slider shows over itself: the value to three significant digits, with its unit
// ("0.01 s").
std::string sliderText(const Parameter& parameter, double value);

}  // namespace clothsim
