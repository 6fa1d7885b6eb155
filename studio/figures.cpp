#include "studio/figures.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace clothsim {

namespace {

constexpr double plainFrom = 1e-4;  // below, and from plainTo on, in powers of ten
constexpr double plainTo = 1e6;

std::string printed(const char* format, int precision, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, precision, value);
    return text;
}

}  // namespace

std::string significantFigure(double value, int digits) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0.0 ? "inf" : "-inf";
    if (value == 0.0) return "0";
    const double size = std::fabs(value);
    int power = static_cast<int>(std::floor(std::log10(size)));
    int decimals = std::max(digits - 1 - power, 0);
    // Rounded to those decimals it may carry into a new digit, which takes the place of one.
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(size * scale) / scale;
    if (rounded >= std::pow(10.0, power + 1)) decimals = std::max(digits - 2 - power, 0);
    if (size < plainFrom || rounded >= plainTo) return printed("%.*e", digits - 1, value);
    return printed("%.*f", decimals, value);
}

std::string energyFigure(double value) {
    const double size = std::fabs(value);
    if (!std::isfinite(value) || size < plainFrom || size >= plainTo) return significantFigure(value, 4);
    // Six digits reach the millijoule below 1000 J; fewer would not, more would go past it.
    const int power = static_cast<int>(std::floor(std::log10(size)));
    return significantFigure(value, std::clamp(power + 4, 4, 6));
}

}  // namespace clothsim
