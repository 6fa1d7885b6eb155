#include "plane_panel.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "picture/plane_picture.hpp"
#include "studio/planes_view.hpp"

namespace clothsim {

namespace {

constexpr float plotSide = 300.0f;  // each plot's side
constexpr float labelGap = 3.0f;    // between a label and what it names
constexpr float pointRadius = 2.5f;
constexpr float ringWidth = 1.5f;  // of a second cloth's points
constexpr int labelEvery = 2;      // decades: a label at every other one
// Under the plots: how far an analysis has come, or the note on contact; the panel grows a line on
// the rare occasion that both are there.
constexpr int noteLines = 1;
constexpr int legendLines = 3;  // under each plot: its regions (three at most), and beside them its marks
constexpr float swatchWidth = 14.0f;

ImU32 colour(CellColour c) { return ImGui::ColorConvertFloat4ToU32(imColour(c)); }

// The column of the y axis's labels.
float tickColumn() { return ImGui::CalcTextSize("1e-2").x + labelGap; }

// The legend's column of the regions: a swatch, then a method's name with what its region is.
float regionColumn() {
    float text = 0.0f;
    for (const auto& method : methodNames) {
        const std::string name(method.name);
        for (const std::string_view after : {legendInUse, legendShaded})
            text = std::max(text, ImGui::CalcTextSize((name + std::string(after)).c_str()).x);
    }
    return swatchWidth + 2.0f * labelGap + text + Gui::margin;
}

// The legend's column of the points' marks.
float markColumn() {
    float text = 0.0f;
    for (const std::string_view mark : {legendKept, legendGrows, legendSecond})
        text = std::max(text, ImGui::CalcTextSize(std::string(mark).c_str()).x);
    return swatchWidth + 2.0f * labelGap + text;
}

}  // namespace

// Each plane's part of the panel's contents: the plot with its labels, its title or its legend.
float PlanePanel::halfWidth() const {
    float title = 0.0f;
    for (const auto& method : methodNames)
        title = std::max(title, ImGui::CalcTextSize((std::string(method.name) + " (estimate)").c_str()).x);
    return std::max({tickColumn() + plotSide, title, regionColumn() + markColumn()}) + Gui::margin;
}

PlaneMargins PlanePanel::margins() const {
    const float line = ImGui::GetTextLineHeight();
    return {tickColumn(), line + 2.0f * labelGap, halfWidth() - tickColumn() - plotSide,
            (2.0f + static_cast<float>(legendLines)) * line + 3.0f * labelGap};
}

float PlanePanel::plotsHeight() const {
    const PlaneMargins m = margins();
    return static_cast<float>(m.top + plotSide + m.bottom);
}

namespace {

// Fills the polygon `outline` (window pixels) a pixel column at a time, each pixel whose centre
// lies inside: any simple polygon, however concave, exactly in its colour.
void fill(ImDrawList& draw, const std::vector<std::pair<double, double>>& outline, ImU32 fillColour) {
    if (outline.size() < 3) return;
    const auto [least, most] = std::minmax_element(outline.begin(), outline.end());
    std::vector<double> crossings;
    const auto first = static_cast<int>(std::floor(least->first));
    const auto last = static_cast<int>(std::ceil(most->first));
    for (int column = first; column < last; ++column) {
        const double x = column + 0.5;
        crossings.clear();
        for (size_t k = 0; k < outline.size(); ++k) {
            const auto& [x0, y0] = outline[k];
            const auto& [x1, y1] = outline[(k + 1) % outline.size()];
            if ((x0 <= x) != (x1 <= x)) crossings.push_back(y0 + (x - x0) / (x1 - x0) * (y1 - y0));
        }
        std::sort(crossings.begin(), crossings.end());
        for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
            const auto top = static_cast<float>(std::ceil(crossings[k] - 0.5));
            const auto bottom = static_cast<float>(std::floor(crossings[k + 1] - 0.5) + 1.0);
            if (bottom > top) {
                draw.AddRectFilled(ImVec2(static_cast<float>(x - 0.5), top),
                                   ImVec2(static_cast<float>(x + 0.5), bottom), fillColour);
            }
        }
    }
}

// The middle of the pixel that a coordinate falls in, so that a line a pixel wide lies on it.
float onPixel(double at) { return static_cast<float>(std::floor(at) + 0.5); }

// A plane's legend from `corner`: its regions down a column, and the points' marks down another
// beside it, a line an item, each a swatch of the mark, then what it means.
void drawLegend(ImDrawList& draw, const std::vector<PlanePicture::LegendItem>& legend, ImVec2 corner) {
    using Mark = PlanePicture::LegendItem::Mark;
    const float line = ImGui::GetTextLineHeight();
    std::array<ImVec2, 2> at{corner, ImVec2(corner.x + regionColumn(), corner.y)};
    for (const PlanePicture::LegendItem& item : legend) {
        ImVec2& place = at[item.mark == Mark::area || item.mark == Mark::outline ? 0 : 1];
        const ImVec2 middle(place.x + 0.5f * swatchWidth, place.y + 0.5f * line);
        const ImU32 c = colour(item.colour);
        switch (item.mark) {
            case Mark::area:
                draw.AddRectFilled(ImVec2(place.x, middle.y - 4.0f),
                                   ImVec2(place.x + swatchWidth, middle.y + 4.0f), c);
                break;
            case Mark::outline:
                draw.AddLine(ImVec2(place.x, onPixel(middle.y)),
                             ImVec2(place.x + swatchWidth, onPixel(middle.y)), c);
                break;
            case Mark::dot: draw.AddCircleFilled(middle, pointRadius, c); break;
            case Mark::ring: draw.AddCircle(middle, pointRadius + 1.0f, c, 0, ringWidth); break;
        }
        draw.AddText(ImVec2(place.x + swatchWidth + 2.0f * labelGap, place.y), colour(planePalette.text),
                     item.text.c_str());
        place.y += line;
    }
}

void drawPlane(ImDrawList& draw, const PlanePicture& p) {
    const PlaneFrame& f = p.frame;
    const auto left = static_cast<float>(f.left);
    const auto top = static_cast<float>(f.top);
    const auto side = static_cast<float>(f.side);
    const float line = ImGui::GetTextLineHeight();
    const ImU32 text = colour(planePalette.text);
    draw.AddText(ImVec2(left - tickColumn(), top - line - labelGap), colour(ink), p.title.c_str());
    draw.AddRectFilled(ImVec2(left, top), ImVec2(left + side, top + side), colour(planePalette.ground));
    for (const double x : p.columns)
        draw.AddLine(ImVec2(onPixel(x), top), ImVec2(onPixel(x), top + side), colour(planePalette.grid));
    for (const double y : p.rows)
        draw.AddLine(ImVec2(left, onPixel(y)), ImVec2(left + side, onPixel(y)), colour(planePalette.grid));
    draw.PushClipRect(ImVec2(left, top), ImVec2(left + side, top + side), true);
    std::vector<ImVec2> outline;
    for (const PlanePicture::Region& region : p.regions) {
        if (region.inUse) {
            fill(draw, region.outline, colour(planePalette.region));
            continue;
        }
        outline.clear();
        for (const auto& [x, y] : region.outline) outline.emplace_back(onPixel(x), onPixel(y));
        draw.AddPolyline(outline.data(), static_cast<int>(outline.size()),
                         colour(planePalette.outline(region.method)), ImDrawFlags_Closed, 1.0f);
    }
    // A second cloth's rings under the first cloth's dots, which stay whole over them.
    for (const StabilityPlane::Point& point : p.secondPoints) {
        draw.AddCircle(ImVec2(static_cast<float>(point.x), static_cast<float>(point.y)), pointRadius + 1.0f,
                       colour(point.stable ? planePalette.second : planePalette.growing), 0, ringWidth);
    }
    for (const StabilityPlane::Point& point : p.points) {
        draw.AddCircleFilled(ImVec2(static_cast<float>(point.x), static_cast<float>(point.y)), pointRadius,
                             colour(point.stable ? planePalette.stable : planePalette.growing));
    }
    // The y axis's name in the plot's top-left corner, where no motion of a cloth goes.
    const std::string yLabel(p.yLabel);
    draw.AddText(ImVec2(left + labelGap, top + labelGap), text, yLabel.c_str());
    draw.PopClipRect();
    for (const PlaneTick& tick : p.yTicks) {
        const float width = ImGui::CalcTextSize(tick.label.c_str()).x;
        draw.AddText(ImVec2(left - labelGap - width, static_cast<float>(tick.at) - 0.5f * line), text,
                     tick.label.c_str());
    }
    for (const PlaneTick& tick : p.xTicks) {
        const float width = ImGui::CalcTextSize(tick.label.c_str()).x;
        draw.AddText(ImVec2(static_cast<float>(tick.at) - 0.5f * width, top + side + labelGap), text,
                     tick.label.c_str());
    }
    const std::string xLabel(p.xLabel);
    draw.AddText(
        ImVec2(left + 0.5f * (side - ImGui::CalcTextSize(xLabel.c_str()).x), top + side + line + labelGap),
        text, xLabel.c_str());
    drawLegend(draw, p.legend, ImVec2(left - tickColumn(), top + side + 2.0f * line + 3.0f * labelGap));
}

}  // namespace

