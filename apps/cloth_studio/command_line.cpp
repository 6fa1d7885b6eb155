#include "command_line.hpp"

#include <utility>

#include "io/printable.hpp"

namespace clothsim {

namespace {

constexpr const char* defaultScene = "tablecloth";

// GLUT's options that take the next word as their value.
bool takesValue(std::string_view option) { return option == "-display" || option == "-geometry"; }

}  // namespace

StudioOptions parseStudioOptions(std::span<const std::string> args) {
    StudioOptions options;
    SessionStartReader start;
    const Scene* scene = nullptr;
    for (std::size_t at = 0; at < args.size(); ++at) {
        const std::string& arg = args[at];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            return options;
        }
        if (start.take(args, at)) continue;
        if (auto path = optionValue("--frame-times", args, at)) {
            if (options.frameTimesPath) throw UsageError("option --frame-times is given twice");
            if (path->empty()) throw UsageError("option --frame-times needs a file name");
            options.frameTimesPath = std::move(*path);
        } else if (arg.starts_with("--")) {
            throw UsageError(
                "unknown option '" + printable(arg) +
                "'; the studio's are --set, --keys, --frame-times and --help, GLUT's have one dash");
        } else if (arg.starts_with('-')) {
            options.glut.push_back(arg);
            if (takesValue(arg) && at + 1 < args.size()) options.glut.push_back(args[++at]);
        } else if (scene != nullptr) {
            throw UsageError("one scene only, but '" + printable(arg) + "' follows '" +
                             std::string(scene->name) + "'");
        } else {
            scene = &sceneNamed(arg);
        }
    }
    options.start = start.finish(scene != nullptr ? *scene : *findScene(defaultScene));
    return options;
}

std::string studioUsage() {
    return "usage: cloth_studio [SCENE] [--set NAME=VALUE]... [--keys SCRIPT] [--frame-times FILE]\n"
           "                    [GLUT options]\n"
           "One window for every scene; press ? in it for the keys and the mouse.\n"
           "\n"
           "  SCENE          one of " +
           sceneNames() + " (default " + defaultScene +
           ")\n"
           "  --set NAME=VALUE\n"
           "                 sets a parameter before the first key, as the lab does; repeatable, in\n"
           "                 order (clothsim --help lists the parameters)\n"
           "  --keys SCRIPT  presses a clothsim script once the window is open, as if typed\n"
           "  --frame-times FILE  one line per frame drawn: the seconds since the frame before,\n"
           "                 and the steps it took (seconds,steps)\n"
           "GLUT options (-display, -geometry, ...) go to GLUT. Exit status: 0 done, 1 FILE could not\n"
           "be written, 2 bad input.\n";
}

}  // namespace clothsim
