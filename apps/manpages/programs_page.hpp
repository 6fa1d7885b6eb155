#pragma once

#include "io/help_page.hpp"

namespace clothsim {

// The manual page of the seven windowed programs, installed as clothsim-SCENE: written from the
// scene table (each program's cloth, window title, window size and place, time steps) and the key
// table.
HelpPage programsHelp();

}  // namespace clothsim
