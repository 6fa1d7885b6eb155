#include "viewer/window.hpp"

#include <GL/glut.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "picture/title.hpp"
#include "viewer/draw.hpp"
#include "viewer/gl_state.hpp"

namespace clothsim {

SceneState theScene;
// The seven programs step by the reference, on the cloth itself: theCloth is always its newest state.
const Cloth& theCloth = theScene.cloth();
float& eyeX = theScene.eyeX;
float& eyeY = theScene.eyeY;
float& eyeZ = theScene.eyeZ;

void initGraphics() {
    // 500 x 500 in every window, the 600 x 600 ones too: GLUT's own reshape handling widens the
    // viewport to the whole window when it first appears.
    setFixedGlState(500, 500);
}

void renderCloth() {
    drawCloth(theCloth, eyeX, eyeY, eyeZ, theScene.scene->lookAtDivisor);
    glutSwapBuffers();
}

void handleKeyboard(unsigned char key, int /*x*/, int /*y*/) {
    if (!applyKey(theScene, key).redraw) return;
    glPolygonMode(GL_FRONT_AND_BACK, theScene.wireframe ? GL_LINE : GL_FILL);
    glutPostRedisplay();
}

void openWindow(std::string_view titleUtf8, int width, int height, int x, int y, int& argc, char** argv) {
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_DEPTH);
    // Requested after glutInit, so they win over a -geometry on the command line.
    glutInitWindowSize(width, height);
    glutInitWindowPosition(x, y);
    const std::string title = windowTitle(titleUtf8);
    glutCreateWindow(title.c_str());
}

int runScene(const Scene& scene, int argc, char** argv) {
    // The cloth needs neither GLUT nor OpenGL: it is built first.
    theScene = SceneState(scene);
    openWindow(scene.title, scene.windowWidth, scene.windowHeight, scene.windowX, scene.windowY, argc, argv);
    initGraphics();
    glutDisplayFunc(renderCloth);
    glutKeyboardFunc(handleKeyboard);
    glutMainLoop();
    return 0;
}

int runScene(std::string_view sceneName, int argc, char** argv) {
    const Scene* scene = findScene(sceneName);
    if (scene == nullptr) {
        std::fprintf(stderr, "no scene named \"%.*s\"\n", static_cast<int>(sceneName.size()),
                     sceneName.data());
        std::exit(2);
    }
    return runScene(*scene, argc, argv);
}

}  // namespace clothsim
