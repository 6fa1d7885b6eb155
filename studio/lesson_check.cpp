/*
 * Measures a lesson's quantities in a Studio from a fixed table, runs a lesson's actions to check
 * the numbers it states, and keeps a learner's place in a lesson. checkLesson opens the start
 * scene, then for each step plays its action as a Replay and measures each stated number, draining
 * the background analysis first for analysed quantities. LessonSession holds the lesson, the step,
 * an optional Replay under way and a reached_ mark. bring and doIt start replays built by
 * lessonStory, advance presses them in slices, and a replay that ends whole, with no other
 * presses, records the mark that ready() compares against.
 */
#include "studio/lesson_check.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "analysis/stats.hpp"
#include "io/printable.hpp"
#include "session/parameters.hpp"
#include "studio/replay.hpp"
#include "studio/stability_line.hpp"

namespace clothsim {

namespace {

// What a solver quantity reads when there is nothing to measure: no last solve, or one that made
// no sweep.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

const Stepping& stepping(const Studio& studio) { return studio.state().stepping; }

double critical(const Studio& studio) { return criticalStepOf(studio.stability(), stepping(studio).method); }

// substeps is floored at 1 so that zero never divides: a step of 0.02 with 4 substeps gives 0.005.
double perSubstep(float step, const Studio& studio) {
    return static_cast<double>(step) / std::max(stepping(studio).substeps, 1);
}

// The height of the cloth's lowest particle, in metres.
double lowestHeight(const Studio& studio) {
    // Starting at infinity, a cloth with no particles reads infinity.
    double lowest = std::numeric_limits<double>::infinity();
    for (const auto& row : studio.state().cloth().particles) {
        for (const Particle& p : row) lowest = std::min(lowest, double{p.position.y});
    }
    return lowest;
}

// One instantiation per method, so that each table entry below can be a plain function pointer.
template <Method method>
double criticalOf(const Studio& studio) {
    return criticalStepOf(studio.stability(), method);
}

// The trailing true marks an analysed quantity, for which checkLesson waits for the background
// analysis before it measures. Captureless lambdas convert to the measure function pointer.
constexpr std::array<LessonQuantity, 26> quantities{{
    {"kinetic", "J", "kinetic energy", [](const Studio& s) { return s.stats().kinetic; }},
    {"gravity", "J", "gravitational energy, relative to y = 0",
     [](const Studio& s) { return s.stats().gravity; }},
    {"elastic", "J", "the springs' elastic energy", [](const Studio& s) { return s.stats().elastic; }},
    {"total", "J", "kinetic, gravitational and elastic energy",
     [](const Studio& s) { return s.stats().kinetic + s.stats().gravity + s.stats().elastic; }},
    {"strain", "", "the largest strain (L - L0) / L0", [](const Studio& s) { return s.stats().maxStrain; }},
    {"centreHeight", "m", "the height of the cloth's centre of mass",
     [](const Studio& s) { return s.stats().centreHeight; }},
    {"lowest", "m", "the height of the cloth's lowest particle", lowestHeight},
    {"nonfinite", "", "particles no longer at a finite place",
     [](const Studio& s) { return static_cast<double>(s.stats().nonfinite); }},
    {"growth", "", "the kinetic energy after the last step over that after the one before",
     [](const Studio& s) { return s.energyHistory().lastGrowth(); }},
    {"steps", "", "time steps taken since the scene started",
     [](const Studio& s) { return static_cast<double>(s.steps()); }},
    {"time", "s", "simulated time since the scene started", [](const Studio& s) { return s.time(); }},
    {"omega", "rad/s", "the fastest undamped angular frequency",
     [](const Studio& s) { return s.stability().omegaMax; }, true},
    {"damping", "1/s", "the strongest damping rate", [](const Studio& s) { return s.stability().dampingMax; },
     true},
    {"critical", "s", "the critical step of the method in use", critical, true},
    {"keyRatio", "", "the key step, per sub-step, over the critical step",
     [](const Studio& s) { return stepRatio(perSubstep(stepping(s).keyStep, s), critical(s)); }, true},
    {"moveRatio", "", "the move step, per sub-step, over the critical step",
     [](const Studio& s) { return stepRatio(perSubstep(stepping(s).moveStep, s), critical(s)); }, true},
    {"keyAmplification", "",
     "how many times a press of \"s\" can multiply the fastest motion, damped the most (1: not at all)",
     [](const Studio& s) { return pressAmplification(s.stability(), stepping(s), stepping(s).keyStep); },
     true},
    {"moveAmplification", "",
     "how many times a corner move can multiply the fastest motion, damped the most (1: not at all)",
     [](const Studio& s) { return pressAmplification(s.stability(), stepping(s), stepping(s).moveStep); },
     true},
    {"critical.symplectic-euler", "s", "symplectic Euler's critical step",
     criticalOf<Method::symplecticEuler>, true},
    {"critical.explicit-euler", "s", "explicit Euler's critical step", criticalOf<Method::explicitEuler>,
     true},
    {"critical.verlet", "s", "Verlet's critical step", criticalOf<Method::verlet>, true},
    {"critical.rk4", "s", "RK4's critical step", criticalOf<Method::rk4>, true},
    {"critical.implicit-euler", "s", "implicit Euler's critical step", criticalOf<Method::implicitEuler>,
     true},
    {"iterations", "", "conjugate-gradient iterations of implicit Euler's last step",
     [](const Studio& s) {
         return s.lastSolve() ? static_cast<double>(s.lastSolve()->solverIterations) : nan;
     }},
    {"residual", "m", "the largest residual of a spring's equation that XPBD's last sweep left",
     [](const Studio& s) {
         // The residual counts only when XPBD made at least one sweep; otherwise it reads nan.
         return s.lastSolve() && s.lastSolve()->sweeps > 0 ? double{s.lastSolve()->constraintResidual} : nan;
     }},
    {"sweepFactor", "", "what XPBD's last sweep made of the largest residual before it",
     [](const Studio& s) {
         return s.lastSolve() && s.lastSolve()->sweeps > 0 ? double{s.lastSolve()->convergenceFactor()} : nan;
     }},
}};

}  // namespace

std::span<const LessonQuantity> lessonQuantities() { return quantities; }

// Linear search by exact name; null for a name not in the table.
const LessonQuantity* findLessonQuantity(std::string_view name) {
    for (const LessonQuantity& q : quantities) {
        if (q.name == name) return &q;
    }
    return nullptr;
}

std::string lessonQuantityNames() {
    std::string names;
    for (const LessonQuantity& q : quantities) {
        if (!names.empty()) names += ", ";
        names += q.name;
    }
    return names;
}

// Settings come before keys, so every setting is in force before the first press.
Script actionScript(const LessonAction& action) {
    Script script(action.settings.begin(), action.settings.end());
    script.insert(script.end(), action.script.begin(), action.script.end());
    return script;
}

// The whole script is pressed at once. A fault is raised with the lesson's name and the action as
// written.
void doLessonAction(Studio& studio, const LessonAction& action, std::string_view lesson) {
    Replay replay(studio, actionScript(action), action.scene);
    replay.finish();
    if (!replay.fault().empty()) {
        throw LessonError(std::string(lesson) + ".md: \"Do: " + action.text + "\": " + replay.fault());
    }
}

const Scene& lessonStartScene() { return *findScene("tablecloth"); }

// Walks back from the last of the first `steps` steps to the latest one whose action opens a
// scene. With steps = 5 and only index 2 opening one, from stops at 3, drops to 2, and the story
// is that scene plus the scripts of steps 2 to 4. If none opens a scene, from reaches 0 and every
// step's script follows the start scene.
LessonStory lessonStory(const Lesson& lesson, std::size_t steps) {
    steps = std::min(steps, lesson.steps.size());
    std::size_t from = steps;
    while (from > 0 && !(lesson.steps[from - 1].action && lesson.steps[from - 1].action->scene)) --from;
    LessonStory story{&lessonStartScene(), {}};
    if (from > 0) {
        --from;
        story.scene = lesson.steps[from].action->scene;
    }
    // The step that opens the scene is included, so its own settings and keys follow the scene.
    for (std::size_t k = from; k < steps; ++k) {
        if (!lesson.steps[k].action) continue;
        const Script script = actionScript(*lesson.steps[k].action);
        story.script.insert(story.script.end(), script.begin(), script.end());
    }
    return story;
}

std::vector<CheckedNumber> checkLesson(const Lesson& lesson, Studio& studio) {
    std::vector<CheckedNumber> checked;
    // Background analysis is switched on once, before any action, so that analysed numbers are
    // those of an analysis after every action.
    studio.start(lessonStartScene());
    studio.analyseInBackground(true);
    for (std::size_t k = 0; k < lesson.steps.size(); ++k) {
        const LessonStep& step = lesson.steps[k];
        if (step.action) doLessonAction(studio, *step.action, lesson.name);
        for (const LessonNumber& number : step.numbers) {
            const LessonQuantity& quantity = *findLessonQuantity(number.quantity);
            if (quantity.analysed) {
                // advanceAnalysis is called until it reports it is done, then the result is
                // collected, so that measure sees the finished analysis.
                while (!studio.advanceAnalysis(std::numeric_limits<int>::max())) {
                }
                studio.collectAnalysis();
            }
            const double computed = quantity.measure(studio);
            // The tolerance is absolute: 2.90 ±0.05 against 2.93 holds, since 0.03 ≤ 0.05. A nan
            // computed never holds, because the comparison is false.
            checked.push_back({k, number, computed, std::fabs(computed - number.value) <= number.tolerance});
        }
    }
    return checked;
}

// False only when no built-in lesson has that name. A lesson that fails to read throws from
// builtInLesson.
bool LessonSession::open(std::string_view name, std::size_t step) {
    std::optional<Lesson> lesson = builtInLesson(name);
    if (!lesson) return false;
    openLesson(std::move(*lesson), step);
    return true;
}

// The step is clamped to the last one. reached_ is dropped because its mark belongs to the lesson
// before.
void LessonSession::openLesson(Lesson lesson, std::size_t step) {
    if (lesson.steps.empty()) {
        close();
        return;
    }
    lesson_ = std::move(lesson);
    reached_.reset();
    go(std::min(step, lesson_->steps.size() - 1));
}

std::string LessonSession::place() const {
    if (!lesson_) return {};
    // Counted from 1: step_ 1 of a 7-step lesson gives "step 2 of 7".
    return "step " + std::to_string(step_ + 1) + " of " + std::to_string(lesson_->steps.size());
}

const LessonLook* LessonSession::look() const {
    const LessonStep* s = step();
    return s != nullptr && s->look ? &*s->look : nullptr;
}

std::size_t LessonSession::graphSteps() const {
    const LessonLook* shown = look();
    return shown != nullptr && shown->target == LessonLook::Target::graph ? shown->steps : 0;
}

// go(0) drops any replay, answer and fault with the lesson.
void LessonSession::close() {
    lesson_.reset();
    reached_.reset();
    go(0);
}

// At either end, next and back do nothing.
void LessonSession::next() {
    if (lesson_ && step_ + 1 < lesson_->steps.size()) go(step_ + 1);
}

void LessonSession::back() {
    if (lesson_ && step_ > 0) go(step_ - 1);
}

// Two marks are equal only when the scene, the recorded script, the step count and the hand-moved
// flag all match. Any key, setting or drag since then breaks readiness.
LessonSession::Mark LessonSession::markOf(const Studio& studio) {
    return {studio.state().scene, studio.script(), studio.steps(), studio.handMoved()};
}

bool LessonSession::ready(const Studio& studio) const {
    const LessonStep* s = step();
    if (s == nullptr) return true;
    // Before a first step that opens a scene nothing has happened that its action needs.
    if (step_ == 0 && s->action && s->action->scene != nullptr) return true;
    // The mark must have been recorded for this very step and must still match the studio now.
    return reached_ && reached_->first == step_ && reached_->second == markOf(studio);
}

void LessonSession::bring(Studio& studio) {
    stop();
    fault_.clear();
    // stop() comes first, so a replay under way is settled before readiness is judged.
    if (lesson_ && !ready(studio)) play(studio, lessonStory(*lesson_, step_), step_);
}

void LessonSession::doIt(Studio& studio) {
    const LessonStep* s = step();
    if (s == nullptr || !s->action) return;
    // Readiness is judged before stop(), on the studio as the learner left it.
    const bool fromHere = ready(studio);
    stop();
    fault_.clear();
    if (!fromHere) {
        // When not ready, the story replays every step up to and including this one, reaching
        // step_ + 1 as well.
        play(studio, lessonStory(*lesson_, step_ + 1), step_ + 1);
        return;
    }
    // When ready, only this action is pressed, from its own scene if it opens one.
    play(studio, {s->action->scene, actionScript(*s->action)}, step_ + 1);
}

// replayPresses_ is the count expected at the end. From a fresh scene it is the script's presses
// alone; otherwise it adds them to the current count, so 40 presses plus a 20-press script gives
// 60.
void LessonSession::play(Studio& studio, LessonStory story, std::size_t reaches) {
    reached_.reset();
    replayReaches_ = reaches;
    // Play would step between the replay's presses.
    studio.setPlaying(false);
    // The presses the session holds once the replay is done, if nothing else pressed a key meanwhile.
    replayPresses_ = (story.scene != nullptr ? 0 : studio.presses()) + pressCount(story.script);
    replay_.emplace(studio, std::move(story.script), story.scene);
    // advance(0) presses nothing itself. It settles the replay at once should it already be over.
    advance(0);
}

// Returns true while presses remain. At the end, a fault is kept with the lesson's name, or, when
// every press landed and no other press came in, the mark is recorded. A replay stopped early
// records nothing, so ready() stays false.
bool LessonSession::advance(std::int64_t presses) {
    if (!replay_) return false;
    if (replay_->advance(presses)) return true;
    if (!replay_->fault().empty()) {
        fault_ = lesson_->name + ".md: " + replay_->fault();
    } else if (replay_->pressed() == replay_->total() && replay_->studio().presses() == replayPresses_) {
        reached_.emplace(replayReaches_, markOf(replay_->studio()));
    }
    replay_.reset();
    return false;
}

// The largest count presses everything that is left in one call.
void LessonSession::finish() { advance(std::numeric_limits<std::int64_t>::max()); }

void LessonSession::stop() {
    if (!replay_) return;
    replay_->stop();
    advance(0);
}

// An answer out of range, or one given to a step without a question, is ignored.
void LessonSession::answer(std::size_t k) {
    const LessonStep* s = step();
    if (s != nullptr && s->question && k < s->question->answers.size()) answered_ = k;
}

// The replay is dropped without stop(), so what it pressed stays. reached_ is kept, so moving to
// the next step right after doing this one finds the session ready.
void LessonSession::go(std::size_t step) {
    replay_.reset();
    step_ = step;
    answered_.reset();
    fault_.clear();
}

std::string lookName(const LessonLook& look) {
    switch (look.target) {
        case LessonLook::Target::cloth: return "the cloth";
        case LessonLook::Target::graph: return "the energy graph";
        // Hidden ("P"), the planes have the stability lines, always on show, framed in their stead.
        case LessonLook::Target::plane: return "the planes of stability (P shows them)";
        case LessonLook::Target::stability: return "the stability lines";
        // Only the lab target names its parameter.
        case LessonLook::Target::lab: return "the lab's row " + look.parameter;
    }
    return {};
}

}  // namespace clothsim
