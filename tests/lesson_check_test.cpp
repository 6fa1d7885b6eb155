// A lesson's actions done through the studio's session and its numbers checked against the run;
// where a learner is in a lesson.
#include "studio/lesson_check.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core_test_helpers.hpp"
#include "studio/energy_plot.hpp"

namespace clothsim {
namespace {

double measured(const char* quantity, const Studio& studio) {
    return findLessonQuantity(quantity)->measure(studio);
}

// The quantities are the session's own numbers; the growth is the ratio of the last two kinetic
// energies.
TEST(LessonQuantities, AreTheSessionsNumbers) {
    Studio studio(*findScene("tablecloth"));
    for (int k = 0; k < 3; ++k) studio.key('h');
    EXPECT_EQ(measured("kinetic", studio), studio.stats().kinetic);
    EXPECT_EQ(measured("strain", studio), studio.stats().maxStrain);
    EXPECT_EQ(measured("steps", studio), 3.0);
    EXPECT_EQ(measured("critical", studio), criticalStepOf(studio.stability(), Method::symplecticEuler));
    EXPECT_EQ(measured("critical.rk4", studio), criticalStepOf(studio.stability(), Method::rk4));
    EXPECT_DOUBLE_EQ(measured("moveRatio", studio), double{0.1f} / measured("critical", studio));
    const EnergyHistory& h = studio.energyHistory();
    EXPECT_DOUBLE_EQ(measured("growth", studio), h[3].kinetic / h[2].kinetic);  // from rest: no offset
    EXPECT_TRUE(std::isnan(measured("iterations", studio)));                    // no implicit step yet
    ASSERT_TRUE(studio.set("method", "implicit-euler"));
    studio.key('s');
    EXPECT_EQ(measured("iterations", studio), studio.lastSolve()->solverIterations);
}

// The heights are the cloth's: flat at the start, all at the scene's height; the centre of mass,
// weighted by the particles' masses, is where the gravitational energy says, and the lowest
// particle lies below it once the flag hangs.
TEST(LessonQuantities, GiveTheHeightsOfTheCentreOfMassAndOfTheLowestParticle) {
    Studio studio(*findScene("flag"));
    EXPECT_DOUBLE_EQ(measured("centreHeight", studio), findScene("flag")->height);
    EXPECT_DOUBLE_EQ(measured("lowest", studio), findScene("flag")->height);
    for (int k = 0; k < 30; ++k) studio.key('s');
    double mass = 0.0;
    for (const auto& row : studio.state().cloth().particles) {
        for (const Particle& p : row) mass += p.mass;
    }
    const double g = studio.state().cloth().forces.gravity;
    EXPECT_NEAR(measured("centreHeight", studio), studio.stats().gravity / (mass * g), 1e-9);
    EXPECT_LT(measured("lowest", studio), measured("centreHeight", studio) - 0.1);
}

// A press's amplification is the fastest motion's by each sub-step, taken as many times: undamped,
// explicit Euler's step of h multiplies a motion of omega by sqrt(1 + omega^2 h^2).
TEST(LessonQuantities, AmplifyAPressBySubStep) {
    Studio studio(*findScene("tablecloth"));
    for (const char* setting : {"axisDamping", "diagonalDamping"}) ASSERT_TRUE(studio.set(setting, "0"));
    ASSERT_TRUE(studio.set("method", "explicit-euler"));
    for (const int substeps : {1, 2, 5}) {
        ASSERT_TRUE(studio.set("substeps", std::to_string(substeps)));
        const double omega = measured("omega", studio);
        for (const auto& [quantity, step] :
             {std::pair{"keyAmplification", double{0.01f}}, std::pair{"moveAmplification", double{0.1f}}}) {
            const double h = step / substeps;
            EXPECT_NEAR(measured(quantity, studio), std::pow(1.0 + omega * omega * h * h, 0.5 * substeps),
                        1e-9)
                << quantity << ", " << substeps << " sub-steps";
        }
    }
    // A step within the limit grows nothing: 1, not the factor by which the motion shrinks.
    ASSERT_TRUE(studio.set("method", "symplectic-euler"));
    EXPECT_EQ(measured("keyAmplification", studio), 1.0);
}

constexpr const char* lessonText = R"(# Checked

## Open
Do: `tablecloth --set substeps=8`

## Press
Three presses: {steps 3 ±0} steps, {kinetic 1e9 ±1} J.
Do: --keys 3h

## Set
Do: --set keyStep=0.02
)";

// The actions go through the session as keys and the lab would, so the recording holds them; each
// number is checked right after its step's action.
TEST(LessonCheck, DoesTheActionsThroughTheSessionAndChecksEachNumber) {
    Studio studio(*findScene("flag"));
    const std::vector<CheckedNumber> checked = checkLesson(parseLesson("checked", lessonText), studio);
    ASSERT_EQ(checked.size(), 2U);
    EXPECT_EQ(checked[0].step, 1U);
    EXPECT_EQ(checked[0].computed, 3.0);
    EXPECT_TRUE(checked[0].holds);
    EXPECT_FALSE(checked[1].holds);
    EXPECT_EQ(studio.state().scene, findScene("tablecloth"));
    EXPECT_EQ(studio.script(), "[substeps=8]3h[keyStep=0.02]");
}

// An action that opens no scene is checked against the one on show when it is done.
TEST(LessonCheck, RefusesASettingTheSceneOnShowLacks) {
    Studio studio(*findScene("tablecloth"));
    const Lesson lesson = parseLesson("wind", "# Wind\n## Blow\nDo: --set windStrength=5\n");
    try {
        checkLesson(lesson, studio);
        FAIL() << "a tablecloth took a wind strength";
    } catch (const LessonError& e) {
        EXPECT_NE(std::string(e.what()).find("tablecloth has no windStrength"), std::string::npos)
            << e.what();
    }
}

// A learner goes back and forth within the lesson; an answer is remembered for its step only.
TEST(LessonSession, WalksThroughALessonAndRemembersTheAnswer) {
    LessonSession session;
    EXPECT_FALSE(session.open("no-such-lesson"));
    EXPECT_EQ(session.step(), nullptr);
    const LessonSource& first = builtInLessons().front();
    const Lesson lesson = parseLesson(first.name, first.text);
    ASSERT_TRUE(session.open(first.name, 1000));
    EXPECT_EQ(session.stepIndex(), lesson.steps.size() - 1);  // kept within the lesson
    const std::string last = std::to_string(lesson.steps.size());
    EXPECT_EQ(session.place(), "step " + last + " of " + last);
    session.next();
    EXPECT_EQ(session.stepIndex(), lesson.steps.size() - 1);
    for (std::size_t k = 0; k < lesson.steps.size() + 2; ++k) session.back();
    EXPECT_EQ(session.stepIndex(), 0U);
    EXPECT_EQ(session.place(), "step 1 of " + last);
    std::size_t withQuestion = 0;
    while (!session.step()->question && withQuestion + 1 < lesson.steps.size()) {
        session.next();
        ++withQuestion;
    }
    ASSERT_TRUE(session.step()->question) << first.name << " asks nothing";
    session.answer(1);
    EXPECT_EQ(session.answered(), 1U);
    session.answer(99);
    EXPECT_EQ(session.answered(), 1U);
    session.back();
    EXPECT_FALSE(session.answered());
}

// A lesson without steps has nothing to show: opening it leaves no lesson open, and nothing to
// read out of range.
TEST(LessonSession, OpensNoLessonWithoutSteps) {
    LessonSession session;
    session.openLesson(parseLesson("wind", "# Wind\n## Blow\n"));
    ASSERT_NE(session.lesson(), nullptr);
    session.openLesson(Lesson{}, 3);
    EXPECT_EQ(session.lesson(), nullptr);
    EXPECT_EQ(session.step(), nullptr);
    EXPECT_EQ(session.place(), "");
}

// An action that opens no scene, done first, starts where checkLesson starts; where that scene
// lacks one of its settings it is told and presses none of its keys; moving on forgets the fault.
// The step's pointer is the lesson's.
TEST(LessonSession, TellsWhyAnActionCannotBeDone) {
    Studio studio(*findScene("flag"));  // before the session, whose replay presses into it
    LessonSession session;
    session.openLesson(
        parseLesson("wind",
                    "# Wind\n## Blow\nDo: --set windStrength=5 --keys s\nLook: lab windStrength\n"
                    "## Watch\nLook: cloth\n"));
    session.doIt(studio);
    session.finish();
    EXPECT_NE(session.fault().find("tablecloth has no windStrength"), std::string::npos) << session.fault();
    EXPECT_EQ(studio.state().scene, &lessonStartScene());
    EXPECT_EQ(studio.presses(), 0);
    ASSERT_NE(session.look(), nullptr);
    EXPECT_EQ(lookName(*session.look()), "the lab's row windStrength");
    session.next();
    EXPECT_EQ(session.fault(), "");
    EXPECT_EQ(session.look()->target, LessonLook::Target::cloth);
    session.close();
    EXPECT_EQ(session.look(), nullptr);
    EXPECT_EQ(session.place(), "");
}

std::vector<std::string> lessonNames() {
    std::vector<std::string> names;
    for (const LessonSource& source : builtInLessons()) names.emplace_back(source.name);
    return names;
}

// What a learner may have done before a step opens: nothing, play and a setting of their own, a
// press of the hand's key after the step before was done, or another scene.
void wander(Studio& studio, std::size_t step) {
    switch (step % 4) {
        case 0: break;
        case 1:
            studio.set("keyStep", "0.02");
            for (int k = 0; k < 3; ++k) studio.key('s');
            break;
        case 2: studio.key('h'); break;
        case 3: studio.start(*findScene("flag")); break;
    }
}

// A step is its whole story: opened after whatever the learner did, a step brings the cloth to where
// checkLesson is before it, and "Do it" to where it is after it, to the last bit. Where the session
// already is, nothing is done again.
class EveryLessonStep : public ::testing::TestWithParam<std::string> {};

TEST_P(EveryLessonStep, BringsTheClothWhereTheCheckerIs) {
    const Lesson lesson = *builtInLesson(GetParam());
    // The checker's cloth after each step, taken first: the sessions' first cloths draw their wind
    // from the one sequence of the process, as the programs do.
    std::vector<std::vector<unsigned char>> after;
    {
        Studio checker(lessonStartScene());
        checker.analyseInBackground(true);
        for (const LessonStep& step : lesson.steps) {
            if (step.action) doLessonAction(checker, *step.action, lesson.name);
            after.push_back(test::snapshot(checker.state().cloth()));
        }
    }
    Studio learner(*findScene("falling_cloth"));
    learner.analyseInBackground(true);
    LessonSession session;
    session.open(lesson.name);
    bool done = false;  // the step before was done, and nothing since
    for (std::size_t k = 0; k < lesson.steps.size(); ++k) {
        SCOPED_TRACE("step " + std::to_string(k + 1));
        if (k > 0) session.next();
        wander(learner, k);
        session.bring(learner);
        if (done && k % 4 == 0) {
            EXPECT_EQ(session.replay(), nullptr);
        }
        session.finish();
        if (k > 0) {
            EXPECT_TRUE(test::sameBytes(test::snapshot(learner.state().cloth()), after[k - 1]));
        }
        done = lesson.steps[k].action.has_value();
        if (!done) continue;
        session.doIt(learner);
        session.finish();
        EXPECT_EQ(session.fault(), "");
        EXPECT_TRUE(test::sameBytes(test::snapshot(learner.state().cloth()), after[k]));
    }
}

INSTANTIATE_TEST_SUITE_P(Lessons, EveryLessonStep, ::testing::ValuesIn(lessonNames()), [](const auto& info) {
    std::string name = info.param;
    for (char& c : name) c = c == '-' ? '_' : c;
    return name;
});

// The numbers of a line of text, each as written: "kinetic 2.902   gravity -1.2e+03" gives "2.902"
// and "-1.2e+03".
std::vector<std::string> numbersIn(const std::string& line) {
    std::vector<std::string> found;
    for (std::size_t k = 0; k < line.size();) {
        const auto digit = [&](std::size_t at) {
            return at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])) != 0;
        };
        if (!digit(k) || (k > 0 && (std::isalpha(static_cast<unsigned char>(line[k - 1])) != 0))) {
            ++k;
            continue;
        }
        const std::size_t start = k > 0 && line[k - 1] == '-' ? k - 1 : k;
        std::size_t end = k;
        while (digit(end) || (line[end] == '.' && digit(end + 1))) ++end;
        if (end < line.size() && line[end] == 'e') {
            std::size_t power = end + 1;
            if (power < line.size() && (line[power] == '+' || line[power] == '-')) ++power;
            if (digit(power)) {
                end = power;
                while (digit(end)) ++end;
            }
        }
        found.push_back(line.substr(start, end - start));
        k = end;
    }
    return found;
}

