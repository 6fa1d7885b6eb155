/*
 * Turns clothsim's command line into Options, driven by one table of CommandOption entries that
 * also yields the help page's options, its synopsis and the checks between outputs. parseOptions
 * walks the words with an OptionReader, finds each option by its name before any "=" (or its
 * alias), and calls the entry's take handler, which reads the value and records it in the reader.
 * A handler that sets an action other than run ends the reading at once. A word that is not an
 * option names the scene. Once every word is read, settings and keys are resolved against that
 * scene, the outputs are checked for clashes, and a run that asks for no output writes the state
 * to standard output.
 */
#include "options.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "io/session_start.hpp"
#include "session/keys.hpp"
#include "session/parameters.hpp"
#include "studio/lesson.hpp"

namespace clothsim {

// A command line being read: the words, the place of the one being read, and what they asked for so far.
struct OptionReader {
    // The words after the program's name; takeComplete reads from this span too.
    std::span<const std::string> args;
    // The index of the word being read. Handlers that take a separate value move it onto that
    // value, and parseOptions's loop then steps past it.
    size_t at = 0;
    Options options = {};
    // Gathers --set and --keys in the order given; they only become settings and a script in
    // finish, once the scene is known.
    SessionStartReader start = {};

    // The value of the option at `at`: the word after it (`at` moves there), or what follows its "=".
    std::string value(const CommandOption& option) {
        return *optionValue(option.name, args, at);  // never empty: the option is at `at`
    }
};

namespace {

// Each output option fills its own optional member of Options through the member pointer in its
// table entry. A second use throws, and so does an empty value. "-" is kept as a file name
// (standard output), but --frames - throws "needs a directory".
void setOnce(Options& options, const CommandOption& output, std::string value) {
    const std::string name(output.name);
    std::optional<std::string>& slot = options.*output.output;
    if (slot) throw UsageError("option " + name + " is given twice");
    if (output.value == OptionValue::directory && (value.empty() || value == "-"))
        throw UsageError("option " + name + " needs a directory");
    if (value.empty()) throw UsageError("option " + name + " needs a file name");
    slot = std::move(value);
}

void takeOutput(OptionReader& reader, const CommandOption& option) {
    setOnce(reader.options, option, reader.value(option));
}

// --set and --keys, which the studio takes too.
void takeSessionStart(OptionReader& reader, const CommandOption& /*option*/) {
    // The shared reader takes the word at `at` and may move `at` past a value it consumes.
    reader.start.take(reader.args, reader.at);
}

// Two outputs that name the same file would overwrite each other.
void checkOutputsDiffer(const Options& options) {
    const auto outputs = commandOptions();
    // Each pair is compared once (b > a). Entries with no output (--size, --threads and the like)
    // and directory outputs are skipped, so only file names are compared. Two "-" count as the
    // same name: --state - --stats - throws "both name '-'".
    for (size_t a = 0; a < outputs.size(); ++a) {
        for (size_t b = a + 1; b < outputs.size(); ++b) {
            if (outputs[a].output == nullptr || outputs[b].output == nullptr) continue;
            if (outputs[a].value == OptionValue::directory || outputs[b].value == OptionValue::directory)
                continue;
            const std::optional<std::string>& path = options.*outputs[a].output;
            // The check on `path` keeps two unset outputs from matching as equal.
            if (path && path == options.*outputs[b].output) {
                throw UsageError(std::string(outputs[a].name) + " and " + std::string(outputs[b].name) +
                                 " both name '" + printable(*path) + "'");
            }
        }
    }
}

// True when any output option was given at all, even as "-".
bool asksForOutput(const Options& options) {
    return std::ranges::any_of(commandOptions(), [&](const CommandOption& option) {
        return option.output != nullptr && (options.*option.output).has_value();
    });
}

void takeSize(OptionReader& reader, const CommandOption& option) {
    // parseImageSize checks the "WxH" form and the sides' range. The value is taken before the
    // check for a repeat, so `at` moves past it either way.
    const std::string size = reader.value(option);
    if (reader.options.size) throw UsageError("option --size is given twice");
    reader.options.size = parseImageSize(size, "--size");
}

// "2": a whole number of 1 to maxThreads, nothing else.
int parseThreads(std::string_view text) {
    long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') value = maxThreads + 1;
        if (value <= maxThreads) value = value * 10 + (c - '0');
    }
    if (text.empty() || value < 1 || value > maxThreads) {
        throw UsageError("bad --threads '" + printable(text) + "': expected a whole number of 1 to " +
                         std::to_string(maxThreads));
    }
    return static_cast<int>(value);
}

void takeThreads(OptionReader& reader, const CommandOption& option) {
    const std::string threads = reader.value(option);
    // A threads value of 0 means not given; parseThreads never returns 0.
    if (reader.options.threads != 0) throw UsageError("option --threads is given twice");
    reader.options.threads = parseThreads(threads);
}

// A plain flag; giving it twice does no harm.
void takeReference(OptionReader& reader, const CommandOption& /*option*/) { reader.options.reference = true; }

// The options that are the whole request: whatever else the line holds is not read.
template <Options::Action action>
void takeAction(OptionReader& reader, const CommandOption& /*option*/) {
    // Once the action is no longer run, parseOptions returns right after this handler, so words
    // after it are never read.
    reader.options.action = action;
}

// --lesson NAME: the whole request, a lesson to check.
void takeLesson(OptionReader& reader, const CommandOption& option) {
    std::string lesson = reader.value(option);
    if (lesson.empty())
        throw UsageError("option --lesson needs a lesson's name; the lessons are " + lessonNames());
    reader.options.action = Options::Action::lesson;
    reader.options.lesson = std::move(lesson);
}

// --complete: every word after it is the shell's.
void takeComplete(OptionReader& reader, const CommandOption& option) {
    reader.options.action = Options::Action::complete;
    // The word is either "--complete" or "--complete=WORD", and in the second form the text after
    // "=" becomes the first word: "--complete=" adds one empty word. The words after it are copied
    // as they are, even those that start with "-".
    const std::string_view arg = reader.args[reader.at];
    if (arg.size() > option.name.size())
        reader.options.completeWords.emplace_back(arg.substr(option.name.size() + 1));
    reader.options.completeWords.insert(reader.options.completeWords.end(),
                                        reader.args.begin() + reader.at + 1, reader.args.end());
    reader.at = reader.args.size();
}

// The order of the entries fixes the order of the help page's options, the synopsis and the pairs
// that checkOutputsDiffer tests. The name lookup returns the first entry that matches.
std::vector<CommandOption> makeOptions() {
    using Value = OptionValue;
    return {
        {.name = "--set",
         .argument = "NAME=VALUE",
         .value = Value::setting,
         .help = "sets a parameter (see Parameters) before the first key; repeatable, applied in order",
         .take = takeSessionStart,
         .repeatable = true},
        {.name = "--keys",
         .argument = "SCRIPT",
         .value = Value::script,
         .help = "key presses, one character each, delivered as the scene's program receives them (see "
                 "Keys); a number repeats the key after it (\"300s2h\": 300 presses of s, then 2 of h), "
                 "and [NAME=VALUE] sets a parameter at that point: \"100s[keyStep=0.001]1000s\"",
         .take = takeSessionStart},
        {.name = "--state",
         .argument = "FILE",
         .value = Value::file,
         .help = "the final state of every particle as CSV, row by row: i,j,x,y,z,vx,vy,vz,pinned",
         .output = &Options::statePath,
         .take = takeOutput},
        {.name = "--stats",
         .argument = "FILE",
         .value = Value::file,
         .help = "one CSV line per stepping press: "
                 "press,key,time,kinetic,gravity,elastic,max_strain,nonfinite",
         .output = &Options::statsPath,
         .take = takeOutput},
        {.name = "--stability",
         .argument = "FILE",
         .value = Value::file,
         .help =
             "the cloth after SCRIPT linearised, one CSV line per method: "
             "method,omega_max,damping_max,critical_step,key_ratio,move_ratio,estimate (rad/s, 1/s, s; a "
             "ratio is the step taken over the critical step, the longest step under which no motion grows "
             "faster than 0.1 % a second; inf: no limit, 0: no stable step; estimate: yes where the limit "
             "comes from part of the cloth's motions, may-be-high where that part may miss the one that "
             "decides it). Lines starting with # follow: while the cloth buckles of itself, how fast; "
             "while the ground, the sphere or selfCollision is on, that contact is not in the "
             "linearisation",
         .output = &Options::stabilityPath,
         .take = takeOutput},
        {.name = "--modes",
         .argument = "FILE",
         .value = Value::file,
         .help =
             "the motions behind --stability's limits, one CSV line per point: "
             "kind,re,im,omega,gamma and a column per method (symplectic-euler,explicit-euler,verlet,rk4,"
             "implicit-euler,xpbd), the growth of the point in one sub-step of the key's step. kind "
             "eigenvalue: re and im of an eigenvalue lambda of the damped linearised cloth (1/s; one of "
             "each complex pair) and |R(h lambda)| under explicit Euler, RK4, implicit Euler and XPBD "
             "(taken as implicit Euler's map, its map on one mode); kind pair: a mode's omega (rad/s) and "
             "gamma (1/s) and the growth of a lone spring with them under symplectic Euler and Verlet. "
             "Columns that do not apply to a kind are empty",
         .output = &Options::modesPath,
         .take = takeOutput},
        {.name = "--plane",
         .argument = "FILE",
         .value = Value::file,
         .help = "the planes of stability of the cloth after SCRIPT as SVG: the eigenvalues as h lambda "
                 "against the regions of explicit Euler, RK4 and implicit Euler, and the modes as (h omega, "
                 "h gamma) against symplectic Euler's and Verlet's, h the key's step per sub-step; the "
                 "method in use is shaded, the others outlined and named in a legend, on a dark ground of "
                 "its own",
         .output = &Options::planePath,
         .take = takeOutput},
        {.name = "--png",
         .argument = "FILE",
         .value = Value::file,
         .help = "the picture the scene's window shows after SCRIPT, as PNG",
         .output = &Options::pngPath,
         .take = takeOutput},
        {.name = "--frames",
         .argument = "DIR",
         .value = Value::directory,
         .help = "one PNG per key press: DIR/frame-000000.png is the start, frame-N the picture after "
                 "press N (at least 6 digits, more for longer scripts). DIR is made if missing (its parent "
                 "must exist); frames already there are overwritten, others are left alone",
         .output = &Options::framesDir,
         .take = takeOutput},
        {.name = "--size",
         .argument = "WxH",
         .value = Value::size,
         .help = "the pictures' size in pixels, e.g. 640x480, each side 1 to " +
                 std::to_string(maxImageSide) +
                 "; by default the scene's window size. The view is the window's: a size that is not square "
                 "stretches it",
         .take = takeSize},
        {.name = "--threads",
         .argument = "N",
         .value = Value::count,
         .help = "threads of the step, 1 to " + std::to_string(maxThreads) +
                 "; by default one per core (a grid too small to gain from more takes one)",
         .take = takeThreads},
        {.name = "--reference",
         .value = Value::none,
         .help = "step by the plain reference methods instead of the fast path; the results are the same "
                 "to the last bit, only slower",
         .take = takeReference},
        {.name = "--list",
         .value = Value::none,
         .help = "lists the scenes, their grids and their window titles",
         .take = takeAction<Options::Action::list>,
         .alone = true},
        {.name = "--lessons",
         .value = Value::none,
         .help = "lists the lessons built in, and their titles",
         .take = takeAction<Options::Action::lessons>,
         .alone = true},
        {.name = "--lesson",
         .argument = "NAME",
         .value = Value::lesson,
         .help =
             "does every step of the lesson (a built-in one, or a file NAME.md) and prints each number it "
             "states beside the one the run gives; exit status 3 when one is off",
         .take = takeLesson,
         .alone = true},
        {.name = "--help",
         .alias = "-h",
         .value = Value::none,
         .help = "shows this help",
         .take = takeAction<Options::Action::help>,
         .alone = true},
        {.name = "--version",
         .value = Value::none,
         .help = "shows the version",
         .take = takeAction<Options::Action::version>,
         .alone = true},
        {.name = "--complete",
         .argument = "WORD...",
         .value = Value::rest,
         .help =
             "for the shell's completion: the candidates for the last WORD (the one being typed, maybe "
             "empty) after the words before it, one a line; a line \"@file\" or \"@directory\" alone asks "
             "the shell for a file or a directory name instead",
         .take = takeComplete,
         .alone = true},
    };
}

// The parameter's description, then "; ", then its range as rangeOf gives it, then its unit when
// it has one.
std::string parameterHelp(const Parameter& parameter) {
    std::string text(parameter.description);
    text.append("; ").append(rangeOf(parameter));
    if (!parameter.unit.empty()) text.append(" ").append(parameter.unit);
    return text;
}

// The forms of the command line, from the table: a run with every option that is not alone, then
// the options that are.
std::vector<std::string> synopsis() {
    std::string run = "clothsim SCENE";
    std::string alone = "clothsim";
    std::string complete;
    for (const CommandOption& option : commandOptions()) {
        std::string form(option.name);
        if (!option.argument.empty()) form.append(" ").append(option.argument);
        if (option.value == OptionValue::rest) {
            complete = "clothsim " + form;
        } else if (option.alone) {
            alone.append(alone == "clothsim" ? " " : " | ").append(form);
        } else {
            run.append(" [").append(form).append(option.repeatable ? "]..." : "]");
        }
    }
    std::vector<std::string> forms{run, alone};
    if (!complete.empty()) forms.push_back(complete);
    return forms;
}

}  // namespace

