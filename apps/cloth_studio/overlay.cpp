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
constexpr float legendHeight = 14.0f;
// The status lines with all that may come (the particles no longer finite, a setting, the solver or
// the sweeps, the hand) and the stability's; while a second cloth is compared, its own (its time,
// energies, particles no longer finite and settings, its method's limit and steps, and the note on
// contact).
constexpr int statusLineSlots = 16;
constexpr int secondClothLineSlots = 4 + static_cast<int>(stepLineCount) + 1;

void text(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) ImGui::TextUnformatted(line.c_str());
}

// Returns the panel's top edge.
float drawBottom(Gui& gui, const Studio& studio, ImVec2 display) {
    gui.beginPanel("bottom", ImVec2(Gui::margin, display.y - Gui::margin), ImVec2(0.0f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_Text, imColour(dimInk));
    text(studio.notice());
    static const std::string keys = "? help   space play/pause   r reset   1-" +
                                    std::to_string(allScenes().size()) +
                                    " scenes   l lessons   drag the cloth with the mouse";
    ImGui::TextUnformatted(keys.c_str());
    ImGui::PopStyleColor();
    const float top = ImGui::GetWindowPos().y;
    gui.endPanel();
    return top;
}

// Returns the panel's top edge.
float drawLegend(Gui& gui, ImVec2 bottomRight) {
    gui.beginPanel("legend", bottomRight, ImVec2(1.0f, 1.0f));
    ImGui::TextUnformatted("strain of the cells");
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(legendWidth, legendHeight));
    ImDrawList& draw = *ImGui::GetWindowDrawList();
    const int columns = static_cast<int>(legendWidth);
    for (int k = 0; k < columns; ++k) {
        const float strain = fullStrain * static_cast<float>(k) / static_cast<float>(columns - 1);
        const float x = corner.x + static_cast<float>(k);
        draw.AddRectFilled(ImVec2(x, corner.y), ImVec2(x + 1.0f, corner.y + legendHeight),
                           ImGui::ColorConvertFloat4ToU32(imColour(strainColour(strain))));
    }
    const std::string top = std::to_string(static_cast<int>(fullStrain * 100.0f)) + " %+";
    ImGui::TextColored(imColour(dimInk), "0 %%");
    ImGui::SameLine(ImGui::GetCursorPosX() + legendWidth - ImGui::CalcTextSize(top.c_str()).x);
    ImGui::TextColored(imColour(dimInk), "%s", top.c_str());
    const float panelTop = ImGui::GetWindowPos().y;
    gui.endPanel();
    return panelTop;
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
    const float right = display.x - Gui::margin;
    const float graphBottom = panels.graph.draw(
        gui, studio.energyHistory(), studio.second() != nullptr ? &studio.secondEnergyHistory() : nullptr,
        ImVec2(right, Gui::margin), studio.lessonsShown() ? panels.lessons.graphSteps() : 0);
    float labTop = graphBottom + Gui::margin;
    const float planesTop = labTop;
    if (studio.planesShown()) labTop = panels.planes.draw(gui, studio, ImVec2(right, labTop)) + Gui::margin;
    // The lab ends above the hint and the strain's legend, its rows scrolling where they need more.
    const float bottomTop = drawBottom(gui, studio, display);
    const float legendTop = studio.strainColours()
                                ? drawLegend(gui, ImVec2(display.x - Gui::margin, bottomTop - Gui::margin))
                                : bottomTop;
    const LessonLook* look = studio.lessonsShown() ? panels.lessons.look() : nullptr;
    const std::string_view lookedAtRow = look != nullptr && look->target == LessonLook::Target::lab
                                             ? std::string_view(look->parameter)
                                             : std::string_view();
    // While a lesson's steps are pressed the lab waits, as the keys and the hand do.
    ImGui::BeginDisabled(panels.lessons.replaying());
    laidOut.changed =
        panels.lab.draw(gui, studio, ImVec2(right, labTop), legendTop - Gui::margin, lookedAtRow);
    ImGui::EndDisabled();

    // As high as the lines it holds with every optional one in, so that the cloth's view keeps its
    // place when a setting, the solver or the hand adds a line.
    const int slots = statusLineSlots + (studio.second() != nullptr ? secondClothLineSlots : 0);
    const float statusHeight =
        static_cast<float>(slots) * ImGui::GetTextLineHeightWithSpacing() + 2.0f * Gui::margin;
    gui.beginPanel("status", ImVec2(Gui::margin, Gui::margin), ImVec2(0.0f, 0.0f), 0.0f, Gui::Layer::beside,
                   statusHeight);
    // Long lines wrap short of the graph, the planes and the lab (where the window is wide enough).
    const float column =
        std::max({energyGraphWidth, LabPanel::width(), studio.planesShown() ? panels.planes.width() : 0.0f});
    const float columnLeft = display.x - column - Gui::margin;
    ImGui::PushTextWrapPos(columnLeft - 3.0f * Gui::margin);
    text(statusLines(studio));
    const float statusLeft = ImGui::GetWindowPos().x;
    const float stabilityTop = ImGui::GetCursorScreenPos().y;
    drawStability(studio);
    const float stabilityBottom = ImGui::GetItemRectMax().y;
    ImGui::PopTextWrapPos();
    const float statusBottom = ImGui::GetWindowPos().y + ImGui::GetWindowSize().y;
    const float statusRight = statusLeft + ImGui::GetWindowSize().x;
    gui.endPanel();

    const float viewTop = statusBottom + Gui::margin;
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
            Gui::frame(ImVec2(right - energyGraphWidth - half, half),
                       ImVec2(right + half, graphBottom + half));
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
            const ImVec4 row = panels.lab.rowPlace(look->parameter);
            Gui::frame(ImVec2(row.x, row.y), ImVec2(row.z, row.w));
            break;
        }
    }
    return laidOut;
}

}  // namespace clothsim
