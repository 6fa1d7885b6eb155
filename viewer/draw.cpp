#include "draw.hpp"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cassert>

#include "camera.hpp"

namespace clothsim {

namespace {

template <typename ColourOf>
void drawCells(const Cloth& cloth, float eyeX, float eyeY, float eyeZ, int lookAtDivisor, ColourOf colourOf) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    const Vector3 centre = lookAtCentre(cloth, lookAtDivisor);
    gluLookAt(eyeX, eyeY, eyeZ, centre.x, centre.y, centre.z, 0.0, 1.0, 0.0);
    const auto vertex = [&cloth](int row, int column) {
        const Vector3& p = cloth.particles[row][column].position;
        glVertex3f(p.x, p.y, p.z);
    };
    for (int i = 0; i < cloth.rows - 1; ++i) {
        for (int j = 0; j < cloth.columns - 1; ++j) {
            const CellColour colour = colourOf(i, j);
            glColor3f(colour.red, colour.green, colour.blue);
            glBegin(GL_POLYGON);
            vertex(i, j);
            vertex(i + 1, j);
            vertex(i + 1, j + 1);
            vertex(i, j + 1);
            glEnd();
        }
    }
}

}  // namespace

void drawCloth(const Cloth& cloth, float eyeX, float eyeY, float eyeZ, int lookAtDivisor) {
    drawCells(cloth, eyeX, eyeY, eyeZ, lookAtDivisor,
              [&cloth](int i, int j) { return gridColour(cloth, i, j); });
}

void drawCloth(const Cloth& cloth, float eyeX, float eyeY, float eyeZ, int lookAtDivisor,
               std::span<const CellColour> colours) {
    const size_t cellColumns = cloth.columns > 1 ? static_cast<size_t>(cloth.columns - 1) : 0;
    assert(colours.size() >= (cloth.rows > 1 ? static_cast<size_t>(cloth.rows - 1) : 0) * cellColumns);
    drawCells(cloth, eyeX, eyeY, eyeZ, lookAtDivisor, [&](int i, int j) {
        return colours[static_cast<size_t>(i) * cellColumns + static_cast<size_t>(j)];
    });
}

}  // namespace clothsim
