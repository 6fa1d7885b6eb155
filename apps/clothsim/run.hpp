#pragma once

#include "options.hpp"

namespace clothsim {

// Runs the scene, with the settings of --set, through the script and writes what the options ask
// for. Throws WriteError, and ParameterError for a setting that parseOptions did not check.
void run(const Options& options);

}  // namespace clothsim
