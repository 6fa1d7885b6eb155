#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "studio/lesson.hpp"
#include "studio/studio.hpp"

namespace clothsim {

// A quantity a lesson may state a number of, as the session measures it.
struct LessonQuantity {
    std::string_view name;
    std::string_view unit;
    std::string_view description;
    double (*measure)(const Studio& studio);
    bool analysed = false;  // measured from the stability analysis
};

// Every quantity, in the order help texts list them.
std::span<const LessonQuantity> lessonQuantities();
const LessonQuantity* findLessonQuantity(std::string_view name);
// "kinetic, gravity, ...", for messages.
std::string lessonQuantityNames();

// Does a step's action in the session, as the keys and the lab would: the scene opened afresh
// (as its key does), the settings made and the script pressed, all of it recorded. Throws
// LessonError when the scene on show cannot take a setting (an action that opens no scene).
void doLessonAction(Studio& studio, const LessonAction& action, std::string_view lesson);

// One number of a lesson beside what the run gives.
struct CheckedNumber {
    std::size_t step = 0;  // its step's place, from 0
    LessonNumber number;
    double computed = 0.0;
    bool holds = false;  // within the tolerance
};

// Every step's action done in `studio`, one after the other, and each stated number checked
// against the session right after its step's action: what `clothsim --lesson` prints. The session
// analyses in the background from then on, and only a number of the analysis waits for it: the
// figures are those of an analysis after every action, to the last bit.
std::vector<CheckedNumber> checkLesson(const Lesson& lesson, Studio& studio);

// Where a learner is in a lesson, for the front ends' lesson panels: which lesson and step, and the
// answer chosen to the step's question. The panels lay it out; "Do it" goes through the session.
class LessonSession {
public:
    // Opens a built-in lesson at step `step` (from 0, kept within the lesson). False when there is
    // no lesson of that name.
    bool open(std::string_view name, std::size_t step = 0);
    // Opens `lesson` (read from a file, say) the same way; one without steps leaves none open.
    void openLesson(Lesson lesson, std::size_t step = 0);
    void close();

    const Lesson* lesson() const { return lesson_ ? &*lesson_ : nullptr; }
    std::size_t stepIndex() const { return step_; }
    const LessonStep* step() const { return lesson_ ? &lesson_->steps[step_] : nullptr; }
    // "step 2 of 7"; empty with no lesson open.
    std::string place() const;
    // What the step points at, for the front end to highlight; none with no lesson open or when
    // the step points at nothing.
    const LessonLook* look() const;

    void next();
    void back();
    // The step's action, done in the session as doLessonAction does it. False when the scene on
    // show could not take a setting of it (an action that opens no scene, done out of its order):
    // then fault() says why, until the learner moves to another step.
    bool doIt(Studio& studio);
    const std::string& fault() const { return fault_; }
    // The learner picks answer `k` of the step's question: the right one and why are revealed.
    void answer(std::size_t k);
    // The answer picked to this step's question, if any.
    const std::optional<std::size_t>& answered() const { return answered_; }

private:
    void go(std::size_t step);

    std::optional<Lesson> lesson_;
    std::size_t step_ = 0;
    std::optional<std::size_t> answered_;
    std::string fault_;
};

// What a step points at, as a panel names it: "the energy graph", "the lab's row keyStep", ...
std::string lookName(const LessonLook& look);

}  // namespace clothsim