std::span<const CommandOption> commandOptions() {
    // The table is built once, on the first call. Spans and pointers into it stay valid for the
    // rest of the run.
    static const std::vector<CommandOption> options = makeOptions();
    return options;
}

const CommandOption* findCommandOption(std::string_view arg) {
    // Only the part before "=" is compared with the name, so "--state=out.csv" finds --state. An
    // alias is compared with the whole word, so "-h" matches but "-h=x" does not.
    const std::string_view name = arg.substr(0, arg.find('='));
    for (const CommandOption& option : commandOptions()) {
        if (name == option.name || (!option.alias.empty() && arg == option.alias)) return &option;
    }
    return nullptr;
}

Options parseOptions(std::span<const std::string> args) {
    OptionReader reader{args};
    for (; reader.at < args.size(); ++reader.at) {
        const std::string& arg = args[reader.at];
        // A word of one character, "-" among them, is not an option; it is looked up as a scene.
        if (arg.size() > 1 && arg[0] == '-') {
            const CommandOption* option = findCommandOption(arg);
            if (option == nullptr)
                throw UsageError("unknown option '" + printable(arg) + "' (see clothsim --help)");
            // An option that takes no value, written with one ("--list=x"), throws here.
            if (option->argument.empty() && arg != option->name && arg != option->alias)
                throw UsageError("option " + std::string(option->name) + " takes no value");
            option->take(reader, *option);
            // For an action that stands alone, a fresh Options is returned holding only the
            // action, the completion words and the lesson. Any scene or option read before it is
            // dropped: "tablecloth --state x --help" just shows the help.
            if (reader.options.action == Options::Action::run) continue;
            Options request;
            request.action = reader.options.action;
            request.completeWords = std::move(reader.options.completeWords);
            request.lesson = std::move(reader.options.lesson);
            return request;
        }
        if (reader.options.scene != nullptr) {
            throw UsageError("one scene only, but '" + printable(arg) + "' follows '" +
                             std::string(reader.options.scene->name) + "'");
        }
        // sceneNamed is left to reject a name that is not a scene.
        reader.options.scene = &sceneNamed(arg);
    }
    Options& options = reader.options;
    if (options.scene == nullptr) throw UsageError("no scene given; the scenes are " + sceneNames());
    // Settings and keys are resolved only here, because the scene they apply to may come after
    // them on the line.
    SessionStart session = reader.start.finish(*options.scene);
    options.settings = std::move(session.settings);
    options.script = std::move(session.script);
    options.warnings = std::move(session.warnings);
    checkOutputsDiffer(options);
    // The size only matters to the pictures, so without --png or --frames it is refused.
    if (options.size && !options.pngPath && !options.framesDir) {
        throw UsageError("option --size needs --png or --frames");
    }
    // A run that asks for nothing at all shows the final state.
    if (!asksForOutput(options)) options.statePath.emplace("-");
    return options;
}

