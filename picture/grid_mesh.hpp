#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "picture/cells.hpp"

namespace clothsim {

using VertexIndex = std::uint32_t;

// Particle (i, j)'s place in grid order.
constexpr VertexIndex vertexIndex(int columns, int i, int j) {
    return static_cast<VertexIndex>(i) * static_cast<VertexIndex>(columns) + static_cast<VertexIndex>(j);
}

// Drawn flat, a triangle takes the colour of its last vertex, which for both triangles of cell
// (i, j) is particle (i, j) (see cellTriangles): particle (i, j) carries cell (i, j)'s colour, as
// red, green, blue in grid order. The particles of the last row and column close no triangle and
// carry the colour of the nearest cell. `cells` holds cell (i, j) at i * (columns - 1) + j.
// Allocates only when the grid grows.
void vertexColours(int rows, int columns, std::span<const CellColour> cells, std::vector<float>& rgb);

// The triangles, by the grid index of their corners, of the cells whose four corners are finite
// numbers (see cellVertices on why the others are left out), cell after cell as the programs draw
// them: cell (i, j) as the two triangles of the polygon (i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1)
// fanned from its first corner, each turned to end with that corner: ((i + 1, j), (i + 1, j + 1),
// (i, j)) and ((i + 1, j + 1), (i, j + 1), (i, j)).
void cellTriangles(const GridPositions& positions, std::vector<VertexIndex>& indices);

// The lines of the grid in one colour, each link along a row or a column as a line of its own:
// what a second cloth is drawn as over the first, so that both show. Its vertices as cellVertices
// makes them (x, y, z, red, green, blue), in pairs: the links along the rows first, row after row,
// then those along the columns, column after column. A link with an end that is not a finite
// number is left out. Replaces what `vertices` held; allocates only when it grows.
void gridLines(const GridPositions& positions, CellColour colour, std::vector<float>& vertices);

// What a frame is drawn from, kept from frame to frame: the positions, filled by the caller, and
// the arrays made from them for one of the cell shapes. Filled, the cells share the positions:
// a colour per particle and the triangles' vertex list, made again only when the grid or the set
// of particles that are not finite numbers changes. As outlines, each cell's four edges are lines
// of their own (cellVertices), the way the programs draw them: a line takes one colour, and a
// shared edge shows the colour of the cell drawn first, which no colour per particle can give.
// A frame allocates nothing once the arrays have grown to the grid.
class GridMesh {
public:
    GridPositions positions;

    // Brings the arrays of `shape` in line with `positions`; `cells` holds a colour for every
    // cell, row by row.
    void update(std::span<const CellColour> cells, CellShape shape);

    CellShape shape() const { return shape_; }
    // Filled: a colour per particle and the triangles.
    const std::vector<float>& colours() const { return colours_; }
    const std::vector<VertexIndex>& triangles() const { return triangles_; }
    // Goes up by one whenever the triangles are made again, so that a front end that keeps a copy
    // of them (a graphics card's index buffer) copies them only then.
    std::uint64_t trianglesGeneration() const { return trianglesGeneration_; }
    // Outlines: the edges' vertices as cellVertices makes them.
    const std::vector<float>& lineVertices() const { return lineVertices_; }

private:
    CellShape shape_ = CellShape::filled;
    int rows_ = -1;  // the grid the triangles were made for
    int columns_ = -1;
    std::vector<float> colours_;
    std::vector<VertexIndex> triangles_;
    std::uint64_t trianglesGeneration_ = 0;
    std::vector<VertexIndex> broken_;  // the particles that are not finite, as the triangles left them out
    std::vector<VertexIndex> brokenNow_;
    std::vector<float> lineVertices_;
};

}  // namespace clothsim
