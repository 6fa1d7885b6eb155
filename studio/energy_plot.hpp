#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "picture/palette.hpp"
#include "studio/energy_history.hpp"

namespace clothsim {

// A colour of the graph, eight bits a channel, as both the studio's panels and the page's canvas
// take it.
struct PlotColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// A colour of the pictures, 0 to 1 a channel, as the graph takes it: each channel to the nearest
// of its 256 steps.
constexpr PlotColour plotColour(CellColour colour) {
    const auto channel = [](float value) {
        const float steps = value * 255.0f;
        const auto below = static_cast<std::uint8_t>(steps);
        return steps - static_cast<float>(below) < 0.5f ? below : static_cast<std::uint8_t>(below + 1);
    };
    return {channel(colour.red), channel(colour.green), channel(colour.blue)};
}

// One curve of the energy graph.
struct EnergyCurve {
    std::string_view name;
    double EnergySample::*energy;
    PlotColour colour;
};

// The curves, drawn in this order: the total last, on top.
inline constexpr std::array<EnergyCurve, 4> energyCurves{{
    {"kinetic", &EnergySample::kinetic, {245, 96, 64}},
    {"gravitational", &EnergySample::gravity, {77, 158, 255}},
    {"elastic", &EnergySample::elastic, {92, 214, 92}},
    {"total", &EnergySample::total, {250, 214, 51}},
}};

// The second cloth's total energy, while there is a second cloth: drawn last, in the colour of its
// lines over the cloth.
inline constexpr EnergyCurve secondCurve{"second cloth's total", &EnergySample::total,
                                         plotColour(secondClothColour)};

// The rest of the graph's palette.
inline constexpr PlotColour plotGround{13, 13, 18};
inline constexpr PlotColour zeroLineColour{110, 110, 125};
inline constexpr PlotColour decadeLineColour{48, 48, 70};
inline constexpr PlotColour plotLabelColour{190, 190, 204};

// The graph of the energies as every front end draws it, laid out once: the plot is a pixel per
// step wide (EnergyHistory::capacity) and `height` pixels high, and everything in it is placed by
// its height, 0 at the bottom of the plot and 1 at its top, on the axis chooseAxis picks.
struct EnergyPlot {
    // The fewest pixels between two lines of the symmetric log's decades.
    static constexpr double decadeSpacing = 6.0;

    EnergyAxis axis;
    std::size_t samples = 0;
    // Pixels from one sample to the next: 1, or more when the plot shows only the last few steps
    // across its width.
    float stepWidth = 1.0f;
    std::string title;  // "Energy since the start, last 300 steps", "Energy of the last 8 steps"
    // Sample k of curve c at k * energyCurves.size() + c; NaN where the cloth was no longer
    // finite, which breaks the curve.
    std::vector<float> heights;
    // Sample k of the second cloth's curve (secondCurve) at k, NaN likewise; empty without a
    // second cloth. The axis holds both cloths' samples.
    std::vector<float> secondHeights;
    float zero = 0.0f;  // the line of zero energy; NaN unless it lies inside the plot, off its edges
    // Lines at plus and minus c, 10 c, 100 c ... of the symmetric log within the plot: every
    // decade while they stay decadeSpacing pixels apart, else every second, every third ... .
    std::vector<float> decades;
    std::string top;  // the energies at the plot's top and bottom: "+1.2e+03"
    std::string bottom;
    std::string scale;  // "scale: linear", "scale: symmetric log, linear to 0.25"
    // What the last step made of the kinetic energy, "last step: kinetic energy × 2913"; empty
    // before two steps, and unless the last step at least doubled it.
    std::string growth;

    // Lays the plot out for the history, and a second cloth's history when one is given, `height`
    // pixels high: every step it holds, or with `steps` (2 or more) only the last `steps` of them,
    // spread across the plot's width. Allocates only when it grows.
    void layOut(const EnergyHistory& history, double height, const EnergyHistory* second = nullptr,
                std::size_t steps = 0);
};

}  // namespace clothsim
