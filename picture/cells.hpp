#pragma once

#include <span>
#include <vector>

#include "fast/fast_cloth.hpp"
#include "model/cloth.hpp"

namespace clothsim {

struct CellColour {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
};

// The colour behind the cloth in every view.
constexpr CellColour backgroundColour{0.8f, 0.8f, 0.9f};

// The colour of cell (i, j) when nothing else colours it: red grows with the column, green with the
// row, (j / columns, i / rows, 0.5).
CellColour gridColour(int rows, int columns, int i, int j);
inline CellColour gridColour(const Cloth& cloth, int i, int j) {
    return gridColour(cloth.rows, cloth.columns, i, j);
}

// The grid colours of every cell, row by row: cell (i, j) at i * (columns - 1) + j.
void gridColours(int rows, int columns, std::vector<CellColour>& colours);
template <typename AnyCloth>
void gridColours(const AnyCloth& cloth, std::vector<CellColour>& colours) {
    gridColours(cloth.rows, cloth.columns, colours);
}

// Every particle's position as x, y, z in grid order: particle (i, j) starts at float
// 3 (i * columns + j): what the studio and the offscreen renderer draw from (see GridMesh), whatever
// the simulation keeps its particles in.
struct GridPositions {
    static constexpr int floatsPerParticle = 3;
    int rows = 0;
    int columns = 0;
    std::vector<float> xyz;
};

// Copies the cloth's positions; allocates only when the grid grows.
void gatherPositions(const Cloth& cloth, GridPositions& positions);
void gatherPositions(const FastCloth& cloth, GridPositions& positions);

// How the cells are drawn: flat polygons, or their outlines (the key "w").
enum class CellShape { filled, outlines };

// Each vertex as x, y, z, red, green, blue.
constexpr int floatsPerVertex = 6;

// The cells as a graphics card draws them, cell after cell in the order the programs draw them:
// cell (i, j) has the corners (i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1) and the colour
// colours[i * (columns - 1) + j]. Filled, it is the two triangles of that polygon fanned from its
// first corner (six vertices); as outlines, its four edges in order (eight vertices, in pairs).
// A cell with a corner that is no longer a finite number (a cloth that blew up) is left out: it
// has no place on screen, and what a graphics card makes of it is undefined (a software renderer
// can spend many seconds on its outlines). Replaces what `vertices` held; allocates only when it
// grows.
void cellVertices(const Cloth& cloth, std::span<const CellColour> colours, CellShape shape,
                  std::vector<float>& vertices);
// The same from the positions alone.
void cellVertices(const GridPositions& positions, std::span<const CellColour> colours, CellShape shape,
                  std::vector<float>& vertices);

}  // namespace clothsim