// The significant digits of a number as written, "0.0289" and "2.90" three, "8.58e7" three.
int significantDigits(std::string_view written) {
    int digits = 0;
    bool started = false;
    for (const char c : written.substr(0, written.find('e'))) {
        if (std::isdigit(static_cast<unsigned char>(c)) == 0) continue;
        started = started || c != '0';
        if (started) ++digits;
    }
    return digits;
}

// Where the screen writes each quantity: the number right after `label` (a limit may have "~" or
// "<~" before it), on a line that holds `line`.
struct ScreenPlace {
    std::string_view quantity;
    std::string_view label;
    std::string_view line = "";
    double scale = 1.0;  // the screen's unit in the quantity's
};
constexpr ScreenPlace screenPlaces[] = {
    {"kinetic", "kinetic "},
    {"gravity", "gravity "},
    {"elastic", "elastic "},
    {"total", "total "},
    {"strain", "largest strain ", "", 0.01},
    {"centreHeight", "centre of mass at y = "},
    {"nonfinite", "", "finite place"},
    {"growth", "kinetic energy \u00d7 "},
    {"steps", "steps "},
    {"time", "t = "},
    {"omega", "fastest motion "},
    {"damping", "damped at up to "},
    {"critical", "up to a step of "},
    {"keyRatio", "= ", "key step"},
    {"moveRatio", "= ", "move step"},
    {"keyAmplification", "multiplies it by "},
    {"moveAmplification", "a corner move by "},
    {"critical.symplectic-euler", " symplectic-euler "},
    {"critical.explicit-euler", " explicit-euler "},
    {"critical.verlet", " verlet "},
    {"critical.rk4", " rk4 "},
    {"critical.implicit-euler", " implicit-euler "},
    {"iterations", "conjugate gradients: "},
    {"residual", "largest residual "},
    {"sweepFactor", "last sweep \u00d7 "},
};

