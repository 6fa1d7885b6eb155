/*
 * Turns an energy history into an EnergyPlot's heights, grid lines and labels, each height a
 * fraction of the plot on the axis chooseAxis picks. layOut rewrites every field on each call,
 * clearing its vectors and refilling them, so their capacity stays from one call to the next.
 */
#include "studio/energy_plot.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "studio/figures.hpp"

namespace clothsim {

namespace {

std::string signedEnergy(double energy) {
    char text[32];
    std::snprintf(text, sizeof text, "%+.3g", energy);
    return text;
}

}  // namespace

void EnergyPlot::layOut(const EnergyHistory& history, double height, const EnergyHistory* second,
                        std::size_t steps) {
    constexpr std::size_t width = EnergyHistory::capacity;
    // Steps 0 or 1, or 300 or more, show every sample held, one pixel apart.
    const bool window = steps >= 2 && steps < width;
    // A sample is the energy after a step, and the first the start's: the last `steps` steps are
    // the last steps + 1 samples.
    const std::size_t shown = window ? steps + 1 : width;
    const std::size_t skipped = history.size() > shown ? history.size() - shown : 0;
    // E.g. steps 8: 9 samples, 299 / 8 = 37.375 pixels apart, so the first and last sit at the
    // plot's two edges.
    stepWidth = window ? static_cast<float>(width - 1) / static_cast<float>(steps) : 1.0f;
    title = window ? "Energy of the last " + std::to_string(steps) + " steps"
                   : "Energy since the start, last " + std::to_string(width) + " steps";
    // The axis is fitted to every sample held, not only the window's, so it does not depend on
    // steps.
    axis = chooseAxis(history, second);
    const auto place = [this](double mapped) {
        return static_cast<float>((mapped - axis.low) / (axis.high - axis.low));
    };
    const auto heightOf = [&](double energy) {
        return std::isfinite(energy) ? place(axis.map(energy)) : std::numeric_limits<float>::quiet_NaN();
    };
    samples = history.size() - skipped;
    heights.clear();
    for (std::size_t k = skipped; k < history.size(); ++k) {
        for (const EnergyCurve& curve : energyCurves) heights.push_back(heightOf(history[k].*curve.energy));
    }
    secondHeights.clear();
    if (second != nullptr) {
        // Starts at the same skip, so histories of equal length line up step for step; one no
        // longer than the skip gives no heights.
        for (std::size_t k = std::min(skipped, second->size()); k < second->size(); ++k)
            secondHeights.push_back(heightOf((*second)[k].*secondCurve.energy));
    }
    zero = axis.low < 0.0 && axis.high > 0.0 ? place(0.0) : std::numeric_limits<float>::quiet_NaN();
    decades.clear();
    if (axis.symmetricLog) {
        // On the mapped axis the decades of the energy, c 10^d, lie at log10(1 + 10^d).
        const double pixelsPerDecade = height / (axis.high - axis.low);
        // E.g. 120 pixels over a mapped range of 8: 15 pixels a decade, every decade; over a range
        // of 40: 3 pixels, every second.
        const int every = std::max(1, static_cast<int>(std::ceil(decadeSpacing / pixelsPerDecade)));
        // Lines run out to the larger side; each sign is kept only within its own edge.
        const double reach = std::max(axis.high, -axis.low);
        for (int decade = 0;; decade += every) {
            const double mapped = symmetricLog(std::pow(10.0, decade), 1.0);
            if (mapped > reach) break;
            if (mapped <= axis.high) decades.push_back(place(mapped));
            if (-mapped >= axis.low) decades.push_back(place(-mapped));
        }
    }
    top = signedEnergy(axis.unmap(axis.high));
    bottom = signedEnergy(axis.unmap(axis.low));
    scale = scaleName(axis);
    growth.clear();
    // NaN fails the comparison too, so growth stays empty before two steps.
    if (const double factor = history.lastGrowth(); factor >= 2.0 && std::isfinite(factor))
        growth = "last step: kinetic energy \u00d7 " + significantFigure(factor, 4);
}

}  // namespace clothsim
