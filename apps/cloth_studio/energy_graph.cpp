#include "energy_graph.hpp"

#include <cmath>

namespace clothsim {

namespace {

constexpr float plotWidth = static_cast<float>(EnergyHistory::capacity);  // a pixel per step
constexpr float plotHeight = 130.0f;

ImU32 imColour(PlotColour c) { return IM_COL32(c.red, c.green, c.blue, 255); }

// Where the plot's pixels lie: x and y of the centres of its top-left and bottom-right pixels.
struct PixelBox {
    ImVec2 first;
    ImVec2 last;

    float y(float height) const { return last.y - height * (last.y - first.y); }
};

void horizontalLine(ImDrawList& draw, const PixelBox& box, float height, PlotColour colour) {
    const float y = box.y(height);
    draw.AddLine(ImVec2(box.first.x - 0.5f, y), ImVec2(box.last.x + 0.5f, y), imColour(colour));
}

// One curve of `samples` heights, sample k at heights[k * stride], broken where the cloth left the
// finite numbers.
void drawCurve(ImDrawList& draw, const PixelBox& box, const float* heights, std::size_t samples,
               std::size_t stride, float stepWidth, PlotColour curveColour) {
    const ImU32 colour = imColour(curveColour);
    for (std::size_t k = 0; k < samples; ++k) {
        const float height = heights[k * stride];
        if (std::isnan(height)) {
            draw.PathStroke(colour);
            continue;
        }
        draw.PathLineTo(ImVec2(box.first.x + stepWidth * static_cast<float>(k), box.y(height)));
    }
    draw.PathStroke(colour);
}

void legendEntry(const EnergyCurve& curve) {
    ImGui::TextColored(ImGui::ColorConvertU32ToFloat4(imColour(curve.colour)), "%.*s",
                       static_cast<int>(curve.name.size()), curve.name.data());
}

}  // namespace

float EnergyGraph::draw(Gui& gui, const EnergyHistory& history, const EnergyHistory* second, ImVec2 topRight,
                        std::size_t steps) {
    gui.beginPanel("energy", topRight, ImVec2(1.0f, 0.0f), energyGraphWidth);
    // Heights run from the centre of the plot's bottom row of pixels to the centre of its top one.
    plot_.layOut(history, plotHeight - 1.0f, second, steps);
    ImGui::TextUnformatted(plot_.title.c_str());
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(plotWidth, plotHeight));
    const PixelBox box{ImVec2(corner.x + 0.5f, corner.y + 0.5f),
                       ImVec2(corner.x + plotWidth - 0.5f, corner.y + plotHeight - 0.5f)};
    ImDrawList& draw = *ImGui::GetWindowDrawList();
    draw.AddRectFilled(corner, ImVec2(corner.x + plotWidth, corner.y + plotHeight), imColour(plotGround));
    for (const float height : plot_.decades) horizontalLine(draw, box, height, decadeLineColour);
    if (!std::isnan(plot_.zero)) horizontalLine(draw, box, plot_.zero, zeroLineColour);
    for (std::size_t curve = 0; curve < energyCurves.size(); ++curve) {
        drawCurve(draw, box, plot_.heights.data() + curve, plot_.samples, energyCurves.size(),
                  plot_.stepWidth, energyCurves[curve].colour);
    }
    drawCurve(draw, box, plot_.secondHeights.data(), plot_.secondHeights.size(), 1, plot_.stepWidth,
              secondCurve.colour);
    const float lineHeight = ImGui::GetTextLineHeight();
    draw.AddText(ImVec2(corner.x + 3.0f, corner.y + 2.0f), imColour(plotLabelColour), plot_.top.c_str());
    draw.AddText(ImVec2(corner.x + 3.0f, corner.y + plotHeight - lineHeight - 2.0f),
                 imColour(plotLabelColour), plot_.bottom.c_str());

    for (const EnergyCurve& curve : energyCurves) {
        if (&curve != energyCurves.data()) ImGui::SameLine();
        legendEntry(curve);
    }
    // The second cloth's line keeps its room while there is none, so that the lab under the graph
    // stays under the mouse when the comparison is switched on.
    if (second != nullptr) {
        legendEntry(secondCurve);
    } else {
        ImGui::Dummy(ImVec2(0.0f, ImGui::GetTextLineHeight()));
    }
    ImGui::TextUnformatted(plot_.scale.c_str());
    // The line keeps its room while empty, as the second cloth's does.
    ImGui::TextUnformatted(plot_.growth.c_str());
    const float bottom = ImGui::GetWindowPos().y + ImGui::GetWindowSize().y;
    gui.endPanel();
    return bottom;
}

}  // namespace clothsim
