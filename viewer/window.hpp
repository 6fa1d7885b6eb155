#pragma once

#include <string_view>

#include "model/scene.hpp"
#include "session/keys.hpp"

namespace clothsim {

// Runs one program: builds the scene's cloth, places the eye, opens the scene's GLUT window
// (the command line goes to GLUT unchanged) and hands control to GLUT's event loop, which does
// not return. Only the display and keyboard callbacks are registered: nothing moves by itself.
int runScene(const Scene& scene, int argc, char** argv);
// The same for the scene of that name; a name that names no scene ends the program with a
// message on stderr and exit status 2 before anything else happens.
int runScene(std::string_view sceneName, int argc, char** argv);

// GLUT's start-up, shared by every window: glutInit with the command line (unchanged), a
// double-buffered RGBA window with a depth buffer, its size and position requested after glutInit
// so that they win over a -geometry, and the UTF-8 title handed over in the encoding GLUT gives X.
void openWindow(std::string_view titleUtf8, int width, int height, int x, int y, int& argc, char** argv);

// Fixed OpenGL state of every window: background, depth test, perspective projection.
void initGraphics();
// GLUT display callback: draws the current cloth from the current eye and swaps buffers.
void renderCloth();
// GLUT keyboard callback: one key press (see applyKey); requests a redraw for bound keys only.
void handleKeyboard(unsigned char key, int x, int y);

// What the callbacks work on, one set per process.
extern SceneState theScene;
extern const Cloth& theCloth;
extern float& eyeX;
extern float& eyeY;
extern float& eyeZ;

}  // namespace clothsim
