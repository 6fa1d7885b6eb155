// Lessons read from their text: titles, steps, numbers, actions, pointers and questions, and a
// message with the file and the line for every way a lesson can be wrong.
#include "studio/lesson.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core_test_helpers.hpp"

namespace clothsim {
namespace {

// The example lesson: a title and a one-line summary, then two steps. The first step has two
// number markers (one with an absolute tolerance, one in percent), a picture, a backquoted action,
// a lab pointer and a two-answer question. The second has a bare action and a graph pointer.
constexpr const char* example = R"(# Sub-steps

Why too few are worse than none.

## Eight of them

Eight sub-steps hold the cloth: {moveRatio 0.971 ±0.01} of the limit,
a kinetic energy of {kinetic 47.8 ±1%} J.

![The kinetic energy per press](docs/images/experiment-substeps.png)

Do: `tablecloth --set substeps=8 --keys 20h`
Look: lab substeps
Question: What does a sub-step do?
- [ ] it draws the wind anew — the wind is drawn once a key step
- [x] it takes a shorter step — dt / N, N times

## Go on

Do: --keys 5s
Look: graph 5
)";

TEST(Lesson, ReadsTitlesStepsNumbersActionsPointersAndQuestions) {
    // The name is passed without an extension; the error messages below show it as "bad.md".
    const Lesson lesson = parseLesson("substeps", example);
    EXPECT_EQ(lesson.name, "substeps");
    EXPECT_EQ(lesson.title, "Sub-steps");
    EXPECT_EQ(lesson.summary, "Why too few are worse than none.");
    ASSERT_EQ(lesson.steps.size(), 2U);
    const LessonStep& first = lesson.steps[0];
    EXPECT_EQ(first.title, "Eight of them");
    // Each marker is replaced by its number as written, without the quantity or the tolerance. The
    // step's two source lines join with one space, and the picture and directive lines stay out of
    // the text.
    EXPECT_EQ(first.text, "Eight sub-steps hold the cloth: 0.971 of the limit, a kinetic energy of 47.8 J.");
    ASSERT_EQ(first.numbers.size(), 2U);
    EXPECT_EQ(first.numbers[0].quantity, "moveRatio");
    // The comparison is exact, so value and tolerance must parse to the same doubles as the
    // literals 0.971 and 0.01.
    EXPECT_EQ(first.numbers[0].value, 0.971);
    EXPECT_EQ(first.numbers[0].tolerance, 0.01);
    // shown keeps the number's text as it was written in the marker.
    EXPECT_EQ(first.numbers[1].shown, "47.8");
    EXPECT_DOUBLE_EQ(first.numbers[1].tolerance, 0.478);  // 1 % of the value
    ASSERT_TRUE(first.action);
    // The scene is compared by pointer with what findScene returns for the action's first word.
    EXPECT_EQ(first.action->scene, findScene("tablecloth"));
    EXPECT_EQ(first.action->settings, (std::vector<Setting>{{"substeps", "8"}}));
    // formatScript turns the parsed --keys script back into text, so "20h" must come back
    // unchanged.
    EXPECT_EQ(formatScript(first.action->script), "20h");
    // The action's text is what stood between the backquotes, without them.
    EXPECT_EQ(first.action->text, "tablecloth --set substeps=8 --keys 20h");
    ASSERT_TRUE(first.look);
    EXPECT_EQ(first.look->target, LessonLook::Target::lab);
    EXPECT_EQ(first.look->parameter, "substeps");
    ASSERT_TRUE(first.question);
    EXPECT_EQ(first.question->text, "What does a sub-step do?");
    ASSERT_EQ(first.question->answers.size(), 2U);
    EXPECT_FALSE(first.question->answers[0].right);
    // An answer's reason is the part after the dash; its text is the part before it.
    EXPECT_EQ(first.question->answers[0].why, "the wind is drawn once a key step");
    EXPECT_TRUE(first.question->answers[1].right);
    EXPECT_EQ(first.question->answers[1].text, "it takes a shorter step");
    const LessonStep& second = lesson.steps[1];
    ASSERT_TRUE(second.action);
    EXPECT_EQ(second.action->scene, nullptr);  // goes on with the scene on show
    EXPECT_EQ(second.look->target, LessonLook::Target::graph);
    // "graph 5" sets steps to 5.
    EXPECT_EQ(second.look->steps, 5U);
    EXPECT_FALSE(second.question);
}

// One malformed lesson: name labels the test case, and message is the expected start of the error
// after the file part.
struct WrongCase {
    const char* name;
    std::string text;
    std::string message;  // after "bad.md:"
};

// gtest prints a parameter through PrintTo, so a failure shows the case's name rather than its
// whole text.
void PrintTo(const WrongCase& c, std::ostream* os) { *os << c.name; }

class WrongLesson : public ::testing::TestWithParam<WrongCase> {};

// A malformed lesson is named, with its file, its line and what is wrong; never a crash.
TEST_P(WrongLesson, IsNamedWithItsFileLineAndFault) {
    try {
        parseLesson("bad", GetParam().text);
        // parseLesson returning at all counts as a failure; every case must throw a LessonError.
        FAIL() << "read without complaint";
    } catch (const LessonError& e) {
        // rfind(prefix, 0) == 0 holds only when what() starts with "bad.md:" and the message, so
        // any tail after it is allowed. For example, UnknownLook only fixes the start of the list
        // of targets it names.
        EXPECT_EQ(std::string(e.what()).rfind("bad.md:" + GetParam().message, 0), 0U) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WrongLesson,
    ::testing::Values(
        WrongCase{"NoTitle", "Some words.\n", "1: a lesson begins with its title"},
        WrongCase{"NoSteps", "# T\n\nwords\n", "3: a lesson has at least one step"},
        WrongCase{"TwoTitles", "# T\n# U\n", "2: a lesson has one title"},
        WrongCase{"DirectiveBeforeAStep", "# T\nDo: tablecloth\n", "2: \"Do:\" belongs to a step"},
        WrongCase{"UnknownScene", "# T\n## S\nDo: `tableclothes`\n",
                  "3: \"Do:\": unknown scene 'tableclothes'"},
        WrongCase{"BadSetting", "# T\n## S\nDo: flag --set keyStep=3\n",
                  "3: \"Do:\": --set keyStep=3: keyStep takes a number from 1e-06 to 1 s"},
        WrongCase{"BadScript", "# T\n## S\nDo: --keys 5\n", "3: \"Do:\": --keys: the repeat count"},
        WrongCase{"StrayWord", "# T\n## S\nDo: flag sometimes\n", "3: \"Do:\": 'sometimes' is none of"},
        WrongCase{"TwoActions", "# T\n## S\nDo: flag\nDo: flag\n", "4: a step has one \"Do:\""},
        WrongCase{"UnknownLook", "# T\n## S\nLook: sky\n", "3: \"Look:\" points at cloth, graph"},
        WrongCase{"UnknownLabRow", "# T\n## S\nLook: lab speed\n", "3: \"Look: lab\" names a parameter"},
        WrongCase{"GraphOfOneStep", "# T\n## S\nLook: graph 1\n",
                  "3: \"Look: graph N\" shows the last N steps, 2 to 300, not '1'"},
        WrongCase{"GraphPastItsSteps", "# T\n## S\nLook: graph 301\n",
                  "3: \"Look: graph N\" shows the last N steps"},
        WrongCase{"GraphOfWords", "# T\n## S\nLook: graph 8s\n",
                  "3: \"Look: graph N\" shows the last N steps, 2 to 300, not '8s'"},
        WrongCase{"OneAnswer", "# T\n## S\nQuestion: Q?\n- [x] yes\n", "3: a question has 2 to 4 answers"},
        WrongCase{"FiveAnswers", "# T\n## S\nQuestion: Q?\n- [x] a\n- [ ] b\n- [ ] c\n- [ ] d\n- [ ] e\n",
                  "8: a question has at most 4 answers"},
        WrongCase{"NoRightAnswer", "# T\n## S\nQuestion: Q?\n- [ ] a\n- [ ] b\n",
                  "3: a question has exactly one right answer"},
        WrongCase{"TwoRightAnswers", "# T\n## S\nQuestion: Q?\n- [x] a\n- [x] b\n\n## U\n",
                  "3: a question has exactly one right answer"},
        WrongCase{"FaultAfterAQuestion",
                  "# T\n## S\nQuestion: Q?\n- [x] a\n- [ ] b\n## U\nDo: flag sometimes\n",
                  "7: \"Do:\": 'sometimes' is none of"},
        WrongCase{"AnswerWithoutQuestion", "# T\n## S\n- [x] a\n", "3: answers follow a \"Question:\""},
        WrongCase{"TextAfterTheQuestion", "# T\n## S\nQuestion: Q?\n- [x] a\n- [ ] b\nMore words.\n",
                  "6: a step's text comes before its question"},
        WrongCase{"UnclosedMarker", "# T\n## S\nIt is {kinetic 3 ±1 J.\n",
                  "3: a number's marker is not closed"},
        WrongCase{"UnknownQuantity", "# T\n## S\nIt is {speed 3 ±1}.\n", "3: no quantity 'speed'"},
        WrongCase{"MarkerWithoutTolerance", "# T\n## S\nIt is {kinetic 3}.\n", "3: a number's marker is"},
        WrongCase{"NotANumber", "# T\n## S\nIt is {kinetic three ±1}.\n", "3: a number's marker is"},
        WrongCase{"NegativeTolerance", "# T\n## S\nIt is {kinetic 3 ±-1}.\n",
                  "3: a tolerance is not below 0"},
        WrongCase{"NumberInTheSummary", "# T\nIt is {kinetic 3 ±1}.\n## S\n",
                  "2: numbers about a run belong to a step"}),
    test::CaseName());

// Whether the studio's font draws every character of `text`: UTF-8 of U+0020 to U+00FF (ASCII and
// Latin-1, with "²", "×" and "½"), and line breaks; not "ω" or "−".
bool drawable(std::string_view text) {
    // Walks the bytes: a newline or printable ASCII passes alone, and anything else must be a
    // two-byte UTF-8 sequence led by 0xc2 or 0xc3.
    for (std::size_t k = 0; k < text.size(); ++k) {
        const auto c = static_cast<unsigned char>(text[k]);
        // Tabs, carriage returns, other control bytes and 0x7f fall through to the check below and
        // are refused.
        if (c == '\n' || (c >= 0x20 && c < 0x7f)) continue;
        // U+0080 to U+00FF are 0xc2 or 0xc3 and one continuation byte.
        if ((c != 0xc2 && c != 0xc3) || k + 1 == text.size() ||
            (static_cast<unsigned char>(text[k + 1]) & 0xc0U) != 0x80)
            return false;
        // Skips the continuation byte just checked. For "²" (0xc2 0xb2), 0xb2 & 0xc0 is 0x80, so k
        // moves past both bytes.
        ++k;
    }
    // Empty text counts as drawable.
    return true;
}

// Collects the strings the studio shows from a lesson: the titles, the summary, each step's text
// and action text, and each question with every answer's text and reason. Numbers, pointers and
// figure captions are not collected.
std::vector<std::string> shownTexts(const Lesson& lesson) {
    std::vector<std::string> texts{lesson.title, lesson.summary};
    for (const LessonStep& step : lesson.steps) {
        texts.insert(texts.end(), {step.title, step.text});
        if (step.action) texts.push_back(step.action->text);
        // A step without a question adds no question or answer strings.
        if (!step.question) continue;
        texts.push_back(step.question->text);
        for (const LessonAnswer& answer : step.question->answers)
            texts.insert(texts.end(), {answer.text, answer.why});
    }
    return texts;
}

TEST(Lesson, DrawableIsTheStudiosFont) {
    // "²", "½" and "×" are two-byte sequences led by 0xc2 or 0xc3, so they pass alongside ASCII
    // and the newline.
    EXPECT_TRUE(drawable("omega² = k / m, ½ m v², 2 × 3\n"));
    EXPECT_FALSE(drawable("\xcf\x89"));      // ω
    EXPECT_FALSE(drawable("\xe2\x88\x92"));  // −
    // A lead byte as the last byte fails on the k + 1 == text.size() check.
    EXPECT_FALSE(drawable("\xc3"));          // cut short
}

// Every lesson built into the programs reads without complaint, and shows only what the studio's
// font can draw: a "ω" would be a "?" on screen.
TEST(Lesson, EveryBuiltInOneReadsAndCanBeDrawn) {
    // Without this check the loop would pass vacuously if there were no lessons.
    ASSERT_FALSE(builtInLessons().empty());
    for (const LessonSource& source : builtInLessons()) {
        Lesson lesson;
        // The assignment sits inside ASSERT_NO_THROW so that a lesson that throws stops the test
        // with its name; this is why lesson is default-constructed first.
        ASSERT_NO_THROW(lesson = parseLesson(source.name, source.text)) << source.name;
        for (const std::string& text : shownTexts(lesson))
            EXPECT_TRUE(drawable(text)) << source.name << ": " << text;
    }
    // An unknown name yields a value that tests false.
    EXPECT_FALSE(builtInLesson("no-such-lesson"));
}

// A picture of the project's images is the step's figure, its caption and its image's name; any
// other picture is for the file's readers alone. Every picture a built-in lesson shows is built
// in, as its PNG file holds it.
TEST(Lesson, KeepsTheFiguresItCarries) {
    // Of the three pictures, only the first both lies under docs/images/ and names an existing
    // image; the outside link and the missing image add no figure. The leading "../" does not stop
    // the match.
    const Lesson lesson =
        parseLesson("figures",
                    "# F\n## S\nText.\n\n![The blow-up](../docs/images/experiment-blowup.png)\n"
                    "![Elsewhere](https://example.org/x.png)\n![Gone](../docs/images/none.png)\n");
    ASSERT_EQ(lesson.steps[0].figures.size(), 1U);
    EXPECT_EQ(lesson.steps[0].figures[0].caption, "The blow-up");
    EXPECT_EQ(lesson.steps[0].figures[0].image, "experiment-blowup.png");
    // Picture lines do not enter the step's text.
    EXPECT_EQ(lesson.steps[0].text, "Text.");
    std::size_t shown = 0;
    for (const LessonSource& source : builtInLessons()) {
        for (const LessonStep& step : parseLesson(source.name, source.text).steps) {
            for (const LessonFigure& figure : step.figures) {
                // lessonImage gives the bytes carried for an image name; they are compared with
                // the file of that name in the folder CLOTHSIM_IMAGES names.
                const std::span<const unsigned char> png = lessonImage(figure.image);
                std::ifstream file(std::string(CLOTHSIM_IMAGES) + "/" + figure.image, std::ios::binary);
                // Reads the whole file; a file that cannot be opened gives no bytes.
                const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file), {}};
                // The four-iterator form of std::equal also requires equal lengths, so a truncated
                // copy fails.
                EXPECT_TRUE(std::equal(png.begin(), png.end(), bytes.begin(), bytes.end())) << figure.image;
                ++shown;
            }
        }
    }
    // Guards against the check passing with nothing looked at.
    EXPECT_GT(shown, 0U) << "no built-in lesson shows a figure";
    // Every picture of the project's images that a built-in lesson's file links is built in.
    for (const LessonSource& source : builtInLessons()) {
        constexpr std::string_view folder = "docs/images/";
        // Scans every occurrence of the folder in the raw text, including links the parser drops,
        // resuming one byte past each match.
        for (std::size_t at = source.text.find(folder); at != std::string_view::npos;
             at = source.text.find(folder, at + 1)) {
            // The name runs up to the next ')'. For example,
            // "docs/images/experiment-substeps.png)" yields "experiment-substeps.png".
            const std::size_t end = source.text.find(')', at);
            const std::string_view image = source.text.substr(at + folder.size(), end - at - folder.size());
            EXPECT_FALSE(lessonImage(image).empty()) << source.name << " links " << image;
        }
    }
    // A name with no built-in image gives an empty span.
    EXPECT_TRUE(lessonImage("none.png").empty());
}

