#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "picture/cells.hpp"
#include "studio/lesson.hpp"
#include "studio/lesson_check.hpp"

namespace clothsim {

// The frame or glow around what a lesson's step points at, and the mark of a question's right answer.
constexpr CellColour lookColour{1.0f, 0.72f, 0.12f};
constexpr CellColour rightColour{0.25f, 0.85f, 0.45f};

// A lesson to pick from the list: its button's label ("1", "2", ...), its name and its title.
struct LessonListItem {
    std::string label;
    std::string name;
    std::string title;
};

// An answer to a step's question as the panel shows it: before one is chosen, its label ("A",
// "B", ...) and its text only; once one is chosen, which one is right, every answer's why, and
// " (your answer)" after the chosen one's text.
struct AnswerView {
    std::string label;
    std::string text;
    std::string why;
    bool right = false;
    bool chosen = false;
};

// What the lessons' panel shows, in the words every front end shows it: the studio's window lays
// it out with ImGui, the web page in HTML. With no lesson open, the heading, the lessons to pick
// from and the hint at the foot; with one open, the lesson's title as the heading, where the
// learner is and the step's title, its text (paragraphs parted by a blank line), its action with
// the caption of the button that does it and why it could not be done, what it points at, its
// question and answers, and the foot's buttons.
struct LessonView {
    std::string heading;
    // With no lesson open.
    std::vector<LessonListItem> lessons;
    std::string hint;
    // With one open: its name and the step on show counted from 1, as a link names them.
    std::string lesson;
    int step = 0;
    std::string place;  // "step 2 of 7: The second move"
    std::string text;
    std::vector<LessonFigure> figures;  // shown under the text, each its image and caption
    std::string action;                 // "Do: tablecloth --keys h"; empty for a step that does nothing
    std::string doIt;   // the caption of the button that does the action; empty with no action
    std::string fault;  // why the action could not be done; empty when it could
    // While the cloth is brought to the step, or the action done: how far that has come, and the
    // caption of the button that stops it; both empty otherwise.
    std::string progress;
    std::string stop;
    std::string look;  // "Look: the energy graph"; empty for a step that points at nothing
    // What the step points at, for the front end to highlight: "cloth", "graph", "plane" (the
    // planes while they are shown, else the stability lines, which stand for them), "stability"
    // or "lab" and the parameter of its row.
    std::string lookTarget;
    std::string lookParameter;
    std::string question;  // "Question: ..."; empty for a step that asks nothing
    std::vector<AnswerView> answers;
    bool answered = false;
    // The foot's buttons and whether each leads anywhere.
    std::string back;
    std::string next;
    std::string all;
    bool canGoBack = false;
    bool canGoOn = false;
};

// The panel as `session` has it, with `titles` (lessonTitles()) for the list.
LessonView lessonView(const LessonSession& session, std::span<const LessonTitle> titles);

// What lookTarget names for a target.
std::string_view lookTargetName(LessonLook::Target target);

}  // namespace clothsim
