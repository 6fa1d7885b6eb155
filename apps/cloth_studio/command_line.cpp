/*
 * Parses cloth_studio's arguments and builds its help page from one table of the studio's own
 * options, so the synopsis, the option list and the unknown-option message all name the same
 * options in the same order. parseStudioOptions reads the words once, left to right. --help or -h
 * ends it at once, and the session-start reader claims the words it reads. --frame-times is kept
 * here, a two-dash word is refused, a one-dash word goes to GLUT, and a single bare word names the
 * scene. studioHelp turns the table, the scene names and the key groups into sections, and
 * studioUsage renders that page as text.
 */
#include "command_line.hpp"

#include <array>
#include <utility>

#include "io/printable.hpp"
#include "studio/help.hpp"

namespace clothsim {

namespace {

// The scene used when no bare word is given; the help's SCENE entry names it as the default.
constexpr const char* defaultScene = "tablecloth";

// GLUT's options that take the next word as their value.
bool takesValue(std::string_view option) { return option == "-display" || option == "-geometry"; }

// The order here is the order of the synopsis and of the Options section; a repeatable entry is
// written with "..." in the synopsis.
constexpr std::array options{
    StudioOption{
        "--set", "NAME=VALUE",
        "sets a parameter before the first key, as the lab does; repeatable, in order (clothsim --help "
        "lists the parameters)",
        true},
    StudioOption{"--keys", "SCRIPT", "presses a clothsim script once the window is open, as if typed"},
    StudioOption{"--frame-times", "FILE",
                 "one line per frame drawn: the seconds since the frame before, the steps it took and "
                 "whether a stability analysis was under way, 1 or 0 (seconds,steps,analysing)"},
    StudioOption{"--help", "", "shows this help"},
};

// "--set, --keys, --frame-times and --help"
std::string optionNames() {
    std::string names;
    // With four entries, k = 0 gets no separator, k = 3 gets " and " and the rest get ", ". One
    // entry yields just its name; two yield "A and B".
    for (size_t k = 0; k < options.size(); ++k) {
        names.append(k == 0 ? "" : k + 1 == options.size() ? " and " : ", ").append(options[k].name);
    }
    return names;
}

}  // namespace

std::span<const StudioOption> studioOptions() { return options; }

StudioOptions parseStudioOptions(std::span<const std::string> args) {
    StudioOptions options;
    SessionStartReader start;
    const Scene* scene = nullptr;
    for (std::size_t at = 0; at < args.size(); ++at) {
        const std::string& arg = args[at];
        // Help wins over every word after it, even a bad one, because reading stops here; a bad
        // word before it has already thrown.
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            return options;
        }
        // The session-start reader is asked first, so its options never reach the unknown-option
        // error below.
        if (start.take(args, at)) continue;
        if (auto path = optionValue("--frame-times", args, at)) {
            // A second --frame-times is refused rather than replacing the first.
            if (options.frameTimesPath) throw UsageError("option --frame-times is given twice");
            if (path->empty()) throw UsageError("option --frame-times needs a file name");
            options.frameTimesPath = std::move(*path);
        } else if (arg.starts_with("--")) {
            throw UsageError("unknown option '" + printable(arg) + "'; the studio's are " + optionNames() +
                             ", GLUT's have one dash");
        } else if (arg.starts_with('-')) {
            options.glut.push_back(arg);
            // -display or -geometry carries the next word along unchecked; as the last word it
            // goes to GLUT alone.
            if (takesValue(arg) && at + 1 < args.size()) options.glut.push_back(args[++at]);
        } else if (scene != nullptr) {
            throw UsageError("one scene only, but '" + printable(arg) + "' follows '" +
                             std::string(scene->name) + "'");
        } else {
            scene = &sceneNamed(arg);
        }
    }
    // finish runs only after every word is read, so --set and --keys may stand before or after the
    // scene's name.
    options.start = start.finish(scene != nullptr ? *scene : *findScene(defaultScene));
    return options;
}

HelpPage studioHelp() {
    HelpPage page;
    page.title = "cloth_studio";
    page.names = {"cloth_studio"};
    page.summary = "every cloth scene in one window, with play, the mouse, the lab and the energy graph";
    std::string run = "cloth_studio [SCENE]";
    // For example, --set adds " [--set NAME=VALUE]..." and --keys adds " [--keys SCRIPT]"; --help
    // is skipped because it has its own synopsis line.
    for (const StudioOption& option : options) {
        if (option.name == "--help") continue;
        run.append(" [").append(option.name);
        if (!option.argument.empty()) run.append(" ").append(option.argument);
        run.append(option.repeatable ? "]..." : "]");
    }
    page.synopsis = {run + " [GLUT options]", "cloth_studio --help"};
    page.description = {
        "One window for every scene; press ? in it for the keys and the mouse. The scenes are the seven "
        "programs' and the lab's own (a cloth draped over a ball, a cloth that lands on the ground at a "
        "slant), built from the same records and stepped by the same keys, with play, the mouse, "
        "strain colours, the energy graph, the stability of the steps in effect, recordings that "
        "clothsim replays, and the lab, where every number of a scene can be changed.",
    };
    // Each section is filled through its reference before the next one is added to page.sections.
    HelpSection& section = page.sections.emplace_back(HelpSection{"Options"});
    section.entry("", "SCENE", "one of " + sceneNames() + " (default " + defaultScene + ")");
    for (const StudioOption& option : options) {
        section.entry(std::string(option.name), std::string(option.argument), std::string(option.help));
    }
    section.paragraph("GLUT options (-display, -geometry, ...) go to GLUT.");
    page.sections.emplace_back(HelpSection{"Exit status"})
        .entry("0", "", "done")
        .entry("1", "", "FILE could not be written")
        .entry("2", "", "bad input; one line on standard error names the problem and the valid choices");

    HelpSection& keys = page.sections.emplace_back(HelpSection{"Keys and mouse", {}, true});
    // Each group becomes a title paragraph followed by one entry per control, with its action.
    for (const HelpGroup& group : helpGroups("quit")) {
        keys.paragraph(group.title + ":");
        for (const HelpGroup::Item& item : group.items) keys.entry(item.control, "", item.action);
    }
    keys.paragraph(
        "k saves the presses since the scene started to SCENE-NNN.keys in the current folder, and the state "
        "at that moment to SCENE-NNN.csv, as clothsim --state writes it; clothsim SCENE --keys \"$(cat "
        "SCENE-NNN.keys)\" --state - gives the same bytes, unless the mouse moved the cloth.");
    return page;
}

std::string studioUsage() { return helpText(studioHelp()); }

}  // namespace clothsim
