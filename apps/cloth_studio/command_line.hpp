#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "io/help_page.hpp"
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

// One option of the studio's own, as --help and the manual page show it.
struct StudioOption {
    std::string_view name;      // "--frame-times"
    std::string_view argument;  // "FILE"; empty for a switch
    std::string_view help;
    bool repeatable = false;
};

// The studio's own options, in the order --help lists them; the parser names them from here.
std::span<const StudioOption> studioOptions();

// The studio's documentation: --help prints it, the manual page is made from it.
HelpPage studioHelp();
std::string studioUsage();

}  // namespace clothsim
