#include "gl_state.hpp"

#include <GL/gl.h>
#include <GL/glu.h>

namespace clothsim {

void setFixedGlState(int viewportWidth, int viewportHeight) {
    glClearColor(0.8f, 0.8f, 0.9f, 0.0f);
    glEnable(GL_DEPTH_TEST);
    glViewport(0, 0, viewportWidth, viewportHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The near plane is the float 0.1 widened to double (0.10000000149011612), not the double 0.1.
    gluPerspective(60.0, 1.0, static_cast<double>(0.1f), 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

}  // namespace clothsim
