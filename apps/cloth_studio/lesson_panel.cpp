#include "lesson_panel.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "studio/text_wrap.hpp"

namespace clothsim {

namespace {

constexpr float choiceWidth = 24.0f;  // of the buttons that pick a lesson or an answer

// Text wrapped at the panel's edge, in `colour`, never inside a number, a unit or a short formula.
void wrapped(const std::string& text, CellColour colour = ink) {
    const auto width = [](std::string_view piece) {
        return ImGui::CalcTextSize(piece.data(), piece.data() + piece.size()).x;
    };
    std::string lines;
    for (const std::string& line : wrapText(text, ImGui::GetContentRegionAvail().x, width))
        lines.append(line).append("\n");
    if (!lines.empty()) lines.pop_back();
    ImGui::PushStyleColor(ImGuiCol_Text, imColour(colour));
    ImGui::PushTextWrapPos(-1.0f);  // the lines as broken above, ImGui's own breaks off
    ImGui::TextUnformatted(lines.c_str());
    ImGui::PopTextWrapPos();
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
    const LessonView view = lessonView(session_, titles_);
    gui.beginPanel("lessons", topLeft, ImVec2(0.0f, 0.0f), width, Gui::Layer::beside, height);
    const float footHeight = ImGui::GetFrameHeightWithSpacing();
    const float body = std::max(height - 2.0f * Gui::margin - footHeight, ImGui::GetFrameHeight());
    bool changed = false;
    ImGui::BeginChild("lesson", ImVec2(0.0f, body));
    ImGui::PushTextWrapPos(0.0f);
    // The view drawn whole as it was when the frame began: a lesson picked from the list shows from
    // the next frame on, its foot too.
    if (view.lesson.empty()) {
        list(view, studio);
    } else {
        changed = step(view, studio);
    }
    ImGui::PopTextWrapPos();
    ImGui::EndChild();
    foot(view, studio);
    gui.endPanel();
    return changed || where() != before;
}

void LessonPanel::list(const LessonView& view, Studio& studio) {
    shown_ = nullptr;
    wrapped(view.heading, dimInk);
    for (std::size_t k = 0; k < view.lessons.size(); ++k) {
        const LessonListItem& item = view.lessons[k];
        ImGui::PushID(static_cast<int>(k));
        if (choice(item.label, item.title)) {
            session_.open(item.name);
            session_.bring(studio);
        }
        ImGui::PopID();
    }
}

bool LessonPanel::step(const LessonView& view, Studio& studio) {
    const LessonStep* step = session_.step();
    if (shown_ != step) ImGui::SetScrollY(0.0f);
    shown_ = step;
    wrapped(view.heading, dimInk);
    wrapped(view.place);
    ImGui::Separator();
    wrapped(view.text);
    figures(view);
    bool changed = false;
    if (!view.action.empty()) {
        ImGui::Spacing();
        wrapped(view.action);
        if (ImGui::Button(view.doIt.c_str())) {
            session_.doIt(studio);
            changed = true;
        }
        if (!view.fault.empty()) wrapped(view.fault, warningInk);
    }
    if (!view.progress.empty()) {
        wrapped(view.progress, dimInk);
        if (ImGui::Button(view.stop.c_str())) session_.stop();
    }
    if (!view.look.empty()) {
        ImGui::Spacing();
        wrapped(view.look, lookColour);
    }
    if (!view.question.empty()) question(view);
    // Room under the last line, so that it shows whole once the text is scrolled to its end.
    ImGui::Spacing();
    return changed;
}

// Each figure as wide as the panel, its caption under it.
void LessonPanel::figures(const LessonView& view) {
    for (const LessonFigure& figure : view.figures) {
        const Texture* texture = figures_.texture(figure.image);
        if (texture == nullptr) continue;
        ImGui::Spacing();
        const float width = ImGui::GetContentRegionAvail().x;
        const float height =
            width * static_cast<float>(texture->height()) / static_cast<float>(texture->width());
        // The OpenGL back end takes a texture's name as its id, the pointer's bits.
        ImGui::Image(std::bit_cast<ImTextureID>(static_cast<std::uintptr_t>(texture->name())),
                     ImVec2(width, height));
        wrapped(figure.caption, dimInk);
    }
}

void LessonPanel::question(const LessonView& view) {
    ImGui::Spacing();
    wrapped(view.question);
    for (std::size_t k = 0; k < view.answers.size(); ++k) {
        const AnswerView& answer = view.answers[k];
        ImGui::PushID(static_cast<int>(k));
        if (!view.answered) {
            if (choice(answer.label, answer.text)) session_.answer(k);
        } else {
            // The right answer marked, the one chosen named; every answer's why under it.
            if (answer.right) {
                mark(rightColour);
            } else if (answer.chosen) {
                mark(warningInk);
            } else {
                ImGui::Dummy(ImVec2(choiceWidth, ImGui::GetFrameHeight()));
            }
            ImGui::SameLine();
            ImGui::BeginGroup();
            wrapped(answer.text, answer.right ? rightColour : ink);
            if (!answer.why.empty()) wrapped(answer.why, dimInk);
            ImGui::EndGroup();
        }
        ImGui::PopID();
    }
}

void LessonPanel::foot(const LessonView& view, Studio& studio) {
    if (view.lesson.empty()) {
        ImGui::AlignTextToFramePadding();
        wrapped(view.hint, dimInk);
        return;
    }
    ImGui::BeginDisabled(!view.canGoBack);
    if (ImGui::Button(view.back.c_str())) {
        session_.back();
        session_.bring(studio);
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(!view.canGoOn);
    if (ImGui::Button(view.next.c_str())) {
        session_.next();
        session_.bring(studio);
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button(view.all.c_str())) session_.close();
}

}  // namespace clothsim
