#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace clothsim {

// A program's documentation, written once: `--help` prints it as text (helpText) and its manual
// page is the same document in troff (manPage), so the two cannot disagree.
struct HelpBlock {
    enum class Kind { paragraph, entry, literal };
    Kind kind = Kind::paragraph;
    std::string name = {};      // entry: what it is about, in bold ("--state", "keyStep", "s")
    std::string argument = {};  // entry: what follows the name, in italics ("FILE", "NAME=VALUE")
    std::string text = {};      // paragraph and entry: prose, wrapped by the renderers; literal: lines as
                                // written, one per '\n'
};

struct HelpSection {
    std::string title = {};  // "Options"
    std::vector<HelpBlock> blocks = {};
    bool manualOnly = false;  // examples, files and the like: in the manual page alone

    HelpSection& paragraph(std::string text);
    HelpSection& entry(std::string name, std::string argument, std::string text);
    HelpSection& literal(std::string lines);
};

struct HelpPage {
    std::string title;               // the manual page's name: "clothsim"
    std::vector<std::string> names;  // the commands it documents: "clothsim"
    std::string summary;             // what they are, in a few words, for the NAME line
    // The forms of the command line, each with its command: "clothsim SCENE [--keys SCRIPT]...".
    // Words starting with a dash are options; words in capitals (WxH too) stand for a value.
    std::vector<std::string> synopsis;
    std::vector<std::string> description;  // paragraphs after the synopsis
    std::vector<HelpSection> sections;
};

// The width --help wraps its prose to.
inline constexpr std::size_t helpWidth = 79;

// --help: "usage: " and the synopsis, the description, then every section that is not the manual
// page's alone, its prose wrapped to helpWidth columns.
std::string helpText(const HelpPage& page);

// The manual page, for groff's man macros: `section` is its section ("1"), `source` names what it
// documents ("clothsim 0.1.0"). Every character that troff would read as markup is escaped, and
// every one beyond ASCII is written as \[uXXXX], so the page reads the same whatever the input
// encoding troff assumes.
std::string manPage(const HelpPage& page, std::string_view section, std::string_view source);

}  // namespace clothsim
