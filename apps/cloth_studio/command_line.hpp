#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "io/session_start.hpp"

namespace clothsim {

// What cloth_studio's command line asks for.
struct StudioOptions {
    bool help = false;
    SessionStart start;                         // the scene (tablecloth if none), --set and --keys
    std::optional<std::string> frameTimesPath;  // --frame-times FILE
    std::vector<std::string> glut;              // what GLUT is handed: the rest, in order
};

// `cloth_studio [SCENE] [--set NAME=VALUE]... [--keys SCRIPT] [--frame-times FILE] [GLUT
// options]`, without the program's name. Single-dash options are GLUT's (-display and -geometry
// with their values); an option of two dashes that is not the studio's is refused. Throws
// UsageError, naming the valid choices, before anything opens.
StudioOptions parseStudioOptions(std::span<const std::string> args);

std::string studioUsage();

}  // namespace clothsim