// The numbers the screen writes at `place`, as written.
std::vector<std::string> numbersAt(const ScreenPlace& place, const std::vector<std::string>& screen) {
    std::vector<std::string> found;
    for (const std::string& line : screen) {
        if (line.find(place.line) == std::string::npos) continue;
        for (std::size_t at = line.find(place.label); at != std::string::npos;
             at = line.find(place.label, at + 1)) {
            std::string rest = line.substr(at + place.label.size());
            for (const std::string_view mark : {"<~", "~"}) {
                if (rest.starts_with(mark)) rest.erase(0, mark.size());
            }
            const std::vector<std::string> numbers = numbersIn(rest);
            if (!numbers.empty() && rest.starts_with(numbers.front())) found.push_back(numbers.front());
            if (place.label.empty()) break;
        }
    }
    return found;
}

// Whether `written` on screen, times `scale`, shows the quoted number: with its significant digits
// at least, and rounding to it, or within the lesson's own tolerance of it.
bool shows(const std::string& written, double scale, const LessonNumber& quoted) {
    const int digits = significantDigits(quoted.shown);
    if (significantDigits(written) < digits) return false;
    const double onScreen = std::strtod(written.c_str(), nullptr) * scale;
    const double value = std::strtod(quoted.shown.c_str(), nullptr);
    const double unit =
        value == 0.0 ? 0.0 : std::pow(10.0, std::floor(std::log10(std::abs(value))) - digits + 1);
    return std::abs(onScreen - value) <= std::max(0.5 * unit * (1.0 + 1e-9), quoted.tolerance);
}

