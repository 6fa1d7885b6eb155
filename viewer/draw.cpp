/*
 * Draws the cloth and obstacles with fixed-function OpenGL. drawCloth uses immediate mode, one
 * polygon per cell coloured by gridColour. drawClothArrays, for either cloth type through one
 * template, gathers particle positions into a GridMesh and refreshes it and the obstacle mesh.
 * drawGrid then clears the frame, places the camera, and draws the obstacles and then the grid
 * from client vertex arrays. Each drawing call enables the vertex and colour arrays it uses and
 * disables them before returning, and drawLinesOver restores the caller's state through the
 * attribute stacks.
 */
#include "viewer/draw.hpp"

#include <GL/gl.h>
#include <GL/glu.h>

#include <vector>

#include "picture/camera.hpp"

namespace clothsim {

namespace {

// glLoadIdentity resets the current matrix, so each frame's look-at replaces the last one instead
// of piling onto it. +y is the camera's up.
void startFrame(float eyeX, float eyeY, float eyeZ, const Vector3& centre) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    gluLookAt(eyeX, eyeY, eyeZ, centre.x, centre.y, centre.z, 0.0, 1.0, 0.0);
}

// Lines from interleaved vertices, with the vertex and colour arrays on.
void drawLineVertices(std::span<const float> vertices) {
    // The stride is in bytes. Each vertex holds position then colour, so the colour pointer starts
    // three floats in, and the vertex count is floats divided by floatsPerVertex.
    constexpr GLsizei stride = floatsPerVertex * sizeof(float);
    glVertexPointer(3, GL_FLOAT, stride, vertices.data());
    glColorPointer(3, GL_FLOAT, stride, vertices.data() + 3);
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(vertices.size() / floatsPerVertex));
}

}  // namespace

void drawCloth(const Cloth& cloth, float eyeX, float eyeY, float eyeZ, int lookAtDivisor) {
    startFrame(eyeX, eyeY, eyeZ, lookAtCentre(cloth, lookAtDivisor));
    const auto vertex = [&cloth](int row, int column) {
        const Vector3& p = cloth.particles[row][column].position;
        glVertex3f(p.x, p.y, p.z);
    };
    for (int i = 0; i < cloth.rows - 1; ++i) {
        for (int j = 0; j < cloth.columns - 1; ++j) {
            const CellColour colour = gridColour(cloth, i, j);
            glColor3f(colour.red, colour.green, colour.blue);
            // The four vertices go around the cell in order, (i, j), (i+1, j), (i+1, j+1), (i,
            // j+1), so the polygon does not cross itself.
            glBegin(GL_POLYGON);
            vertex(i, j);
            vertex(i + 1, j);
            vertex(i + 1, j + 1);
            vertex(i, j + 1);
            glEnd();
        }
    }
}

void drawObstacles(const ObstacleMesh& obstacles) {
    // With no obstacles, no client or shading state is touched at all.
    if (obstacles.empty()) return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glShadeModel(GL_SMOOTH);
    const std::vector<VertexIndex>& triangles = obstacles.triangles();
    if (!triangles.empty()) {
        const std::vector<float>& xyz = obstacles.positions();
        // The offset pushes the filled triangles slightly deeper, so the obstacle lines drawn next
        // at the same depth pass the depth test instead of flickering.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.0f, 1.0f);
        glVertexPointer(ObstacleMesh::floatsPerPosition, GL_FLOAT, 0, xyz.data());
        glColorPointer(3, GL_FLOAT, 0, obstacles.colours().data());
        // The highest vertex index, taken from the position count. glDrawRangeElements is told
        // that every index lies in 0..last.
        const auto last = static_cast<GLuint>(xyz.size() / ObstacleMesh::floatsPerPosition - 1);
        glDrawRangeElements(GL_TRIANGLES, 0, last, static_cast<GLsizei>(triangles.size()), GL_UNSIGNED_INT,
                            triangles.data());
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    const std::vector<float>& lines = obstacles.lineVertices();
    if (!lines.empty()) {
        constexpr GLsizei stride = floatsPerVertex * sizeof(float);
        glVertexPointer(3, GL_FLOAT, stride, lines.data());
        glColorPointer(3, GL_FLOAT, stride, lines.data() + 3);
        glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lines.size() / floatsPerVertex));
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void drawGrid(const GridMesh& mesh, const ObstacleMesh& obstacles, float eyeX, float eyeY, float eyeZ,
              const Vector3& centre) {
    startFrame(eyeX, eyeY, eyeZ, centre);
    drawObstacles(obstacles);
    // drawObstacles disables both client arrays on return, so they are enabled again here for the
    // grid.
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    if (mesh.shape() == CellShape::filled) {
        // Flat shading gives each triangle a single vertex's colour rather than blending across
        // it, so neighbouring cells keep distinct colours.
        glShadeModel(GL_FLAT);
        const std::vector<float>& xyz = mesh.positions.xyz;
        const std::vector<VertexIndex>& triangles = mesh.triangles();
        glVertexPointer(GridPositions::floatsPerParticle, GL_FLOAT, 0, xyz.data());
        glColorPointer(3, GL_FLOAT, 0, mesh.colours().data());
        if (!triangles.empty()) {
            const auto last = static_cast<GLuint>(xyz.size() / GridPositions::floatsPerParticle - 1);
            glDrawRangeElements(GL_TRIANGLES, 0, last, static_cast<GLsizei>(triangles.size()),
                                GL_UNSIGNED_INT, triangles.data());
        }
    } else {
        drawLineVertices(mesh.lineVertices());
    }
    // Smooth shading is put back so later drawing does not inherit the flat mode.
    glShadeModel(GL_SMOOTH);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void drawLinesOver(std::span<const float> vertices) {
    if (vertices.empty()) return;
    // Saving the enable bits and the client array bits lets the pops restore the depth test and
    // the array switches exactly as the caller had them.
    glPushAttrib(GL_ENABLE_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    // With the depth test off, these lines show even where the cloth or obstacles lie in front of
    // them.
    glDisable(GL_DEPTH_TEST);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    drawLineVertices(vertices);
    glPopClientAttrib();
    glPopAttrib();
}

namespace {

// One body serves Cloth and FastCloth. Positions are gathered first because drawGrid reads
// mesh.positions for this frame.
template <typename AnyCloth>
void drawArrays(const AnyCloth& cloth, float eyeX, float eyeY, float eyeZ, int lookAtDivisor,
                std::span<const CellColour> colours, CellShape shape, GridMesh& mesh,
                ObstacleMesh& obstacles) {
    gatherPositions(cloth, mesh.positions);
    mesh.update(colours, shape);
    obstacles.update(cloth);
    drawGrid(mesh, obstacles, eyeX, eyeY, eyeZ, lookAtCentre(cloth, lookAtDivisor));
}

}  // namespace

void drawClothArrays(const Cloth& cloth, float eyeX, float eyeY, float eyeZ, int lookAtDivisor,
                     std::span<const CellColour> colours, CellShape shape, GridMesh& mesh,
                     ObstacleMesh& obstacles) {
    drawArrays(cloth, eyeX, eyeY, eyeZ, lookAtDivisor, colours, shape, mesh, obstacles);
}

void drawClothArrays(const FastCloth& cloth, float eyeX, float eyeY, float eyeZ, int lookAtDivisor,
                     std::span<const CellColour> colours, CellShape shape, GridMesh& mesh,
                     ObstacleMesh& obstacles) {
    drawArrays(cloth, eyeX, eyeY, eyeZ, lookAtDivisor, colours, shape, mesh, obstacles);
}

}  // namespace clothsim
