#include "lab_panel.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "studio/slider_scale.hpp"

namespace clothsim {

namespace {

constexpr float sliderWidth = 86.0f;
constexpr float fieldWidth = 64.0f;
constexpr float scrollbarWidth = 6.0f;      // of the rows, where they scroll
constexpr float groupHeaderPadding = 1.0f;  // above and below a group's title
constexpr const char* headerName = "lab";
constexpr const char* sceneButton = "scene";
constexpr const char* compareSwitch = "compare: a second cloth, drawn in outlines";
constexpr ImGuiInputTextFlags fieldFlags = ImGuiInputTextFlags_EnterReturnsTrue |
                                           ImGuiInputTextFlags_AutoSelectAll |
                                           ImGuiInputTextFlags_CharsScientific;

// Where the sliders begin: past the longest name.
float nameColumn() {
    float widest = 0.0f;
    for (const Parameter& p : parameters()) {
        const std::string name(p.name);
        widest = std::max(widest, ImGui::CalcTextSize(name.c_str()).x);
    }
    return ImGui::GetStyle().WindowPadding.x + widest + ImGui::GetStyle().ItemSpacing.x;
}

// The parameter's name, with what it is in a tooltip.
void nameLabel(const Parameter& parameter) {
    const std::string name(parameter.name);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(name.c_str());
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", aboutParameter(parameter).c_str());
}

// The methods' names in a list as wide as a slider and a field; the one chosen, if any.
std::optional<std::string> methodList(Gui& gui, const Parameter& parameter, double value) {
    std::optional<std::string> wanted;
    ImGui::SetNextItemWidth(sliderWidth + ImGui::GetStyle().ItemSpacing.x + fieldWidth);
    if (ImGui::BeginCombo("##choice", formatValue(parameter, value).c_str())) {
        gui.coverWindow();
        for (size_t k = 0; k < methodNames.size(); ++k) {
            const auto index = static_cast<double>(k);
            if (ImGui::Selectable(std::string(methodNames[k].name).c_str(), index == value)) {
                wanted = formatValue(parameter, index);
            }
        }
        ImGui::EndCombo();
    }
    return wanted;
}

// The index of the group that holds `parameter` in parameterGroups().
std::size_t groupIndex(const Parameter& parameter) {
    return static_cast<std::size_t>(&groupOf(parameter) - parameterGroups().data());
}

// Whether the cloth meets the ground, a sphere or itself.
bool inContact(const SceneState& state) { return state.obstacles().anyContact(); }

const SceneState& clothOf(const Studio& studio, std::size_t cloth) {
    return studio.clothOrFirst(cloth).state;
}

// The button back to the scene's own value, greyed while `value` is that; true when pressed.
bool sceneValueButton(Studio& studio, const Parameter& parameter, double value, std::size_t cloth) {
    bool pressed = false;
    ImGui::BeginDisabled(value == sceneValueOf(clothOf(studio, cloth), parameter));
    if (ImGui::Button(sceneButton)) {
        studio.restore(parameter, cloth);
        pressed = true;
    }
    ImGui::EndDisabled();
    return pressed;
}

}  // namespace

LabPanel::LabPanel()
    : fields_{std::vector<Field>(parameters().size()), std::vector<Field>(parameters().size())},
      places_(parameters().size()),
      open_(parameterGroups().size(), true) {}

float LabPanel::width() {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float button = ImGui::CalcTextSize(sceneButton).x + 2.0f * style.FramePadding.x;
    return nameColumn() + sliderWidth + fieldWidth + button + 2.0f * style.ItemSpacing.x +
           style.WindowPadding.x + scrollbarWidth;
}

void LabPanel::chooseOpenGroups(const Studio& studio, std::string_view looked) {
    const SceneState& state = studio.state();
    if (state.scene != scene_) {
        scene_ = state.scene;
        std::fill(open_.begin(), open_.end(), true);
        open_[groupIndex(*findParameter("ground"))] = inContact(state);
    }
    if (looked == looked_) return;
    looked_ = looked;
    const Parameter* parameter = findParameter(looked);
    if (parameter == nullptr) return;
    std::fill(open_.begin(), open_.end(), false);
    open_[groupIndex(*parameter)] = true;
    scrollToLooked_ = 2;  // Gui::layOut lays each frame out twice
}

bool LabPanel::draw(Gui& gui, Studio& studio, ImVec2 topRight, float bottom, std::string_view looked) {
    chooseOpenGroups(studio, looked);
    bool changed = false;
    gui.beginPanel("lab", topRight, ImVec2(1.0f, 0.0f), width());
    const bool open = ImGui::CollapsingHeader(
        headerName, ImGuiTreeNodeFlags_DefaultOpen | ImGuiTreeNodeFlags_AllowItemOverlap);
    // A row spans the panel but for half its padding on either side.
    const float left = ImGui::GetWindowPos().x + 0.5f * ImGui::GetStyle().WindowPadding.x;
    const float right = left + width() - ImGui::GetStyle().WindowPadding.x;
    const float spacing = 0.5f * ImGui::GetStyle().ItemSpacing.y;
    labHeader_ =
        ImVec4(left, ImGui::GetItemRectMin().y - spacing, right, ImGui::GetItemRectMax().y + spacing);
    std::fill(places_.begin(), places_.end(), labHeader_);
    // The tabs of the two cloths lie on the header's line, right of its name, so that the rows keep
    // their place.
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::SameLine(style.WindowPadding.x + ImGui::GetTreeNodeToLabelSpacing() +
                    ImGui::CalcTextSize(headerName).x + 2.0f * style.ItemSpacing.x);
    if (ImGui::BeginTabBar("cloths")) {
        if (ImGui::BeginTabItem("scene's cloth")) {
            shown_ = 0;
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("second cloth")) {
            shown_ = 1;
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
    // A new height of the rows' part takes the next layout to show: it counts as a change.
    const float before = bodyHeight_;
    if (open) {
        const float room = bottom - ImGui::GetCursorScreenPos().y - ImGui::GetStyle().WindowPadding.y;
        changed = body(gui, studio, std::max(room, ImGui::GetFrameHeight()), left, right);
    }
    gui.endPanel();
    return changed || bodyHeight_ != before;
}

// The rows' part is as high as they were in the last layout, within the room; the wheel scrolls it.
bool LabPanel::body(Gui& gui, Studio& studio, float room, float left, float right) {
    bool changed = false;
    ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, scrollbarWidth);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::BeginChild("rows", ImVec2(0.0f, std::min(bodyHeight_, room)));
    // Rows that fit their room lie at its top, whatever was scrolled while they did not.
    if (bodyHeight_ <= room) ImGui::SetScrollY(0.0f);
    const float top = ImGui::GetWindowPos().y;
    inView_ = ImVec2(top, top + ImGui::GetWindowSize().y);
    if (shown_ > 0) {
        bool comparing = studio.clothCount() > 1;
        if (ImGui::Checkbox(compareSwitch, &comparing)) {
            studio.set(compareName, comparing ? "1" : "0");
            changed = true;
        }
    }
    ImGui::BeginDisabled(shown_ >= studio.clothCount());
    changed = rows(gui, studio, shown_, left, right) || changed;
    ImGui::EndDisabled();
    ImGui::TextColored(imColour(dimInk), "Enter sets a typed value; %s: the scene's own", sceneButton);
    bodyHeight_ = std::max(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y, 1.0f);
    ImGui::EndChild();
    ImGui::PopStyleVar(2);
    return changed;
}

bool LabPanel::rows(Gui& gui, Studio& studio, std::size_t cloth, float left, float right) {
    const float spacing = 0.5f * ImGui::GetStyle().ItemSpacing.y;
    std::vector<Field>& fields = fields_.at(cloth);
    bool changed = false;
    const auto table = parameters();
    std::size_t group = parameterGroups().size();  // none yet
    ImVec4 header;
    for (size_t k = 0; k < table.size(); ++k) {
        if (groupIndex(table[k]) != group) {
            group = groupIndex(table[k]);
            ImGui::SetNextItemOpen(open_[group]);
            // A little lower than a row, so that the tablecloth's open groups fit 1280 x 720 whole.
            ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                                ImVec2(ImGui::GetStyle().FramePadding.x, groupHeaderPadding));
            ImGui::CollapsingHeader(std::string(parameterGroups()[group].title).c_str());
            ImGui::PopStyleVar();
            // Only a click folds or opens it: a header that the rows' part scrolls out of sight, or
            // that a panel above pushes below the window, counts as closed to ImGui.
            if (ImGui::IsItemToggledOpen()) open_[group] = !open_[group];
            header =
                ImVec4(left, ImGui::GetItemRectMin().y - spacing, right, ImGui::GetItemRectMax().y + spacing);
        }
        if (!hasParameter(studio.state(), table[k])) continue;
        if (!open_[group]) {
            places_[k] = header;
            continue;
        }
        ImGui::PushID(static_cast<int>(k));
        const float top = ImGui::GetCursorScreenPos().y;
        changed = row(gui, studio, table[k], fields[k], cloth) || changed;
        places_[k] = ImVec4(left, top - spacing, right, ImGui::GetItemRectMax().y + spacing);
        if (scrollToLooked_ > 0 && table[k].name == looked_) {
            ImGui::SetScrollHereY(0.5f);
            --scrollToLooked_;
        }
        ImGui::PopID();
    }
    return changed;
}

ImVec4 LabPanel::rowPlace(std::string_view parameter) const {
    const Parameter* found = findParameter(parameter);
    ImVec4 place = found != nullptr ? places_[static_cast<size_t>(found - parameters().data())] : labHeader_;
    if (place.y == labHeader_.y) return place;
    place.y = std::clamp(place.y, inView_.x, inView_.y);
    place.w = std::clamp(place.w, inView_.x, inView_.y);
    return place;
}

// The slider; the value it was moved to, or for a parameter that restarts the scene the value
// where the hand let it go.
std::optional<std::string> LabPanel::slider(const Parameter& parameter, double value, Field& field) {
    std::optional<std::string> wanted;
    auto position = field.dragged.value_or(static_cast<float>(sliderPosition(parameter, value)));
    const double showing = field.dragged ? sliderValue(parameter, *field.dragged) : value;
    ImGui::SetNextItemWidth(sliderWidth);
    // The text over the slider is its format: it holds no conversion.
    if (ImGui::SliderFloat("##slider", &position, 0.0f, 1.0f, sliderText(parameter, showing).c_str(),
                           ImGuiSliderFlags_NoRoundToFormat | ImGuiSliderFlags_NoInput)) {
        if (parameter.restarts) {
            field.dragged = position;
        } else {
            wanted = formatValue(parameter, sliderValue(parameter, position));
        }
    }
    if (field.dragged && ImGui::IsItemDeactivated()) {
        wanted = formatValue(parameter, sliderValue(parameter, *field.dragged));
        field.dragged.reset();
    }
    return wanted;
}

// The field to type a value into: it shows the value unless it is being edited; what was typed
// once Enter is pressed.
std::optional<std::string> LabPanel::typedField(const Parameter& parameter, double value, Field& field) {
    if (!field.editing) {
        const std::string text = formatValue(parameter, value);
        text.copy(field.text.data(), field.text.size() - 1);
        field.text[std::min(text.size(), field.text.size() - 1)] = '\0';
    }
    ImGui::SetNextItemWidth(fieldWidth);
    const bool entered = ImGui::InputText("##typed", field.text.data(), field.text.size(), fieldFlags);
    field.editing = ImGui::IsItemActive() && !entered;
    if (!entered) return std::nullopt;
    return std::string(field.text.data());
}

// One parameter's row. A value typed and entered wins over the slider's in the same frame, and
// either over the scene button's.
bool LabPanel::row(Gui& gui, Studio& studio, const Parameter& parameter, Field& field, std::size_t cloth) {
    const double value = valueOf(clothOf(studio, cloth), parameter);
    nameLabel(parameter);
    ImGui::SameLine(nameColumn());
    std::optional<std::string> wanted;
    if (parameter.isMethod) {
        wanted = methodList(gui, parameter, value);
    } else {
        wanted = slider(parameter, value, field);
        ImGui::SameLine();
        if (std::optional<std::string> typed = typedField(parameter, value, field)) wanted = std::move(typed);
    }
    ImGui::SameLine();
    bool changed = sceneValueButton(studio, parameter, value, cloth);
    if (wanted) {
        studio.set(settingNameOf(parameter.name, cloth), *wanted);
        changed = true;
    }
    return changed;
}

}  // namespace clothsim