// Every number a step's text quotes is on screen once the step is done, where the front ends
// write that quantity: in the status, the stability lines, the energy graph's texts as the step's
// look lays it out, or the alarm of a halt; with at least the text's significant digits, and
// rounding to the text's value or within the lesson's tolerance of it. No particle lost and a
// press that grows no motion are said by no line on them, a ratio to no limit by "no limit".
TEST_P(EveryLessonStep, ShowsEveryNumberItQuotes) {
    const Lesson lesson = *builtInLesson(GetParam());
    Studio studio(lessonStartScene());
    for (std::size_t k = 0; k < lesson.steps.size(); ++k) {
        const LessonStep& step = lesson.steps[k];
        SCOPED_TRACE("step " + std::to_string(k + 1) + ", " + step.title);
        if (step.action) doLessonAction(studio, *step.action, lesson.name);
        if (step.numbers.empty()) continue;
        std::vector<std::string> screen = statusLines(studio);
        for (const StabilityLine& line : stabilityLines(studio)) screen.push_back(line.text);
        EnergyPlot plot;
        plot.layOut(studio.energyHistory(), 130.0, nullptr,
                    step.look && step.look->target == LessonLook::Target::graph ? step.look->steps : 0);
        for (const std::string* text : {&plot.title, &plot.top, &plot.bottom, &plot.scale, &plot.growth})
            screen.push_back(*text);
        if (studio.halt()) {
            for (const std::string& line : describe(*studio.halt())) screen.push_back(line);
        }
        std::string all;
        for (const std::string& line : screen) all += line + "\n";
        for (const LessonNumber& number : step.numbers) {
            const auto place =
                std::find_if(std::begin(screenPlaces), std::end(screenPlaces),
                             [&](const ScreenPlace& p) { return p.quantity == number.quantity; });
            ASSERT_NE(place, std::end(screenPlaces)) << "no place on screen for " << number.quantity;
            const std::vector<std::string> written = numbersAt(*place, screen);
            // No particle lost (0) and a press that grows no motion (1) go unsaid; a step's ratio
            // to no limit (0) is said in words.
            const bool lost = number.quantity == "nonfinite";
            const bool none =
                number.quantity.ends_with("Ratio") &&
                std::any_of(screen.begin(), screen.end(), [&](const std::string& line) {
                    return line.find(place->line) != std::string::npos && line.ends_with(": no limit");
                });
            bool found =
                (((lost || number.quantity.ends_with("Amplification")) && written.empty()) || none) &&
                number.value == (lost || none ? 0.0 : 1.0);
            for (const std::string& shown : written) found = found || shows(shown, place->scale, number);
            EXPECT_TRUE(found) << number.quantity << " " << number.shown << " is not on screen:\n" << all;
        }
    }
}

