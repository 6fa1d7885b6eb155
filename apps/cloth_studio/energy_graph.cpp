#include "energy_graph.hpp"

#include <array>
#include <cmath>
#include <cstdio>

namespace clothsim {

namespace {

constexpr float plotWidth = static_cast<float>(EnergyHistory::capacity);  // a pixel per step
constexpr float plotHeight = 130.0f;
constexpr float decadeSpacing = 6.0f;  // fewest pixels between two lines of the log scale

constexpr ImU32 plotColour = IM_COL32(13, 13, 18, 255);
constexpr ImU32 zeroColour = IM_COL32(110, 110, 125, 255);
constexpr ImU32 decadeColour = IM_COL32(48, 48, 70, 255);
constexpr ImU32 labelColour = IM_COL32(190, 190, 204, 255);

struct Curve {
    const char* name;
    double EnergySample::*energy;
    ImU32 colour;
};

// Drawn in this order, the total last, on top.
constexpr std::array<Curve, 4> curves = {{
    {"kinetic", &EnergySample::kinetic, IM_COL32(245, 96, 64, 255)},
    {"gravitational", &EnergySample::gravity, IM_COL32(77, 158, 255, 255)},
    {"elastic", &EnergySample::elastic, IM_COL32(92, 214, 92, 255)},
    {"total", &EnergySample::total, IM_COL32(250, 214, 51, 255)},
}};

// Where the plot's pixels lie: x and y of the centres of its top-left and bottom-right pixels.
struct Plot {
    ImVec2 first;
    ImVec2 last;
    EnergyAxis axis;

    float y(double mapped) const {
        const double above = (axis.high - mapped) / (axis.high - axis.low);
        return first.y + static_cast<float>(above) * (last.y - first.y);
    }
};

std::array<char, 32> number(const char* format, double value) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), format, value);
    return text;
}

void horizontalLine(ImDrawList& draw, const Plot& plot, double mapped, ImU32 colour) {
    const float y = plot.y(mapped);
    draw.AddLine(ImVec2(plot.first.x - 0.5f, y), ImVec2(plot.last.x + 0.5f, y), colour);
}

// Lines at plus and minus c, 10 c, 100 c ... within the range, every decade while they stay
// decadeSpacing apart, else every second, every third ... as they fit.
void drawDecades(ImDrawList& draw, const Plot& plot) {
    const double pixelsPerDecade = (plot.last.y - plot.first.y) / (plot.axis.high - plot.axis.low);
    const int every = static_cast<int>(std::ceil(decadeSpacing / pixelsPerDecade));
    const double reach = std::max(plot.axis.high, -plot.axis.low);
    for (int decade = 0;; decade += every) {
        const double mapped = symmetricLog(std::pow(10.0, decade), 1.0);
        if (mapped > reach) break;
        if (mapped <= plot.axis.high) horizontalLine(draw, plot, mapped, decadeColour);
        if (-mapped >= plot.axis.low) horizontalLine(draw, plot, -mapped, decadeColour);
    }
}

// One curve, broken where the cloth left the finite numbers.
void drawCurve(ImDrawList& draw, const Plot& plot, const EnergyHistory& history, const Curve& curve) {
    for (std::size_t k = 0; k < history.size(); ++k) {
        const double value = history[k].*curve.energy;
        if (!std::isfinite(value)) {
            draw.PathStroke(curve.colour);
            continue;
        }
        draw.PathLineTo(ImVec2(plot.first.x + static_cast<float>(k), plot.y(plot.axis.map(value))));
    }
    draw.PathStroke(curve.colour);
}

}  // namespace

float drawEnergyGraph(Gui& gui, const EnergyHistory& history, ImVec2 topRight) {
    gui.beginPanel("energy", topRight, ImVec2(1.0f, 0.0f), energyGraphWidth);
    ImGui::Text("energy since the start, last %zu steps", EnergyHistory::capacity);
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(plotWidth, plotHeight));
    const Plot plot{ImVec2(corner.x + 0.5f, corner.y + 0.5f),
                    ImVec2(corner.x + plotWidth - 0.5f, corner.y + plotHeight - 0.5f), chooseAxis(history)};
    ImDrawList& draw = *ImGui::GetWindowDrawList();
    draw.AddRectFilled(corner, ImVec2(corner.x + plotWidth, corner.y + plotHeight), plotColour);
    if (plot.axis.symmetricLog) drawDecades(draw, plot);
    if (plot.axis.low < 0.0 && plot.axis.high > 0.0) horizontalLine(draw, plot, 0.0, zeroColour);
    for (const Curve& curve : curves) drawCurve(draw, plot, history, curve);
    const float lineHeight = ImGui::GetTextLineHeight();
    draw.AddText(ImVec2(corner.x + 3.0f, corner.y + 2.0f), labelColour,
                 number("%+.3g", plot.axis.unmap(plot.axis.high)).data());
    draw.AddText(ImVec2(corner.x + 3.0f, corner.y + plotHeight - lineHeight - 2.0f), labelColour,
                 number("%+.3g", plot.axis.unmap(plot.axis.low)).data());

    for (const Curve& curve : curves) {
        if (&curve != curves.data()) ImGui::SameLine();
        ImGui::TextColored(ImGui::ColorConvertU32ToFloat4(curve.colour), "%s", curve.name);
    }
    ImGui::TextUnformatted(scaleName(plot.axis).c_str());
    const float bottom = ImGui::GetWindowPos().y + ImGui::GetWindowSize().y;
    gui.endPanel();
    return bottom;
}

}  // namespace clothsim
