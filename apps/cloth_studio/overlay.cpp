#include "overlay.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "energy_graph.hpp"
#include "picture/palette.hpp"
#include "studio/help.hpp"
#include "studio/stability_line.hpp"

namespace clothsim {

namespace {

constexpr CellColour alarmColour{0.7f, 0.08f, 0.08f};
constexpr float legendWidth = 200.0f;
constexpr float legendHeight = 14.0f;

void text(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) ImGui::TextUnformatted(line.c_str());
}

// Returns the panel's top edge.
float drawBottom(Gui& gui, const Studio& studio, ImVec2 display) {
    gui.beginPanel("bottom", ImVec2(Gui::margin, display.y - Gui::margin), ImVec2(0.0f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_Text, imColour(dimInk));
    text(studio.notice());
    ImGui::TextUnformatted(
        "? help   space play/pause   r reset   1-7 scenes   drag the cloth with the mouse");
    ImGui::PopStyleColor();
    const float top = ImGui::GetWindowPos().y;
    gui.endPanel();
    return top;
}

void drawLegend(Gui& gui, ImVec2 bottomRight) {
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
    gui.endPanel();
}

void drawStability(const Studio& studio) {
    for (const StabilityLine& line : stabilityLines(studio.stability(), studio.state().stepping)) {
        ImGui::PushStyleColor(ImGuiCol_Text, imColour(line.overLimit ? warningInk : ink));
        ImGui::TextUnformatted(line.text.c_str());
        ImGui::PopStyleColor();
    }
}

}  // namespace

bool drawPanels(Gui& gui, Studio& studio, LabPanel& lab, EnergyGraph& graph) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float right = display.x - Gui::margin;
    const float graphBottom = graph.draw(gui, studio.energyHistory(), ImVec2(right, Gui::margin));
    const bool changed = lab.draw(gui, studio, ImVec2(right, graphBottom + Gui::margin));

    gui.beginPanel("status", ImVec2(Gui::margin, Gui::margin), ImVec2(0.0f, 0.0f));
    // Long lines wrap short of the graph and the lab (where the window is wide enough for both).
    const float column = std::max(energyGraphWidth, LabPanel::width());
    ImGui::PushTextWrapPos(display.x - column - 4.0f * Gui::margin);
    text(statusLines(studio));
    drawStability(studio);
    ImGui::PopTextWrapPos();
    gui.endPanel();

    const float bottomTop = drawBottom(gui, studio, display);
    if (studio.strainColours()) drawLegend(gui, ImVec2(display.x - Gui::margin, bottomTop - Gui::margin));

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
    return changed;
}

}  // namespace clothsim