float PlanePanel::width() const {
    return (both_ ? 2.0f : 1.0f) * halfWidth() + 2.0f * ImGui::GetStyle().WindowPadding.x;
}

float PlanePanel::height() const {
    return plotsHeight() + static_cast<float>(noteLines) * ImGui::GetTextLineHeightWithSpacing() +
           2.0f * ImGui::GetStyle().WindowPadding.y;
}

float PlanePanel::draw(Gui& gui, const Studio& studio, ImVec2 topRight) {
    gui.beginPanel("planes", topRight, ImVec2(1.0f, 0.0f), width(), Gui::Layer::beside, height());
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    if (ImGui::InvisibleButton("plots",
                               ImVec2(width() - 2.0f * ImGui::GetStyle().WindowPadding.x, plotsHeight())))
        both_ = !both_;
    // The planes laid out side by side; shown alone, the one in use takes the first's place.
    const bool pairsInUse = planesPairsInUse(studio);
    const float shift = !both_ && pairsInUse ? halfWidth() : 0.0f;
    PlanesLayout layout = layOutPlanes(2.0f * halfWidth(), plotsHeight(), margins());
    for (PlaneFrame* frame : {&layout.eigenvalues, &layout.pairs}) {
        frame->left += corner.x - shift;
        frame->top += corner.y;
    }
    const PlanesView view = planesView(studio, layout, labelEvery);
    ImDrawList& draw = *ImGui::GetWindowDrawList();
    // Fills exactly in their colours, without a blended edge.
    const ImDrawListFlags flags = draw.Flags;
    draw.Flags &= ~ImDrawListFlags_AntiAliasedFill;
    if (both_ || !pairsInUse) drawPlane(draw, view.eigenvalues);
    if (both_ || pairsInUse) drawPlane(draw, view.pairs);
    draw.Flags = flags;
    for (const std::string* note : {&view.analysing, &view.contact}) {
        if (!note->empty()) ImGui::TextUnformatted(note->c_str());
    }
    const float bottom = ImGui::GetWindowPos().y + ImGui::GetWindowSize().y;
    gui.endPanel();
    return bottom;
}

}  // namespace clothsim
