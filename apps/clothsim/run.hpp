#pragma once

#include "options.hpp"

namespace clothsim {

// Runs the scene through the script and writes what the options ask for. Throws WriteError.
void run(const Options& options);

}  // namespace clothsim
