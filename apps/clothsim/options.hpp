#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "io/arguments.hpp"
#include "io/help_page.hpp"
#include "io/printable.hpp"
#include "io/script.hpp"
#include "model/scene.hpp"

namespace clothsim {

// What one command line asks for.
struct Options {
    enum class Action { run, help, version, list, lessons, lesson, complete };
    Action action = Action::run;
    std::vector<std::string> completeWords;  // --complete: the words typed so far, the last one being typed
    const Scene* scene = nullptr;
    std::string lesson;             // --lesson NAME: a built-in lesson's name, or a lesson file (NAME.md)
    std::vector<Setting> settings;  // --set, in order: applied after the scene is built
    Script script;
    std::vector<std::string> warnings;     // of the script: characters that are no keys
    std::optional<std::string> statePath;  // "-" is standard output
    std::optional<std::string> statsPath;
    std::optional<std::string> stabilityPath;  // the stability analysis of the state after the script
    std::optional<std::string> modesPath;      // the motions behind the stability lines, as CSV
    std::optional<std::string> planePath;      // the planes of stability, as SVG
    std::optional<std::string> pngPath;        // the picture after the script
    std::optional<std::string> framesDir;      // one picture per key press
    std::optional<ImageSize> size;             // of the pictures; unset: the scene's window size
    bool reference = false;                    // step by the plain reference methods
    int threads = 0;                           // of the fast step; 0: one per core
};

// The most threads --threads takes.
inline constexpr int maxThreads = 64;

// What an option's value is, as the shell's completion offers it.
enum class OptionValue {
    none,       // a switch
    file,       // a file name, "-" for standard output
    directory,  // a directory name
    setting,    // NAME=VALUE of the parameter table
    script,     // a key script
    lesson,     // a built-in lesson's name, or a lesson's file
    size,       // WxH
    count,      // a whole number
    rest,       // every word after it
};

struct OptionReader;  // a command line being read (options.cpp)

// One option of clothsim. Everything that knows the options reads this table: the parser, --help,
// the manual page and the shell's completion; a new option is a new row.
struct CommandOption {
    std::string_view name = {};      // "--state"
    std::string_view alias = {};     // "-h" for --help; mostly empty
    std::string_view argument = {};  // "FILE", as --help names the value; empty for a switch
    OptionValue value = OptionValue::none;
    std::string help = {};  // what it does, for --help and the manual page
    // Where the option names a result to write; nullptr for the others.
    std::optional<std::string> Options::*output = nullptr;
    // Takes the option at the reader's place, and its value.
    void (*take)(OptionReader& reader, const CommandOption& option) = nullptr;
    bool alone = false;       // the whole request (--help): the rest of the line is not read
    bool repeatable = false;  // may be given more than once
};

// Every option, in the order --help lists them.
std::span<const CommandOption> commandOptions();
// The option that `arg` is ("--state", "--state=FILE" or an alias), or nullptr.
const CommandOption* findCommandOption(std::string_view arg);

// Throws UsageError for anything it cannot take, with a message that names the problem; every
// setting, of --set and of the script, is checked against the scene here, before a run starts.
Options parseOptions(std::span<const std::string> args);

// clothsim's documentation: --help prints it, the manual page is made from it.
HelpPage clothsimHelp();
std::string usage();

}  // namespace clothsim