// The story of a step starts at the last step before it that opens a scene, and holds the settings
// and keys of every step from there on, in order.
TEST(LessonStory, StartsAtTheLastSceneOpened) {
    const Lesson lesson =
        parseLesson("story",
                    "# Story\n## A\nDo: flag --keys 2s\n## B\nDo: tablecloth --set substeps=2\n"
                    "## C\nDo: --keys h\n## D\nNothing.\n## E\nDo: --set keyStep=0.02 --keys 3s\n");
    const std::pair<std::size_t, std::string> cases[] = {{0, "tablecloth:"},
                                                         {1, "flag:2s"},
                                                         {2, "tablecloth:[substeps=2]"},
                                                         {3, "tablecloth:[substeps=2]h"},
                                                         {4, "tablecloth:[substeps=2]h"},
                                                         {5, "tablecloth:[substeps=2]h[keyStep=0.02]3s"}};
    for (const auto& [steps, want] : cases) {
        const LessonStory story = lessonStory(lesson, steps);
        EXPECT_EQ(std::string(story.scene->name) + ":" + formatScript(story.script), want)
            << steps << " steps";
    }
}

// Stop leaves what was pressed; the session is then where no step is, and "Do it" tells the
// whole story again.
TEST(LessonSession, StopsABringAndTellsTheWholeStoryAtDoIt) {
    const Lesson lesson =
        parseLesson("long", "# Long\n## A\nDo: tablecloth --keys 50s\n## B\nDo: --keys 2h\n");
    Studio checker(lessonStartScene());
    for (std::size_t k = 0; k < lesson.steps.size(); ++k)
        doLessonAction(checker, *lesson.steps[k].action, "long");
    const std::vector<unsigned char> want = test::snapshot(checker.state().cloth());
    Studio learner(*findScene("flag"));
    LessonSession session;
    session.openLesson(lesson, 1);
    session.bring(learner);
    ASSERT_NE(session.replay(), nullptr);
    EXPECT_TRUE(session.bringing());
    EXPECT_EQ(session.replay()->total(), 50);
    EXPECT_TRUE(session.advance(20));
    session.stop();
    EXPECT_EQ(session.replay(), nullptr);
    EXPECT_EQ(learner.presses(), 20);
    EXPECT_FALSE(session.ready(learner));
    session.doIt(learner);
    EXPECT_FALSE(session.bringing());
    session.finish();
    EXPECT_TRUE(test::sameBytes(test::snapshot(learner.state().cloth()), want));
    EXPECT_EQ(learner.script(), "50s2h");
}

// A key that a front end let through while the steps before were pressed leaves the cloth where no
// step is: "Do it" then tells the whole story again rather than going on from there.
TEST(LessonSession, TrustsNoReplayThatAnotherKeyCameInto) {
    const Lesson lesson = parseLesson("long", "# Long\n## A\nDo: tablecloth --keys 5s\n## B\nDo: --keys h\n");
    Studio learner(*findScene("flag"));
    LessonSession session;
    session.openLesson(lesson, 1);
    session.bring(learner);
    EXPECT_TRUE(session.advance(2));
    learner.key('s');
    session.finish();
    EXPECT_EQ(learner.presses(), 6);
    EXPECT_FALSE(session.ready(learner));
    session.doIt(learner);
    ASSERT_NE(session.replay(), nullptr);
    EXPECT_EQ(session.replay()->total(), 6);  // 5s then h, from the scene opened afresh
    session.finish();
    EXPECT_EQ(learner.script(), "5sh");
}

}  // namespace
}  // namespace clothsim