// The options section is built from the same table that parseOptions reads, so the help and the
// parser list the same options.
HelpPage clothsimHelp() {
    HelpPage page;
    page.title = "clothsim";
    page.names = {"clothsim"};
    page.summary = "run the cloth scenes without a window";
    page.synopsis = synopsis();
    page.description = {
        "Runs one of the cloth scenes without a window: the keys of SCRIPT are pressed one after the "
        "other, exactly as in the scene's program, and the result is written out. The same command "
        "gives the same bytes on every run.",
    };

    // Each section's reference is used before the next emplace_back, which may move the vector's
    // elements.
    HelpSection& options = page.sections.emplace_back(HelpSection{"Options"});
    options.entry("", "SCENE", "one of " + sceneNames() + " (see --list)");
    for (const CommandOption& option : commandOptions()) {
        std::string name(option.name);
        // An alias shares the entry of its option: "--help, -h".
        if (!option.alias.empty()) name.append(", ").append(option.alias);
        options.entry(name, std::string(option.argument), option.help);
    }

    HelpSection& keys = page.sections.emplace_back(HelpSection{"Keys"});
    for (const KeyMeaning& meaning : keyMeanings())
        keys.entry(std::string(1, meaning.key), "", std::string(meaning.action));
    keys.paragraph(
        "Every other character is a key that does nothing (clothsim names each on standard error), but for "
        "digits, which count the key after them, and \"[\", which starts a setting.");

    HelpSection& parameters = page.sections.emplace_back(HelpSection{"Parameters"});
    parameters.paragraph(
        "What --set NAME=VALUE and [NAME=VALUE] change; unless set, each scene has its own values. "
        "Numbers are written as C writes them (0.001, 1e-3).");
    // Every parameter is listed with its range, whatever the scene.
    for (const Parameter& parameter : clothsim::parameters()) {
        parameters.entry(std::string(parameter.name), "", parameterHelp(parameter));
    }

    page.sections.emplace_back(HelpSection{"Files"})
        .paragraph(
            "FILE may be - for standard output. Without any of --state, --stats, --stability, --modes, "
            "--plane, --png and --frames the state goes to standard output.")
        .paragraph(
            "A file is written whole or not at all: to a temporary file beside it, then renamed over it, "
            "keeping its permissions. Through a symbolic link the file it ends at is replaced (made, if "
            "the link dangles); the link stays. A device or FIFO (/dev/null, a pipe, /dev/stdout) is "
            "written where it is; a block device or a socket is refused. A reader that stops reading "
            "(clothsim ... | head) ends the run as it ends the standard tools: by SIGPIPE, without a word.")
        .paragraph(
            "Pictures are drawn by Mesa's software renderer and need no display; the same command gives "
            "the same bytes on every run.");

    page.sections.emplace_back(HelpSection{"Exit status"})
        .entry("0", "", "done")
        .entry("1", "", "a file could not be written, or a picture drawn")
        .entry("2", "", "bad input; one line on standard error names the problem and the valid choices")
        .entry("3", "", "a number that a lesson states is off the run's by more than its tolerance");

    HelpSection& examples = page.sections.emplace_back(HelpSection{"Examples", {}, true});
    examples.literal(
        "clothsim --list\n"
        "clothsim tablecloth --keys 300s --state final.csv\n"
        "clothsim flag --keys 100s5h --stats - | column -ts,\n"
        "clothsim tablecloth --stability - | column -ts,\n"
        "clothsim tablecloth --keys 200s30xw --png table.png\n"
        "clothsim tablecloth --set keyStep=0.002 --keys 1500s --state -\n"
        "clothsim falling_cloth --keys \"100s[keyStep=0.001]1000s\" --stats -");
    return page;
}

// The help page rendered as text, which main prints for --help.
std::string usage() { return helpText(clothsimHelp()); }

}  // namespace clothsim
