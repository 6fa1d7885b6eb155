#include "studio/slider_scale.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace clothsim {

namespace {

// The value at the slider's left end, but for the 0 of a zero-based logarithmic parameter.
double bottom(const Parameter& parameter) {
    return parameter.lowest > 0.0 ? parameter.lowest : parameter.highest * std::pow(10.0, -zeroSliderDecades);
}

// The double nearest to `value` written with two significant digits, so that it prints as such.
double twoDigits(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1e", value);
    return std::strtod(text, nullptr);
}

}  // namespace

std::string sliderText(const Parameter& parameter, double value) {
    char text[48];
    std::snprintf(text, sizeof text, "%.3g %.*s", value, static_cast<int>(parameter.unit.size()),
                  parameter.unit.data());
    return text;
}

double sliderPosition(const Parameter& parameter, double value) {
    if (!parameter.logarithmic) return (value - parameter.lowest) / (parameter.highest - parameter.lowest);
    const double low = bottom(parameter);
    if (value <= low) return 0.0;
    return std::log(value / low) / std::log(parameter.highest / low);
}

double sliderValue(const Parameter& parameter, double position) {
    const double at = std::clamp(position, 0.0, 1.0);
    double value = 0.0;
    if (!parameter.logarithmic) {
        value = parameter.lowest + at * (parameter.highest - parameter.lowest);
    } else if (at > 0.0 || parameter.lowest > 0.0) {
        const double low = bottom(parameter);
        value = low * std::pow(parameter.highest / low, at);
    }
    value = twoDigits(value);
    if (parameter.integer) value = std::round(value);
    return std::clamp(value, parameter.lowest, parameter.highest);
}

}  // namespace clothsim
