/*
 * Builds the indexed mesh that a frame draws filled cells from, and line lists for outlines and
 * for a second cloth drawn over the first. GridMesh::update picks the path. For outlines, it
 * rebuilds the per-cell edge vertices on every call. Filled, it refreshes the per-particle colours
 * on every call. It rebuilds the triangle indices only when the grid size or the set of non-finite
 * particles differs from what they were made for, and then raises a generation counter.
 */
#include "picture/grid_mesh.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>

namespace clothsim {

namespace {

std::size_t particleCount(int rows, int columns) {
    return static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
}

// The particles that are not finite numbers, in grid order.
void nonFiniteParticles(const GridPositions& positions, std::vector<VertexIndex>& broken) {
    broken.clear();
    const std::vector<float>& xyz = positions.xyz;
    for (std::size_t k = 0; k < xyz.size(); k += GridPositions::floatsPerParticle) {
        if (!std::isfinite(xyz[k]) || !std::isfinite(xyz[k + 1]) || !std::isfinite(xyz[k + 2]))
            broken.push_back(static_cast<VertexIndex>(k / GridPositions::floatsPerParticle));
    }
}

}  // namespace

void vertexColours(int rows, int columns, std::span<const CellColour> cells, std::vector<float>& rgb) {
    rgb.resize(particleCount(rows, columns) * 3);
    // With no cells, every particle is coloured black.
    if (rows < 2 || columns < 2) {
        std::fill(rgb.begin(), rgb.end(), 0.0f);
        return;
    }
    assert(cells.size() >= particleCount(rows - 1, columns - 1));
    float* out = rgb.data();
    for (int i = 0; i < rows; ++i) {
        // Clamping to rows - 2 and columns - 2 gives the last row and column the colour of the
        // nearest cell: in a 3 x 3 grid, particle (2, 2) takes cell (1, 1), at index 1 * 2 + 1 =
        // 3.
        const std::size_t row =
            static_cast<std::size_t>(std::min(i, rows - 2)) * static_cast<std::size_t>(columns - 1);
        for (int j = 0; j < columns; ++j) {
            const CellColour& c = cells[row + static_cast<std::size_t>(std::min(j, columns - 2))];
            *out++ = c.red;
            *out++ = c.green;
            *out++ = c.blue;
        }
    }
}

void cellTriangles(const GridPositions& positions, std::vector<VertexIndex>& indices) {
    const int rows = positions.rows;
    const int columns = positions.columns;
    indices.clear();
    if (rows < 2 || columns < 2) return;
    std::vector<bool> finite(particleCount(rows, columns), true);
    std::vector<VertexIndex> broken;
    nonFiniteParticles(positions, broken);
    // The broken particles are marked once, so each cell tests its corners by lookup instead of
    // checking their floats again.
    for (const VertexIndex k : broken) finite[k] = false;
    const auto at = [columns](int i, int j) { return vertexIndex(columns, i, j); };
    indices.reserve(particleCount(rows - 1, columns - 1) * 6);
    for (int i = 0; i < rows - 1; ++i) {
        for (int j = 0; j < columns - 1; ++j) {
            if (!finite[at(i, j)] || !finite[at(i + 1, j)] || !finite[at(i + 1, j + 1)] ||
                !finite[at(i, j + 1)])
                continue;
            // Both triangles end with (i, j), which vertexColours gave cell (i, j)'s colour, so
            // flat shading from the last vertex shows that cell's colour.
            indices.insert(indices.end(), {at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1),
                                           at(i, j + 1), at(i, j)});
        }
    }
}

void gridLines(const GridPositions& positions, CellColour colour, std::vector<float>& vertices) {
    const int rows = positions.rows;
    const int columns = positions.columns;
    vertices.clear();
    if (rows < 1 || columns < 1) return;
    // There are rows * (columns - 1) links along the rows and (rows - 1) * columns along the
    // columns: 12 in all for a 3 x 3 grid, two vertices each.
    const std::size_t links = particleCount(rows, columns - 1) + particleCount(rows - 1, columns);
    vertices.reserve(links * 2 * floatsPerVertex);
    const float* xyz = positions.xyz.data();
    const auto finite = [xyz](VertexIndex k) {
        const float* p = xyz + std::size_t{k} * GridPositions::floatsPerParticle;
        return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
    };
    const auto link = [&](VertexIndex a, VertexIndex b) {
        if (!finite(a) || !finite(b)) return;
        for (const VertexIndex k : {a, b}) {
            const float* p = xyz + std::size_t{k} * GridPositions::floatsPerParticle;
            vertices.insert(vertices.end(), {p[0], p[1], p[2], colour.red, colour.green, colour.blue});
        }
    };
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j + 1 < columns; ++j)
            link(vertexIndex(columns, i, j), vertexIndex(columns, i, j + 1));
    }
    for (int j = 0; j < columns; ++j) {
        for (int i = 0; i + 1 < rows; ++i) link(vertexIndex(columns, i, j), vertexIndex(columns, i + 1, j));
    }
}

void GridMesh::update(std::span<const CellColour> cells, CellShape shape) {
    shape_ = shape;
    // Outlines touch neither the colours nor the triangles, so those stay as the last filled frame
    // left them.
    if (shape == CellShape::outlines) {
        cellVertices(positions, cells, shape, lineVertices_);
        return;
    }
    vertexColours(positions.rows, positions.columns, cells, colours_);
    nonFiniteParticles(positions, brokenNow_);
    // rows_ and columns_ start at -1, so the first filled call always builds the triangles.
    if (positions.rows == rows_ && positions.columns == columns_ && brokenNow_ == broken_) return;
    cellTriangles(positions, triangles_);
    ++trianglesGeneration_;
    rows_ = positions.rows;
    columns_ = positions.columns;
    broken_ = brokenNow_;
}

}  // namespace clothsim
