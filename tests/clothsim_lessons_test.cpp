// clothsim --lessons and --lesson: every built-in lesson's numbers hold against the run, so a lesson
// cannot drift from the code; an off number, an unknown lesson and a malformed one are told apart
// by the exit status.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "core_test_helpers.hpp"
#include "studio/lesson.hpp"
#include "studio/lesson_check.hpp"
#include "studio/replay.hpp"
#include "studio/studio.hpp"
#include "support/subprocess.hpp"

namespace clothsim {
namespace {

test::Outcome clothsim(const std::vector<std::string>& args) { return test::runProgram(CLOTHSIM_PATH, args); }

std::vector<std::string> lessonNamesOf() {
    std::vector<std::string> names;
    for (const LessonSource& source : builtInLessons()) names.emplace_back(source.name);
    return names;
}

class EveryLesson : public ::testing::TestWithParam<std::string> {};

TEST_P(EveryLesson, StatesOnlyNumbersTheRunGives) {
    const test::Outcome run = clothsim({"--lesson", GetParam()});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("OFF"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.rfind(GetParam() + ": ", 0), 0U) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Lessons, EveryLesson, ::testing::ValuesIn(lessonNamesOf()), [](const auto& info) {
    std::string name = info.param;
    for (char& c : name) c = c == '-' ? '_' : c;
    return name;
});

// A step's action as a learner might do it instead of "Do it": the scene and the settings, the
// script as one but for its last `typed` presses and settings, and those one at a time, each
// analysed as it comes.
void typeAction(Studio& studio, const LessonAction& action, std::int64_t typed) {
    if (action.scene != nullptr) studio.start(*action.scene);
    for (const Setting& setting : action.settings) ASSERT_TRUE(studio.set(setting.name, setting.value));
    Script first;
    std::vector<ScriptItem> last;
    std::int64_t left = pressCount(action.script);
    for (const ScriptItem& item : action.script) {
        if (const auto* setting = std::get_if<Setting>(&item)) {
            if (left <= typed) {
                last.emplace_back(*setting);
            } else {
                appendSetting(first, *setting);
            }
            continue;
        }
        const KeyRun run = std::get<KeyRun>(item);
        for (std::int64_t k = 0; k < run.count; ++k, --left) {
            if (left <= typed) {
                last.emplace_back(KeyRun{1, run.key});
            } else {
                appendPress(first, run.key);
            }
        }
    }
    Replay(studio, first).finish();
    for (const ScriptItem& item : last) {
        if (const auto* setting = std::get_if<Setting>(&item)) {
            ASSERT_TRUE(studio.set(setting->name, setting->value));
        } else {
            studio.key(std::get<KeyRun>(item).key);
        }
    }
}

// The critical steps of --stability's CSV, in methodNames order.
std::vector<double> criticalStepsOf(const std::string& csv) {
    std::vector<double> steps;
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line) && !line.starts_with("#")) {
        std::istringstream fields(line);
        std::string field;
        for (int k = 0; k < 4; ++k) std::getline(fields, field, ',');
        steps.push_back(std::stod(field));
    }
    return steps;
}

// What a session shows after each action of a lesson.
struct AfterAction {
    std::string step;
    std::vector<unsigned char> cloth;
    std::vector<std::string> lines;
    std::string scene;
    std::string script;
    Stability stability;
};

// The lesson's actions done in a fresh session, "Do it" (typed 0) or typed as typeAction types them.
// One session at a time: the flag's wind draws from the C library's one generator.
std::vector<AfterAction> walk(const Lesson& lesson, std::int64_t typed) {
    std::vector<AfterAction> after;
    Studio studio(allScenes().front());
    for (const LessonStep& step : lesson.steps) {
        if (!step.action) continue;
        if (typed == 0) {
            doLessonAction(studio, *step.action, lesson.name);
        } else {
            typeAction(studio, *step.action, typed);
        }
        AfterAction& now = after.emplace_back();
        now.step = step.title;
        now.cloth = test::snapshot(studio.state().cloth());
        for (const StabilityLine& line : stabilityLines(studio)) now.lines.push_back(line.text);
        now.scene = studio.state().scene->name;
        now.script = studio.script();
        now.stability = studio.stability();
    }
    return after;
}

