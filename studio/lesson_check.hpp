#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "studio/lesson.hpp"
#include "studio/replay.hpp"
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

// The settings of an action, then its keys, as one script.
Script actionScript(const LessonAction& action);

// The scene that checkLesson opens before a lesson's first step.
const Scene& lessonStartScene();

// What brings a session to where checkLesson is after the first `steps` steps of `lesson`: the
// scene that the last of them to open one opens afresh (lessonStartScene() when none does), then
// the settings and keys of every step from that one on, in order.
struct LessonStory {
    const Scene* scene = nullptr;
    Script script;
};
LessonStory lessonStory(const Lesson& lesson, std::size_t steps);

// One number of a lesson beside what the run gives.
struct CheckedNumber {
    std::size_t step = 0;  // its step's place, from 0
    LessonNumber number;
    double computed = 0.0;
    bool holds = false;  // within the tolerance
};

// Every step's action done in `studio`, from lessonStartScene() opened afresh, one after the
// other, and each stated number checked against the session right after its step's action: what `clothsim
// --lesson` prints. The session analyses in the background from then on, and only a number of the analysis
// waits for it: the figures are those of an analysis after every action, to the last bit.
std::vector<CheckedNumber> checkLesson(const Lesson& lesson, Studio& studio);

// Where a learner is in a lesson, for the front ends' lesson panels: which lesson and step, the
// answer chosen to the step's question, and the cloth that the step is about. The panels lay it
// out; the cloth is brought to the step, and "Do it" done, through the session.
//
// A step is its whole story: bring() brings the session to where checkLesson is before the step
// on show, and "Do it" to where it is after it, to the last bit, whatever the learner did before.
// Both are replays (the steps before done again from the last that opens a scene) that the front
// end presses in slices with advance(), showing replay()'s progress, and that stop() ends where
// they are; a replay pauses the play, and the front end holds the keys, the mouse and the lab
// while it runs. Where the session already is (the step before was just done, or the step's action
// opens a scene and nothing comes before it), nothing is done again; a key pressed during a replay
// (by a front end that let it through) leaves the session where no step is.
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
    // The last steps that the energy graph shows across its width while the step looks at them
    // ("Look: graph N"); 0, all it holds, otherwise.
    std::size_t graphSteps() const;

    void next();
    void back();

    // Whether `studio` is where checkLesson is before the step on show.
    bool ready(const Studio& studio) const;
    // Unless it is ready, starts bringing `studio` to the step on show (a replay under way stops).
    void bring(Studio& studio);
    // Starts the step's action, after the steps before it when the session is not ready for it
    // (a replay under way stops). A setting the scene cannot take ends it: then fault() says why,
    // until the learner moves to another step.
    void doIt(Studio& studio);
    const std::string& fault() const { return fault_; }
    // Presses up to `presses` more of the replay under way; false once none is under way.
    bool advance(std::int64_t presses);
    // Presses what is left of it at once.
    void finish();
    // Ends it where it is: what was pressed stays.
    void stop();
    // The replay under way, for its progress; null when none is.
    const Replay* replay() const { return replay_ ? &*replay_ : nullptr; }
    // Whether that replay brings the cloth to the step, rather than doing its action.
    bool bringing() const { return replay_ && replayReaches_ == step_; }

    // The learner picks answer `k` of the step's question: the right one and why are revealed.
    void answer(std::size_t k);
    // The answer picked to this step's question, if any.
    const std::optional<std::size_t>& answered() const { return answered_; }

private:
    // Where a session stands, as far as the cloth goes: what was pressed and set since its scene
    // started, and whether the hand moved it.
    struct Mark {
        const Scene* scene = nullptr;
        std::string script;
        std::int64_t steps = 0;
        bool handMoved = false;
        bool operator==(const Mark&) const = default;
    };
    static Mark markOf(const Studio& studio);

    void go(std::size_t step);
    void play(Studio& studio, LessonStory story, std::size_t reaches);

    std::optional<Lesson> lesson_;
    std::size_t step_ = 0;
    std::optional<std::size_t> answered_;
    std::string fault_;
    std::optional<Replay> replay_;
    std::size_t replayReaches_ = 0;   // the steps done once the replay under way ends
    std::int64_t replayPresses_ = 0;  // the session's presses then, unless another hand pressed
    // Where the session stood when it had done the first `reached_->first` steps of the lesson.
    std::optional<std::pair<std::size_t, Mark>> reached_;
};

// What a step points at, as a panel names it: "the energy graph", "the lab's row keyStep", ...
std::string lookName(const LessonLook& look);

}  // namespace clothsim
