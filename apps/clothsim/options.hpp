#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "io/arguments.hpp"
#include "io/printable.hpp"
#include "io/script.hpp"
#include "model/scene.hpp"

namespace clothsim {

// What one command line asks for.
struct Options {
    enum class Action { run, help, version, list, lessons, lesson };
    Action action = Action::run;
    const Scene* scene = nullptr;
    std::string lesson;             // --lesson NAME: a built-in lesson's name, or a lesson file (NAME.md)
    std::vector<Setting> settings;  // --set, in order: applied after the scene is built
    Script script;
    std::optional<std::string> statePath;  // "-" is standard output
    std::optional<std::string> statsPath;
    std::optional<std::string> stabilityPath;  // the stability analysis of the state after the script
    std::optional<std::string> pngPath;        // the picture after the script
    std::optional<std::string> framesDir;      // one picture per key press
    std::optional<ImageSize> size;             // of the pictures; unset: the scene's window size
    bool reference = false;                    // step by the plain reference methods
    int threads = 0;                           // of the fast step; 0: one per core
};

// The most threads --threads takes.
inline constexpr int maxThreads = 64;

// Throws UsageError for anything it cannot take, with a message that names the problem; every
// setting, of --set and of the script, is checked against the scene here, before a run starts.
Options parseOptions(std::span<const std::string> args);

std::string usage();

}  // namespace clothsim
