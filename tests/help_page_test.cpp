// A program's documentation as --help text and as a manual page.

#include "io/help_page.hpp"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace clothsim {
namespace {

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

size_t columns(const std::string& line) {
    size_t count = 0;
    for (const char c : line) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

// Text that troff would take for markup if it went through as it is.
HelpPage trickyPage() {
    HelpPage page;
    page.title = "demo";
    page.names = {"demo", "demo-two"};
    page.summary = "a page of awkward text";
    page.synopsis = {"demo SCENE [--set NAME=VALUE]... [--size WxH]", "demo --help"};
    page.description = {".SH a paragraph that starts like a request", "'quoted at the start', back\\slash"};
    HelpSection& options = page.sections.emplace_back(HelpSection{"Options"});
    options.entry("--set", "NAME=VALUE", ".TP starts this entry's text; the value is -1 or \\fB");
    options.entry("--a-rather-long-option-name", "FILE", "text under its own long term");
    options.entry("", "SCENE", "Auflösung: one of a, b");
    options.entry("H / x X", "", "a name is set in bold as it is, capitals and all");
    options.paragraph(
        "A paragraph after the entries, long enough to be wrapped over more than one line of the "
        "help text at its width of seventy-nine columns.");
    HelpSection& examples = page.sections.emplace_back(HelpSection{"Examples", {}, true});
    examples.literal("demo a --keys 3s\n.literal line\n  indented");
    return page;
}

TEST(HelpText, WrapsProseAndAlignsEntries) {
    const std::string text = helpText(trickyPage());
    const std::vector<std::string> lines = linesOf(text);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("usage: demo SCENE [--set NAME=VALUE]... [--size WxH]", 0), 0U) << text;
    EXPECT_EQ(lines[1], "       demo --help");
    for (const std::string& line : lines) EXPECT_LE(columns(line), helpWidth) << line;

    // Short terms have their text beside them, all in one column; a long term gets a line of its own.
    const size_t set = text.find("  --set NAME=VALUE");
    const size_t scene = text.find("  SCENE");
    ASSERT_NE(set, std::string::npos);
    ASSERT_NE(scene, std::string::npos);
    const size_t column = text.find(".TP starts", set) - set;
    EXPECT_EQ(text.find("Auflösung", scene) - scene, column);
    EXPECT_NE(text.find("  --a-rather-long-option-name FILE\n" + std::string(column, ' ') + "text under"),
              std::string::npos)
        << text;
    // The manual's own sections stay out of --help.
    EXPECT_EQ(text.find("Examples"), std::string::npos);
    EXPECT_EQ(text.find(".literal line"), std::string::npos);
}

// Every line of the page that troff reads as a request is one the page means; the text comes
// through with its backslashes, dashes and quotes escaped, beyond ASCII as \[uXXXX].
TEST(ManPage, EscapesWhatTroffWouldReadAsMarkup) {
    const std::string page = manPage(trickyPage(), "1", "demo 1.0");
    const std::set<std::string> requests{".\\\"", ".TH", ".SH", ".TP", ".PP", ".RS", ".RE",
                                         ".nf",   ".fi", ".SY", ".YS", ".nr", ".ad"};
    for (const std::string& line : linesOf(page)) {
        ASSERT_FALSE(line.empty());
        if (line[0] == '.' || line[0] == '\'') {
            EXPECT_EQ(requests.count(line.substr(0, line.find(' '))), 1U) << line;
        }
        for (const char c : line) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << line;
    }
    for (const char* expected :
         {"\\&.SH a paragraph", "\\(aqquoted at the start\\(aq, back\\eslash", "Aufl\\[u00F6]sung",
          "\\fB\\-\\-set\\fR \\fINAME\\fR=\\fIVALUE\\fR", "\\fB\\-\\-size\\fR \\fIWxH\\fR",
          "is \\-1 or \\efB", "\\&.literal line", ".SH NAME\ndemo, demo\\-two \\- a page of awkward text\n",
          ".TH DEMO 1 \"\" \"demo 1.0\" \"User Commands\"\n", ".SH EXAMPLES\n", "\n\\fBH / x X\\fR\n"}) {
        EXPECT_NE(page.find(expected), std::string::npos) << expected << "\n" << page;
    }
}

}  // namespace
}  // namespace clothsim