// A lesson and a step named as a link names them: the built-in lesson, or what is wrong with the
// name and which lessons there are; the step counted from 1, or the steps there are.
TEST(Lesson, IsNamedAndCountedAsALinkNamesIt) {
    // front() needs at least one built-in lesson, which the earlier test asserts.
    const LessonSource& first = builtInLessons().front();
    const Lesson lesson = builtInLessonNamed(first.name);
    EXPECT_EQ(lesson.name, first.name);
    try {
        // A newline in the name is refused. The message writes it as \x0A and then lists the
        // lessons from lessonNames.
        builtInLessonNamed("sail\n");
        ADD_FAILURE() << "no lesson 'sail' is taken";
    } catch (const UsageError& e) {
        EXPECT_EQ(std::string(e.what()), "no lesson 'sail\\x0A'; the lessons are " + lessonNames());
    }

    const std::size_t steps = lesson.steps.size();
    ASSERT_GE(steps, 2U);
    // Steps are counted from 1 and returned as 0-based indices, so the last label maps to steps -
    // 1.
    EXPECT_EQ(lessonStepNumbered(lesson, "1", "?step="), 0U);
    EXPECT_EQ(lessonStepNumbered(lesson, std::to_string(steps), "?step="), steps - 1);
    // A leading zero is accepted: "02" is step 2, index 1.
    EXPECT_EQ(lessonStepNumbered(lesson, "02", "?step="), 1U);
    const std::string range = ": " + lesson.name + " has steps 1 to " + std::to_string(steps);
    // Each of these is refused: zero, one past the last step, empty, negative, fractional,
    // trailing letters, and a number too long for an integer. The message quotes the text as
    // given, after the prefix passed in, followed by the lesson's range.
    for (const std::string& wrong :
         {std::string("0"), std::to_string(steps + 1), std::string(""), std::string("-1"), std::string("1.5"),
          std::string("2x"), std::string("99999999999999999999")}) {
        try {
            lessonStepNumbered(lesson, wrong, "?step=");
            ADD_FAILURE() << "step '" << wrong << "' is taken";
        } catch (const UsageError& e) {
            EXPECT_EQ(std::string(e.what()), "bad ?step= '" + wrong + "'" + range);
        }
    }
}

}  // namespace
}  // namespace clothsim
