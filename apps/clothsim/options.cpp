#include "options.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "io/session_start.hpp"
#include "session/parameters.hpp"
#include "studio/lesson.hpp"

namespace clothsim {

namespace {

// The options that name where a result goes: the Options member each sets, and whether it names one
// file ("-" for standard output) or a directory of many (never standard output).
struct OutputOption {
    std::string_view name;
    std::optional<std::string> Options::*path;
    bool directory;
};

constexpr OutputOption outputOptions[] = {
    {"--state", &Options::statePath, false},         {"--stats", &Options::statsPath, false},
    {"--stability", &Options::stabilityPath, false}, {"--png", &Options::pngPath, false},
    {"--frames", &Options::framesDir, true},
};

void setOnce(Options& options, const OutputOption& output, std::string value) {
    const std::string name(output.name);
    std::optional<std::string>& slot = options.*output.path;
    if (slot) throw UsageError("option " + name + " is given twice");
    if (output.directory && (value.empty() || value == "-"))
        throw UsageError("option " + name + " needs a directory");
    if (value.empty()) throw UsageError("option " + name + " needs a file name");
    slot = std::move(value);
}

// Takes args[at] when it is an output option; false when it is none.
bool takeOutput(Options& options, std::span<const std::string> args, size_t& at) {
    for (const OutputOption& output : outputOptions) {
        if (auto value = optionValue(output.name, args, at)) {
            setOnce(options, output, std::move(*value));
            return true;
        }
    }
    return false;
}

// Two outputs that name the same file would overwrite each other.
void checkOutputsDiffer(const Options& options) {
    for (size_t a = 0; a < std::size(outputOptions); ++a) {
        for (size_t b = a + 1; b < std::size(outputOptions); ++b) {
            if (outputOptions[a].directory || outputOptions[b].directory) continue;
            const std::optional<std::string>& path = options.*outputOptions[a].path;
            if (path && path == options.*outputOptions[b].path) {
                throw UsageError(std::string(outputOptions[a].name) + " and " +
                                 std::string(outputOptions[b].name) + " both name '" + printable(*path) +
                                 "'");
            }
        }
    }
}

bool asksForOutput(const Options& options) {
    return std::ranges::any_of(
        outputOptions, [&](const OutputOption& output) { return (options.*output.path).has_value(); });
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

// Every parameter with its values, and what it is on the next line.
std::string parameterList() {
    constexpr size_t nameWidth = 20;
    std::string list;
    for (const Parameter& p : parameters()) {
        std::string line(2, ' ');
        line += p.name;
        line.resize(std::max(line.size() + 1, nameWidth), ' ');
        line += rangeOf(p);
        if (!p.unit.empty()) line.append(" ").append(p.unit);
        line.append("\n").append(nameWidth + 2, ' ').append(p.description).append("\n");
        list += line;
    }
    return list;
}

Options only(Options::Action action) {
    Options options;
    options.action = action;
    return options;
}

}  // namespace

Options parseOptions(std::span<const std::string> args) {
    Options options;
    SessionStartReader start;
    for (size_t at = 0; at < args.size(); ++at) {
        const std::string& arg = args[at];
        if (arg == "--help" || arg == "-h") return only(Options::Action::help);
        if (arg == "--version") return only(Options::Action::version);
        if (arg == "--list") return only(Options::Action::list);
        if (arg == "--lessons") return only(Options::Action::lessons);
        if (auto lesson = optionValue("--lesson", args, at)) {
            Options checking = only(Options::Action::lesson);
            if (lesson->empty())
                throw UsageError("option --lesson needs a lesson's name; the lessons are " + lessonNames());
            checking.lesson = std::move(*lesson);
            return checking;
        }
        if (takeOutput(options, args, at) || start.take(args, at)) continue;
        if (arg == "--reference") {
            options.reference = true;
        } else if (auto threads = optionValue("--threads", args, at)) {
            if (options.threads != 0) throw UsageError("option --threads is given twice");
            options.threads = parseThreads(*threads);
        } else if (auto size = optionValue("--size", args, at)) {
            if (options.size) throw UsageError("option --size is given twice");
            options.size = parseImageSize(*size, "--size");
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw UsageError("unknown option '" + printable(arg) + "' (see clothsim --help)");
        } else if (options.scene != nullptr) {
            throw UsageError("one scene only, but '" + printable(arg) + "' follows '" +
                             std::string(options.scene->name) + "'");
        } else {
            options.scene = &sceneNamed(arg);
        }
    }
    if (options.scene == nullptr) throw UsageError("no scene given; the scenes are " + sceneNames());
    SessionStart session = start.finish(*options.scene);
    options.settings = std::move(session.settings);
    options.script = std::move(session.script);
    checkOutputsDiffer(options);
    if (options.size && !options.pngPath && !options.framesDir) {
        throw UsageError("option --size needs --png or --frames");
    }
    // A run that asks for nothing at all shows the final state.
    if (!asksForOutput(options)) options.statePath = "-";
    return options;
}

std::string usage() {
    return "usage: clothsim SCENE [--set NAME=VALUE]... [--keys SCRIPT] [--state FILE]\n"
           "                      [--stats FILE] [--stability FILE] [--png FILE]\n"
           "                      [--frames DIR] [--size WxH] [--threads N] [--reference]\n"
           "       clothsim --lesson NAME | --lessons | --list | --help | --version\n"
           "\n"
           "Runs one of the cloth scenes without a window: the keys of SCRIPT are pressed one\n"
           "after the other, exactly as in the scene's program, and the result is written out.\n"
           "\n"
           "  SCENE          " +
           sceneNames() +
           "\n"
           "  --keys SCRIPT  key presses, one character each; a number repeats the key after it\n"
           "                 (\"300s2h\": 300 presses of s, then 2 of h). Keys:\n"
           "                   s          one time step\n"
           "                   h H u U n N  move the corner particle (0, 0) by 0.1 along +y -y +x -x\n"
           "                              +z -z, then one step\n"
           "                   x X y Y z Z  move the eye by 0.1;  w W  outlines / filled\n"
           "                 other characters do nothing. [NAME=VALUE] sets a parameter at that\n"
           "                 point: \"100s[keyStep=0.001]1000s\"\n"
           "  --set NAME=VALUE\n"
           "                 sets a parameter (below) before the first key; repeatable, in order\n"
           "  --state FILE   final particle state as CSV: i,j,x,y,z,vx,vy,vz,pinned\n"
           "  --stats FILE   one CSV line per stepping press:\n"
           "                 press,key,time,kinetic,gravity,elastic,max_strain,nonfinite\n"
           "  --stability FILE  the cloth after SCRIPT linearised, one CSV line per method:\n"
           "                 method,omega_max,damping_max,critical_step,key_ratio,move_ratio\n"
           "                 (rad/s, 1/s, s; a ratio is the step taken over the critical\n"
           "                 step; inf: no limit, 0: no stable step)\n"
           "  --png FILE     the picture the scene's window shows after SCRIPT, as PNG\n"
           "  --frames DIR   one PNG per key press: DIR/frame-000000.png is the start, frame-N\n"
           "                 the picture after press N (at least 6 digits, more for longer\n"
           "                 scripts). DIR is made if missing (its parent must exist); frames\n"
           "                 already there are overwritten, others are left alone\n"
           "  --size WxH     picture size in pixels, e.g. 640x480, each side 1 to " +
           std::to_string(maxImageSide) +
           ";\n"
           "                 default the scene's window size. The view is the window's:\n"
           "                 a non-square size stretches it\n"
           "  --threads N    threads of the step, 1 to " +
           std::to_string(maxThreads) +
           "; default one per core (grids too small to gain\n"
           "                 from more take one)\n"
           "  --reference    step by the plain reference methods instead of the fast path; the\n"
           "                 results are the same to the last bit, only slower\n"
           "  --list         the scenes and their window titles\n"
           "  --lessons      the lessons built in, and their titles\n"
           "  --lesson NAME  does every step of the lesson (a built-in one, or a file NAME.md) and\n"
           "                 prints each number it states beside the one the run gives; exit\n"
           "                 status 3 when one is off\n"
           "\n"
           "Parameters (unless set, each scene's own values; windStrength in the flags only):\n" +
           parameterList() +
           "\n"
           "FILE may be - for standard output. Without any of --state, --stats, --stability,\n"
           "--png and --frames the state goes to standard output. A file is written whole or not\n"
           "at all: to a temporary file beside it, then renamed over it, keeping its permissions.\n"
           "Through a symbolic link the file it ends at is replaced (made, if the link\n"
           "dangles); the link stays. A device or FIFO (/dev/null, a pipe, /dev/stdout) is\n"
           "written where it is; a block device or a socket is refused.\n"
           "Pictures are drawn by Mesa's software renderer and need no display; the same\n"
           "command gives the same bytes on every run.\n"
           "Exit status: 0 done, 1 a file could not be written (or a picture drawn), 2 bad input,\n"
           "3 a lesson's number is off.\n";
}

}  // namespace clothsim
