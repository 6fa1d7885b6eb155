/*
 * Sets up the OpenGL state a view starts from: clear colour, depth test and viewport, then the
 * projection loaded through setPerspective.
 */
#include "viewer/gl_state.hpp"

#include <GL/gl.h>
#include <GL/glu.h>

#include "picture/camera.hpp"
#include "picture/cells.hpp"

namespace clothsim {

void setFixedGlState(int viewportWidth, int viewportHeight) {
    glClearColor(backgroundColour.red, backgroundColour.green, backgroundColour.blue, 0.0f);
    glEnable(GL_DEPTH_TEST);
    glViewport(0, 0, viewportWidth, viewportHeight);
    setPerspective(1.0);
    // setPerspective leaves the model-view matrix current, so this resets the model-view matrix
    // and leaves the projection as it is.
    glLoadIdentity();
}

void setPerspective(double aspect) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fieldOfViewDegrees, aspect, nearPlane, farPlane);
    glMatrixMode(GL_MODELVIEW);
}

}  // namespace clothsim
