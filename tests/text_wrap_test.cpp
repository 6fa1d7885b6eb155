// The lesson panel's line breaks: at spaces, never inside a number, between a number and its unit
// or inside a short formula; every lesson's text at every width keeps its numbers whole.
#include "studio/text_wrap.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "studio/lesson_check.hpp"
#include "studio/lesson_view.hpp"

namespace clothsim {
namespace {

// A monospace measure: one unit a character (a UTF-8 sequence counts once).
float characters(std::string_view text) {
    float count = 0.0f;
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1.0f : 0.0f;
    return count;
}

std::vector<std::string> wrapped(std::string_view text, float width) {
    return wrapText(text, width, characters);
}

struct WrapCase {
    const char* name;
    std::string text;
    float width;
    std::vector<std::string> lines;
};

void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

class Wrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(Wrap, BreaksOnlyWhereAReaderWould) {
    EXPECT_EQ(wrapped(GetParam().text, GetParam().width), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Wrap,
    ::testing::Values(
        WrapCase{"AtTheLastSpaceThatFits",
                 "the cloth falls to the ground",
                 14,
                 {"the cloth", "falls to the", "ground"}},
        WrapCase{
            "NumberWithItsUnit", "the limit is 0.0128734 s here", 20, {"the limit is", "0.0128734 s here"}},
        WrapCase{"PercentAndPunctuation", "grows by 0.1 %, then", 12, {"grows by", "0.1 %, then"}},
        WrapCase{"DigitGroups", "a figure 1 640 times higher", 11, {"a figure", "1 640 times", "higher"}},
        WrapCase{
            "ShortFormula", "so x' = x + h v, v' = v + h a.", 14, {"so x' = x + h", "v, v' = v + h", "a."}},
        WrapCase{"Coordinates", "the corner (0, 0, 1) goes up", 12, {"the corner", "(0, 0, 1)", "goes up"}},
        WrapCase{"BracketOfWords", "(2 of them) go up", 8, {"(2 of", "them) go", "up"}},
        WrapCase{"SpacesStayBehind", "one  two", 4, {"one ", "two"}},
        WrapCase{"NumberThenWord", "step 3 of 7", 6, {"step 3", "of 7"}},
        WrapCase{"TooWideAloneStaysWhole", "see 7.84e-7 s", 4, {"see", "7.84e-7 s"}},
        WrapCase{"LineBreaksStay", "one\n\ntwo three", 20, {"one", "", "two three"}},
        WrapCase{"Empty", "", 10, {""}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every step of every built-in lesson, at the widths of a narrow to a wide panel: the words come back
// in order, and no line starts with a digit or a unit after a line that ends in a number.
TEST(Wrap, KeepsEveryLessonsNumbersWhole) {
    // The line's last word is a number ("0.", "106.93,"), and the next line's first word a digit or a unit.
    const auto endsInNumber = [](const std::string& line) {
        std::string word =
            line.substr(line.find_last_of(" (") == std::string::npos ? 0 : line.find_last_of(" (") + 1);
        while (!word.empty() && std::string(".,;:").find(word.back()) != std::string::npos) word.pop_back();
        if (!word.empty() && (word[0] == '-' || word[0] == '+')) word.erase(0, 1);
        return !word.empty() && std::isdigit(static_cast<unsigned char>(word[0])) &&
               word.find_first_not_of("0123456789.eE+-") == std::string::npos;
    };
    const auto startsWithDigitOrUnit = [](const std::string& line) {
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) return true;
        std::string word = line.substr(0, line.find(' '));
        while (!word.empty() && std::string(".,;:").find(word.back()) != std::string::npos) word.pop_back();
        for (const char* unit : {"J", "s", "m", "kg", "N", "%", "Hz", "rad/s", "N/m", "kg/s", "m/s"}) {
            if (word == unit) return true;
        }
        return false;
    };
    const std::vector<LessonTitle> titles = lessonTitles();
    int texts = 0;
    for (const LessonTitle& title : titles) {
        LessonSession session;
        ASSERT_TRUE(session.open(title.name));
        for (std::size_t step = 0; step < session.lesson()->steps.size(); ++step, session.next()) {
            const std::string text = lessonView(session, titles).text;
            ++texts;
            for (float width = 16; width <= 72; width += 7) {
                const std::vector<std::string> lines = wrapped(text, width);
                std::string back;
                for (std::size_t k = 0; k < lines.size(); ++k) {
                    const bool paragraph = k > 0 && !lines[k - 1].empty() && !lines[k].empty();
                    if (k > 0) back += text[back.size()] == '\n' ? "\n" : " ";
                    back += lines[k];
                    if (paragraph && endsInNumber(lines[k - 1])) {
                        EXPECT_FALSE(startsWithDigitOrUnit(lines[k]))
                            << title.name << " step " << step + 1 << " at " << width << ": \"" << lines[k - 1]
                            << "\" / \"" << lines[k] << "\"";
                    }
                }
                EXPECT_EQ(back, text) << title.name << " step " << step + 1 << " at " << width;
            }
        }
    }
    EXPECT_GT(texts, 10);  // the lessons were read
}

}  // namespace
}  // namespace clothsim
