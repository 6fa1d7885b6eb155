#include "lesson_panel.hpp"

#include <algorithm>
#include <string>
#include <tuple>

namespace clothsim {

namespace {

constexpr float choiceWidth = 24.0f;  // of the buttons that pick a lesson or an answer

// Text wrapped at the panel's edge, in `colour`.
void wrapped(const std::string& text, CellColour colour = ink) {
    ImGui::PushStyleColor(ImGuiCol_Text, imColour(colour));
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopStyleColor();
}

// A button as wide as a choice, then `text` wrapped beside it; true when the button was pressed.
bool choice(const std::string& label, const std::string& text) {
    const bool pressed = ImGui::Button(label.c_str(), ImVec2(choiceWidth, 0.0f));
    ImGui::SameLine();
    wrapped(text);
    return pressed;
}

// A square the size of a choice's button, filled with `colour`.
void mark(CellColour colour) {
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    const ImVec2 size(choiceWidth, ImGui::GetFrameHeight());
    ImGui::Dummy(size);
    ImGui::GetWindowDrawList()->AddRectFilled(corner, ImVec2(corner.x + size.x, corner.y + size.y),
                                              ImGui::ColorConvertFloat4ToU32(imColour(colour)));
}

}  // namespace

LessonPanel::LessonPanel() : titles_(lessonTitles()) {}

bool LessonPanel::draw(Gui& gui, Studio& studio, ImVec2 topLeft, float height) {
    const auto where = [this] {
        return std::tuple(session_.lesson(), session_.stepIndex(), session_.answered());
    };
    const auto before = where();
    gui.beginPanel("lessons", topLeft, ImVec2(0.0f, 0.0f), width, Gui::Layer::beside, height);
    const float footHeight = ImGui::GetFrameHeightWithSpacing();
    const float body = std::max(height - 2.0f * Gui::margin - footHeight, ImGui::GetFrameHeight());
    bool changed = false;
    ImGui::BeginChild("lesson", ImVec2(0.0f, body));
    ImGui::PushTextWrapPos(0.0f);
    if (session_.lesson() == nullptr) {
        list();
    } else {
        changed = step(studio);
    }
    ImGui::PopTextWrapPos();
    ImGui::EndChild();
    foot();
    gui.endPanel();
    return changed || where() != before;
}

void LessonPanel::list() {
    shown_ = nullptr;
    wrapped("Lessons: pick one to begin", dimInk);
    for (std::size_t k = 0; k < titles_.size(); ++k) {
        ImGui::PushID(static_cast<int>(k));
        if (choice(std::to_string(k + 1), titles_[k].title)) session_.open(titles_[k].name);
        ImGui::PopID();
    }
}

bool LessonPanel::step(Studio& studio) {
    const LessonStep& step = *session_.step();
    if (shown_ != &step) ImGui::SetScrollY(0.0f);
    shown_ = &step;
    wrapped(session_.lesson()->title, dimInk);
    wrapped(session_.place() + ": " + step.title);
    ImGui::Separator();
    wrapped(step.text);
    bool changed = false;
    if (step.action) {
        ImGui::Spacing();
        wrapped("Do: " + step.action->text);
        if (ImGui::Button("Do it")) {
            session_.doIt(studio);
            changed = true;
        }
        if (!session_.fault().empty()) wrapped(session_.fault(), warningInk);
    }
    if (const LessonLook* look = session_.look()) {
        ImGui::Spacing();
        wrapped("Look: " + lookName(*look), lookColour);
    }
    if (step.question) question(*step.question);
    // Room under the last line, so that it shows whole once the text is scrolled to its end.
    ImGui::Spacing();
    return changed;
}

void LessonPanel::question(const LessonQuestion& question) {
    ImGui::Spacing();
    wrapped("Question: " + question.text);
    const std::optional<std::size_t>& answered = session_.answered();
    for (std::size_t k = 0; k < question.answers.size(); ++k) {
        const LessonAnswer& answer = question.answers[k];
        ImGui::PushID(static_cast<int>(k));
        const std::string letter(1, static_cast<char>('A' + k));
        if (!answered) {
            if (choice(letter, answer.text)) session_.answer(k);
        } else {
            // The right answer marked, the one chosen named; every answer's why under it.
            const bool chosen = *answered == k;
            if (answer.right) {
                mark(rightColour);
            } else if (chosen) {
                mark(warningInk);
            } else {
                ImGui::Dummy(ImVec2(choiceWidth, ImGui::GetFrameHeight()));
            }
            ImGui::SameLine();
            ImGui::BeginGroup();
            wrapped(answer.text + (chosen ? " (your answer)" : ""), answer.right ? rightColour : ink);
            if (!answer.why.empty()) wrapped(answer.why, dimInk);
            ImGui::EndGroup();
        }
        ImGui::PopID();
    }
}

void LessonPanel::foot() {
    if (session_.lesson() == nullptr) {
        ImGui::AlignTextToFramePadding();
        wrapped("l hides the lessons", dimInk);
        return;
    }
    const bool first = session_.stepIndex() == 0;
    const bool last = session_.stepIndex() + 1 == session_.lesson()->steps.size();
    ImGui::BeginDisabled(first);
    if (ImGui::Button("Back")) session_.back();
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(last);
    if (ImGui::Button("Next")) session_.next();
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button("All lessons")) session_.close();
}

}  // namespace clothsim
