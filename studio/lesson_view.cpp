/*
 * Turns a lesson session into the panel's words for every front end. With no lesson open, the
 * panel holds a numbered list of the titles. With one open, it holds the step's place, text and
 * figures, its action and fault, the replay's progress, its look, its question and the foot's
 * buttons. Each part is filled only while the session has it, so an empty string or false leaves
 * it out.
 */
#include "studio/lesson_view.hpp"

namespace clothsim {

std::string_view lookTargetName(LessonLook::Target target) {
    switch (target) {
        case LessonLook::Target::cloth: return "cloth";
        case LessonLook::Target::graph: return "graph";
        // The front ends frame the planes while they are shown and the stability lines, always on
        // show, while they are hidden ("P"), as lookName says.
        case LessonLook::Target::plane: return "plane";
        case LessonLook::Target::stability: return "stability";
        case LessonLook::Target::lab: return "lab";
    }
    // Reached only for a value that no case names; the name is then empty.
    return {};
}

LessonView lessonView(const LessonSession& session, std::span<const LessonTitle> titles) {
    LessonView view;
    const Lesson* lesson = session.lesson();
    if (lesson == nullptr) {
        view.heading = "Lessons: pick one to begin";
        // Labels count from 1 and titles from 0, so the third title gets the label "3".
        for (std::size_t k = 0; k < titles.size(); ++k)
            view.lessons.push_back({std::to_string(k + 1), titles[k].name, titles[k].title});
        view.hint = "l hides the lessons";
        return view;
    }
    // With a lesson open, the session is taken to have a step on show, and the step is
    // dereferenced unchecked.
    const LessonStep& step = *session.step();
    view.heading = lesson->title;
    view.lesson = lesson->name;
    // stepIndex counts from 0, so the first step shows as 1.
    view.step = static_cast<int>(session.stepIndex()) + 1;
    view.place = session.place() + ": " + step.title;
    view.text = step.text;
    view.figures = step.figures;
    if (step.action) {
        view.action = "Do: " + step.action->text;
        view.doIt = "Do it";
        // A fault is shown only beside an action, the only thing that can have failed.
        view.fault = session.fault();
    }
    if (const Replay* replay = session.replay()) {
        // For example, "Doing it: 3 of 12 presses".
        view.progress = std::string(session.bringing() ? "Bringing the cloth to this step" : "Doing it") +
                        ": " + std::to_string(replay->pressed()) + " of " + std::to_string(replay->total()) +
                        " presses";
        view.stop = "Stop";
    }
    if (const LessonLook* look = session.look()) {
        view.look = "Look: " + lookName(*look);
        view.lookTarget = lookTargetName(look->target);
        // Only a lab row has a parameter; for every other target lookParameter stays empty.
        if (look->target == LessonLook::Target::lab) view.lookParameter = look->parameter;
    }
    if (step.question) {
        view.question = "Question: " + step.question->text;
        const std::optional<std::size_t>& answered = session.answered();
        view.answered = answered.has_value();
        for (std::size_t k = 0; k < step.question->answers.size(); ++k) {
            const LessonAnswer& answer = step.question->answers[k];
            // Answers 0, 1 and 2 get the labels A, B and C. Why and right stay empty and false
            // until one is chosen, so nothing gives the right answer away.
            AnswerView shown{std::string(1, static_cast<char>('A' + k)), answer.text, "", false, false};
            if (answered) {
                shown.chosen = *answered == k;
                shown.right = answer.right;
                shown.why = answer.why;
                if (shown.chosen) shown.text += " (your answer)";
            }
            view.answers.push_back(std::move(shown));
        }
    }
    view.back = "Back";
    view.next = "Next";
    view.all = "All lessons";
    view.canGoBack = session.stepIndex() > 0;
    // With 7 steps, index 6 gives 7 < 7, which is false, so the last step leads on to nothing.
    view.canGoOn = session.stepIndex() + 1 < lesson->steps.size();
    return view;
}

}  // namespace clothsim
