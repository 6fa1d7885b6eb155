#pragma once

namespace clothsim {

// cloth_studio's main (see studioUsage): opens the studio's window on the scene, with the settings
// and the script of the command line, and runs GLUT's event loop until Escape or the window closes.
int runStudio(int argc, char** argv);

}  // namespace clothsim
