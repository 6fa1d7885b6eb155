#pragma once

namespace clothsim {

// cloth_studio's main: `cloth_studio [SCENE] [GLUT options]`. Opens the studio's window on SCENE
// (tablecloth when none is named) and runs GLUT's event loop until Escape or the window closes.
int runStudio(int argc, char** argv);

}  // namespace clothsim
