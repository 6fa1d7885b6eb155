#include "options.hpp"


namespace clothsim {

namespace {

std::string sceneNames() {
    std::string names;
    for (const Scene& scene : allScenes()) {
        if (!names.empty()) names += ", ";
        names += scene.name;
    }
    return names;
}

// "--name VALUE" or "--name=VALUE"; returns nullopt when `arg` is not option `name`.
std::optional<std::string> valueOf(std::string_view name, std::span<const std::string> args, size_t& at) {
    const std::string_view arg = args[at];
    if (arg == name) {
        if (at + 1 >= args.size()) throw UsageError("option " + std::string(name) + " needs a value");
        return args[++at];
    }
    if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') {
        return std::string(arg.substr(name.size() + 1));
    }
    return std::nullopt;
}

void setOnce(std::optional<std::string>& slot, std::string_view name, std::string value) {
    if (slot) throw UsageError("option " + std::string(name) + " is given twice");
    if (value.empty()) throw UsageError("option " + std::string(name) + " needs a file name");
    slot = std::move(value);
}

Options only(Options::Action action) {
    Options options;
    options.action = action;
    return options;
}

}  // namespace

Options parseOptions(std::span<const std::string> args) {
    Options options;
    std::optional<std::string> keys;
    for (size_t at = 0; at < args.size(); ++at) {
        const std::string& arg = args[at];
        if (arg == "--help" || arg == "-h") return only(Options::Action::help);
        if (arg == "--version") return only(Options::Action::version);
        if (arg == "--list") return only(Options::Action::list);
        if (auto value = valueOf("--keys", args, at)) {
            if (keys) throw UsageError("option --keys is given twice");
            keys = std::move(*value);
        } else if (auto state = valueOf("--state", args, at)) {
            setOnce(options.statePath, "--state", std::move(*state));
        } else if (auto stats = valueOf("--stats", args, at)) {
            setOnce(options.statsPath, "--stats", std::move(*stats));
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw UsageError("unknown option '" + printable(arg) + "' (see clothsim --help)");
        } else if (options.scene != nullptr) {
            throw UsageError("one scene only, but '" + printable(arg) + "' follows '" +
                             std::string(options.scene->name) + "'");
        } else {
            options.scene = findScene(arg);
            if (options.scene == nullptr) {
                throw UsageError("unknown scene '" + printable(arg) + "'; the scenes are " + sceneNames());
            }
        }
    }
    if (options.scene == nullptr) throw UsageError("no scene given; the scenes are " + sceneNames());
    if (keys) options.script = parseScript(*keys);
    if (options.statePath && options.statePath == options.statsPath) {
        throw UsageError("--state and --stats both name '" + printable(*options.statePath) + "'");
    }
    if (!options.statePath && !options.statsPath) options.statePath = "-";
    return options;
}

std::string usage() {
    return "usage: clothsim SCENE [--keys SCRIPT] [--state FILE] [--stats FILE]\n"
           "       clothsim --list | --help | --version\n"
           "\n"
           "Runs one of the cloth scenes without a window: the keys of SCRIPT are pressed one\n"
           "after the other, exactly as in the scene's program, and the result is written out.\n"
           "\n"
           "  SCENE          " + sceneNames() + "\n"
           "  --keys SCRIPT  key presses, one character each; a number repeats the key after it\n"
           "                 (\"300s2h\": 300 presses of s, then 2 of h). Keys:\n"
           "                   s          one time step\n"
           "                   h H u U n N  move the corner particle (0, 0) by 0.1 along +y -y +x -x\n"
           "                              +z -z, then one step\n"
           "                   x X y Y z Z  move the eye by 0.1;  w W  outlines / filled\n"
           "                 other characters do nothing\n"
           "  --state FILE   final particle state as CSV: i,j,x,y,z,vx,vy,vz,pinned\n"
           "  --stats FILE   one CSV line per stepping press:\n"
           "                 press,key,time,kinetic,gravity,elastic,max_strain,nonfinite\n"
           "  --list         the scenes and their window titles\n"
           "\n"
           "FILE may be - for standard output. Without --state or --stats the state goes to\n"
           "standard output. Exit status: 0 done, 1 a file could not be written, 2 bad input.\n";
}

}  // namespace clothsim
