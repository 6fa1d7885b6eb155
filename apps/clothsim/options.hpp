#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "printable.hpp"
#include "scene.hpp"
#include "script.hpp"

namespace clothsim {

// What one command line asks for.
struct Options {
    enum class Action { run, help, version, list };
    Action action = Action::run;
    const Scene* scene = nullptr;
    std::vector<KeyRun> script;
    std::optional<std::string> statePath;  // "-" is standard output
    std::optional<std::string> statsPath;
};

// Throws UsageError for anything it cannot take, with a message that names the problem.
Options parseOptions(std::span<const std::string> args);

std::string usage();

}  // namespace clothsim