// Every run of every lesson gives the same stability lines whether its scripts are pressed as one,
// as "Do it" does, or their last keys are typed one at a time, each analysed as it comes; and the
// same limits as clothsim --stability gives after the session's recording.
TEST_P(EveryLesson, GivesTheSameLimitsWhateverTheWayToThem) {
    const Lesson lesson = builtInLessonNamed(GetParam());
    const std::vector<AfterAction> whole = walk(lesson, 0);
    const std::vector<AfterAction> typed = walk(lesson, 3);
    ASSERT_EQ(whole.size(), typed.size());
    for (std::size_t n = 0; n < whole.size(); ++n) {
        SCOPED_TRACE(whole[n].step);
        ASSERT_TRUE(test::sameBytes(whole[n].cloth, typed[n].cloth));
        EXPECT_EQ(whole[n].lines, typed[n].lines);
        // Every figure to the last bit, a blown-up cloth's NaN too.
        const Stability& a = whole[n].stability;
        const Stability& b = typed[n].stability;
        EXPECT_EQ(std::memcmp(a.criticalStep.data(), b.criticalStep.data(), sizeof a.criticalStep), 0);
        EXPECT_EQ(a.accuracy, b.accuracy);
        for (const auto& [x, y] : {std::pair{a.omegaMax, b.omegaMax},
                                   {a.dampingMax, b.dampingMax},
                                   {a.bucklingRate, b.bucklingRate}})
            EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << x << " " << y;
        const test::Outcome run = clothsim({whole[n].scene, "--keys", whole[n].script, "--stability", "-"});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<double> limits = criticalStepsOf(run.out);
        ASSERT_EQ(limits.size(), methodNames.size()) << run.out;
        for (std::size_t k = 0; k < methodNames.size(); ++k) {
            const double shown = whole[n].stability.criticalStep[k];
            if (std::isnan(shown)) {  // a cloth blown up has no figures
                EXPECT_TRUE(std::isnan(limits[k])) << methodNames[k].name;
            } else if (std::isinf(shown)) {
                EXPECT_TRUE(std::isinf(limits[k])) << methodNames[k].name;
            } else {
                EXPECT_NEAR(limits[k], shown, 5e-6 * shown) << methodNames[k].name;
            }
        }
    }
}

TEST(ClothsimLessons, ListsEveryLessonWithItsTitle) {
    const test::Outcome run = clothsim({"--lessons"});
    EXPECT_EQ(run.status, 0);
    // One line a lesson, its name first, the titles in one column.
    std::istringstream lines(run.out);
    std::string line;
    std::size_t column = std::string::npos;
    for (const LessonSource& source : builtInLessons()) {
        const Lesson lesson = parseLesson(source.name, source.text);
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line.rfind(lesson.name + " ", 0), 0U) << line;
        ASSERT_GT(line.size(), lesson.title.size()) << line;
        const std::size_t title = line.size() - lesson.title.size();
        EXPECT_EQ(line.substr(title), lesson.title);
        if (column == std::string::npos) column = title;
        EXPECT_EQ(title, column) << line;
    }
    EXPECT_FALSE(std::getline(lines, line)) << line;
}

struct LessonFile {
    const char* name;
    std::string text;  // the file's; "/" makes draft.md a folder, "" leaves it missing
    int status;
    std::string says;  // in the output (status 3) or the message (status 2)
};

void PrintTo(const LessonFile& c, std::ostream* os) { *os << c.name; }

class LessonFromAFile : public ::testing::TestWithParam<LessonFile> {};

// A lesson being written is checked from its file: 3 when a number is off, 2 when it is malformed.
TEST_P(LessonFromAFile, EndsWithTheStatusOfWhatIsWrong) {
    const test::TempDir dir;
    const std::string path = dir / "draft.md";
    if (GetParam().text == "/") {
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    } else if (!GetParam().text.empty()) {
        std::ofstream(path) << GetParam().text;
    }
    const test::Outcome run = clothsim({"--lesson", path});
    EXPECT_EQ(run.status, GetParam().status) << run.out << run.err;
    EXPECT_NE((run.out + run.err).find(GetParam().says), std::string::npos) << run.out << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Drafts, LessonFromAFile,
    ::testing::Values(LessonFile{"Holds", "# D\n## S\nDo: tablecloth --keys 3s\nSo {steps 3 ±0} steps.\n", 0,
                                 "step 1, S: steps 3 ± 0, computed 3: holds"},
                      LessonFile{"Off", "# D\n## S\nDo: tablecloth --keys 3s\nSo {steps 4 ±0.5} steps.\n", 3,
                                 "computed 3: OFF"},
                      LessonFile{"Malformed", "# D\n## S\nQuestion: Q?\n- [x] a\n", 2,
                                 "clothsim: draft.md:3: a question has 2 to 4 answers"},
                      LessonFile{"AFolder", "/", 2, "draft.md': Is a directory\n"},
                      LessonFile{"Missing", "", 2, "draft.md': No such file or directory\n"}),
    test::CaseName());

TEST(ClothsimLessons, NamesTheLessonsForOneThatIsNotThere) {
    const test::Outcome run = clothsim({"--lesson", "no-such-lesson"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("clothsim: no lesson 'no-such-lesson'; the lessons are " + lessonNames(), 0), 0U)
        << run.err;
    EXPECT_EQ(clothsim({"--lesson", "missing.md"}).status, 2);
}

}  // namespace
}  // namespace clothsim
