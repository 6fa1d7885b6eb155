#include "overlay.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "energy_graph.hpp"
#include "model/scene.hpp"
#include "picture/palette.hpp"
#include "plane_panel.hpp"
#include "studio/help.hpp"
#include "studio/stability_line.hpp"

namespace clothsim {

namespace {

constexpr CellColour alarmColour{0.7f, 0.08f, 0.08f};
constexpr float legendWidth = 200.0f;
// The status's room in lines: the usual ones and the stability's, and a few that come and go (the
// particles no longer finite, a setting, the solver or the sweeps, the hand, what a press does
// past the limit, the strain legend, a notice); while a second cloth is compared, its own (its
// time, energies, particles no longer finite and settings, its method's limit and steps, and the
// note on contact). Lines beyond it, rare, push the cloth's view down; more room would take the
// view below half a window of 720 pixels.
constexpr int statusLineSlots = 16;
constexpr int secondClothLineSlots = 4 + static_cast<int>(stepLineCount) + 1;

// The status's width with its usual lines, the longest of which holds the four energies.
float statusWidth() {
    constexpr int usualColumns = 72;
    return static_cast<float>(usualColumns) * ImGui::CalcTextSize("0").x + 2.0f * Gui::margin;
}

void text(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) ImGui::TextUnformatted(line.c_str());
}

// The keys' hint along the bottom; returns the panel's top edge.
float drawHint(Gui& gui, ImVec2 display) {
    gui.beginPanel("bottom", ImVec2(Gui::margin, display.y - Gui::margin), ImVec2(0.0f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_Text, imColour(dimInk));
    static const std::string keys = "? help   space play/pause   r reset   1-" +
                                    std::to_string(allScenes().size()) +
                                    " scenes   l lessons   drag the cloth with the mouse";
    ImGui::TextUnformatted(keys.c_str());
    ImGui::PopStyleColor();
    const float top = ImGui::GetWindowPos().y;
    gui.endPanel();
    return top;
}

// What the strain colours mean, on a line of its own: the palette from relaxed to fully strained.
void drawStrainLegend() {
    ImGui::TextUnformatted("strain of the cells  0 %");
    ImGui::SameLine();
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    const float height = ImGui::GetTextLineHeight();
    ImGui::Dummy(ImVec2(legendWidth, height));
    ImDrawList& draw = *ImGui::GetWindowDrawList();
    const int columns = static_cast<int>(legendWidth);
    for (int k = 0; k < columns; ++k) {
        const float strain = fullStrain * static_cast<float>(k) / static_cast<float>(columns - 1);
        const float x = corner.x + static_cast<float>(k);
        draw.AddRectFilled(ImVec2(x, corner.y), ImVec2(x + 1.0f, corner.y + height),
                           ImGui::ColorConvertFloat4ToU32(imColour(strainColour(strain))));
    }
    ImGui::SameLine();
    ImGui::Text("%d %%+", static_cast<int>(fullStrain * 100.0f));
}

void drawStability(const Studio& studio) {
    for (const StabilityLine& line : stabilityLines(studio)) {
        ImGui::PushStyleColor(ImGuiCol_Text, imColour(line.overLimit ? warningInk : ink));
        ImGui::TextUnformatted(line.text.c_str());
        ImGui::PopStyleColor();
    }
}

// The alarm of a blow-up and the help, over the middle of the window.
void drawMessages(Gui& gui, const Studio& studio, ImVec2 display) {
    if (const auto& halt = studio.halt()) {
        ImGui::PushStyleColor(ImGuiCol_WindowBg, imColour(alarmColour));
        gui.beginPanel("alarm", ImVec2(display.x / 2.0f, display.y / 3.0f), ImVec2(0.5f, 0.0f), 0.0f,
                       Gui::Layer::above);
        text(describe(*halt));
        gui.endPanel();
        ImGui::PopStyleColor();
    }
    if (studio.helpShown()) {
        gui.beginPanel("help", ImVec2(display.x / 2.0f, display.y / 2.0f), ImVec2(0.5f, 0.5f), 0.0f,
                       Gui::Layer::above);
        text(helpLines("quit"));
        gui.endPanel();
    }
}

}  // namespace

PanelsLaidOut layOutPanels(Gui& gui, Studio& studio, Panels& panels, int width, int height) {
    const ImVec2 display(static_cast<float>(width), static_cast<float>(height));
    PanelsLaidOut laidOut;
    laidOut.free = {0, 0, width, height};
    if (!studio.panelsShown()) {
        drawMessages(gui, studio, display);
        return laidOut;
    }
    // A column down the right edge holds the energy graph, the planes while shown and the lab. The
    // planes take the graph's place there where the window leaves the graph room beside the status.
    const float right = display.x - Gui::margin;
    const float labColumn = std::max(LabPanel::width(), studio.planesShown() ? panels.planes.width() : 0.0f);
    const float besideLeft = right - labColumn - Gui::margin - energyGraphWidth;
    const bool graphBeside = studio.planesShown() && besideLeft >= 2.0f * Gui::margin + statusWidth();
    const float column = graphBeside ? labColumn : std::max(energyGraphWidth, labColumn);
    const float columnLeft = display.x - column - Gui::margin;
    const float graphRight = graphBeside ? columnLeft - Gui::margin : right;
    const float graphBottom = panels.graph.draw(
        gui, studio.energyHistory(), studio.clothCount() > 1 ? &studio.cloth(1).energy : nullptr,
        ImVec2(graphRight, Gui::margin), studio.lessonsShown() ? panels.lessons.graphSteps() : 0);
    float labTop = graphBeside ? Gui::margin : graphBottom + Gui::margin;
    const float planesTop = labTop;
    if (studio.planesShown()) labTop = panels.planes.draw(gui, studio, ImVec2(right, labTop)) + Gui::margin;
    // The lab ends above the hint, its rows scrolling where they need more.
    const float bottomTop = drawHint(gui, display);
    const LessonLook* look = studio.lessonsShown() ? panels.lessons.look() : nullptr;
    const std::string_view lookedAtRow = look != nullptr && look->target == LessonLook::Target::lab
                                             ? std::string_view(look->parameter)
                                             : std::string_view();
    // While a lesson's steps are pressed the lab waits, as the keys and the hand do. Where the
    // planes leave it no room for its header and a row, it waits under them until they go.
    const float labRoom = bottomTop - Gui::margin - labTop;
    const bool labDrawn =
        labRoom >= 2.0f * (ImGui::GetFrameHeightWithSpacing() + ImGui::GetStyle().WindowPadding.y);
    if (labDrawn) {
        ImGui::BeginDisabled(panels.lessons.replaying());
        laidOut.changed =
            panels.lab.draw(gui, studio, ImVec2(right, labTop), bottomTop - Gui::margin, lookedAtRow);
        ImGui::EndDisabled();
    }

    // As high as the lines it holds with every optional one in, so that the cloth's view keeps its
    // place when a setting, the solver or the hand adds a line.
    const int slots = statusLineSlots + (studio.clothCount() > 1 ? secondClothLineSlots : 0);
    const float statusHeight =
        static_cast<float>(slots) * ImGui::GetTextLineHeightWithSpacing() + 2.0f * Gui::margin;
    gui.beginPanel("status", ImVec2(Gui::margin, Gui::margin), ImVec2(0.0f, 0.0f), 0.0f, Gui::Layer::beside,
                   statusHeight);
    // Long lines wrap short of the graph, the planes and the lab (where the window is wide enough).
    ImGui::PushTextWrapPos((graphBeside ? graphRight - energyGraphWidth : columnLeft) - 3.0f * Gui::margin);
    text(statusLines(studio));
    if (studio.strainColours()) drawStrainLegend();
    const float statusLeft = ImGui::GetWindowPos().x;
    const float stabilityTop = ImGui::GetCursorScreenPos().y;
    drawStability(studio);
    const float stabilityBottom = ImGui::GetItemRectMax().y;
    // What the last key or setting reports, in the room the lines leave.
    ImGui::PushStyleColor(ImGuiCol_Text, imColour(dimInk));
    text(studio.notice());
    ImGui::PopStyleColor();
    ImGui::PopTextWrapPos();
    const float statusBottom = ImGui::GetWindowPos().y + ImGui::GetWindowSize().y;
    const float statusRight = statusLeft + ImGui::GetWindowSize().x;
    gui.endPanel();

    const float viewTop = std::max(statusBottom, graphBeside ? graphBottom : 0.0f) + Gui::margin;
    float viewLeft = 0.0f;
    if (studio.lessonsShown()) {
        const float height = std::max(bottomTop - Gui::margin - viewTop, 1.0f);
        laidOut.changed =
            panels.lessons.draw(gui, studio, ImVec2(Gui::margin, viewTop), height) || laidOut.changed;
        viewLeft = Gui::margin + LessonPanel::width + Gui::margin;
    }
    drawMessages(gui, studio, display);

    // The cloth has what lies right of the lessons and left of the column of the graph, the planes
    // and the lab, between the status at the top and the hint at the bottom; where that is taller than
    // wide, a square across its middle, in which the perspective shows the whole cloth, as the
    // programs' square windows do, and not a slice of it.
    const auto left = static_cast<int>(std::ceil(viewLeft));
    auto top = static_cast<int>(std::ceil(viewTop));
    const auto bottom = static_cast<int>(std::floor(bottomTop - Gui::margin));
    const auto rightEdge = static_cast<int>(std::floor(columnLeft - Gui::margin));
    const int freeWidth = std::max(rightEdge - left, 1);
    int freeHeight = std::max(bottom - top, 1);
    if (freeHeight > freeWidth) {
        top += (freeHeight - freeWidth) / 2;
        freeHeight = freeWidth;
    }
    laidOut.free = {left, top, freeWidth, freeHeight};

    // What the lesson's step points at, framed.
    if (look == nullptr) return laidOut;
    const float half = 0.5f * Gui::margin;
    switch (look->target) {
        case LessonLook::Target::cloth: {
            const ViewArea& view = laidOut.free;
            Gui::frame(
                ImVec2(static_cast<float>(view.x), static_cast<float>(view.y)),
                ImVec2(static_cast<float>(view.x + view.width), static_cast<float>(view.y + view.height)));
            break;
        }
        case LessonLook::Target::graph:
            Gui::frame(ImVec2(graphRight - energyGraphWidth - half, half),
                       ImVec2(graphRight + half, graphBottom + half));
            break;
        case LessonLook::Target::plane:
            if (studio.planesShown()) {
                Gui::frame(ImVec2(right - panels.planes.width() - half, planesTop - half),
                           ImVec2(right + half, labTop - half));
                break;
            }
            [[fallthrough]];  // the stability lines stand for the hidden planes
        case LessonLook::Target::stability:
            Gui::frame(ImVec2(statusLeft + half, stabilityTop - half),
                       ImVec2(statusRight - half, stabilityBottom + half));
            break;
        case LessonLook::Target::lab: {
            if (!labDrawn) break;  // under the planes, which the step does not point at
            const ImVec4 row = panels.lab.rowPlace(look->parameter);
            Gui::frame(ImVec2(row.x, row.y), ImVec2(row.z, row.w));
            break;
        }
    }
    return laidOut;
}

}  // namespace clothsim
