// clothsim --lessons and --lesson: every built-in lesson's numbers hold against the run, so a lesson
// cannot drift from the code; an off number, an unknown lesson and a malformed one are told apart
// by the exit status.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core_test_helpers.hpp"
#include "studio/lesson.hpp"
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

TEST(ClothsimLessons, ListsEveryLessonWithItsTitle) {
    const test::Outcome run = clothsim({"--lessons"});
    EXPECT_EQ(run.status, 0);
    for (const LessonSource& source : builtInLessons()) {
        const Lesson lesson = parseLesson(source.name, source.text);
        EXPECT_NE(run.out.find(lesson.name), std::string::npos) << lesson.name;
        EXPECT_NE(run.out.find(lesson.title), std::string::npos) << lesson.title;
    }
}

struct LessonFile {
    const char* name;
    std::string text;
    int status;
    std::string says;  // in the output (status 3) or the message (status 2)
};

void PrintTo(const LessonFile& c, std::ostream* os) { *os << c.name; }

class LessonFromAFile : public ::testing::TestWithParam<LessonFile> {};

// A lesson being written is checked from its file: 3 when a number is off, 2 when it is malformed.
TEST_P(LessonFromAFile, EndsWithTheStatusOfWhatIsWrong) {
    const test::TempDir dir;
    const std::string path = dir / "draft.md";
    std::ofstream(path) << GetParam().text;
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
                                 "clothsim: draft.md:3: a question has 2 to 4 answers"}),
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
