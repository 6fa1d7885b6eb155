#pragma once

#include <span>

#include "model/cloth.hpp"
#include "model/vector3.hpp"
#include "picture/cells.hpp"
#include "picture/grid_mesh.hpp"
#include "picture/obstacle_mesh.hpp"

namespace clothsim {

// Draws one frame into the current OpenGL context: clears colour and depth, looks from `eye` at
// (width / divisor, height, depth / divisor) with +y up (integer division), then every grid cell
// as one flat polygon in its grid colour (gridColour). The projection, the
// polygon mode and the buffer swap are the caller's.
void drawCloth(const Cloth& cloth, float eyeX, float eyeY, float eyeZ, int lookAtDivisor);

// Draws one frame from the meshes' arrays, as drawCloth does but looking at `centre`: first the
// obstacles (drawObstacles), then the cells the grid mesh holds as flat-shaded triangles, or as
// lines shaded as the programs shade them (both ends of a line have its colour). With no
// obstacles the picture is the cloth's alone, to the byte. The polygon mode must be OpenGL's
// default, filled. Leaves the shading smooth and the client arrays off, as OpenGL starts. The one
// drawing of a frame of the studio and of the offscreen renderer.
void drawGrid(const GridMesh& mesh, const ObstacleMesh& obstacles, float eyeX, float eyeY, float eyeZ,
              const Vector3& centre);

// The ground's square and the sphere as smoothly shaded triangles, pushed back a little in depth so
// that the ground's lines and a cloth lying on either show over them, then the ground's lines;
// nothing at all when the mesh is empty. Leaves the shading smooth, polygon offset off and the
// client arrays off.
void drawObstacles(const ObstacleMesh& obstacles);

// Draws lines over what the frame holds, in the view drawGrid looked from, whatever lies in front
// of them: a second cloth's lines (gridLines) over the first cloth. Their vertices as
// GridMesh::lineVertices holds them (x, y, z, red, green, blue, in pairs). Leaves the depth test
// and the client arrays as it found them.
void drawLinesOver(std::span<const float> vertices);

// The cloth's positions gathered into `mesh`, the mesh brought up to date with the colours of the
// cells (one per cell, row by row), the cloth's obstacles laid out in `obstacles`, and both drawn
// (drawGrid): drawCloth's picture, from vertex arrays, with the ground and the sphere under it.
void drawClothArrays(const Cloth& cloth, float eyeX, float eyeY, float eyeZ, int lookAtDivisor,
                     std::span<const CellColour> colours, CellShape shape, GridMesh& mesh,
                     ObstacleMesh& obstacles);
void drawClothArrays(const FastCloth& cloth, float eyeX, float eyeY, float eyeZ, int lookAtDivisor,
                     std::span<const CellColour> colours, CellShape shape, GridMesh& mesh,
                     ObstacleMesh& obstacles);

}  // namespace clothsim
