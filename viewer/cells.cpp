/*
 * Builds colours and flat vertex arrays for the cells of the cloth's grid, where a cell is the
 * quad between particles (i, j) and (i+1, j+1). gridColours fills one colour per cell in row-major
 * order. cellVertices walks the cells in that same order, writing x, y, z, red, green, blue for
 * each emitted corner: two triangles per cell when filled, four edge segments otherwise. A cell
 * with any non-finite corner emits nothing, yet still consumes its colour.
 */
#include "cells.hpp"

#include <cassert>
#include <cmath>
#include <cstddef>

namespace clothsim {

namespace {

bool finite(const Vector3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Zero when there are fewer than two rows or columns, so a one-row cloth has no cells.
std::size_t cellCount(const Cloth& cloth) {
    return cloth.rows > 1 && cloth.columns > 1
               ? static_cast<std::size_t>(cloth.rows - 1) * static_cast<std::size_t>(cloth.columns - 1)
               : 0;
}

}  // namespace

// Red follows the column and green the row, divided by the particle counts. For example, 10
// columns and j = 5 give red 0.5, and the last cell stays below 1.
CellColour gridColour(const Cloth& cloth, int i, int j) {
    return {static_cast<float>(j) / static_cast<float>(cloth.columns),
            static_cast<float>(i) / static_cast<float>(cloth.rows), 0.5f};
}

void gridColours(const Cloth& cloth, std::vector<CellColour>& colours) {
    colours.clear();
    colours.reserve(cellCount(cloth));
    for (int i = 0; i < cloth.rows - 1; ++i) {
        for (int j = 0; j < cloth.columns - 1; ++j) colours.push_back(gridColour(cloth, i, j));
    }
}

void cellVertices(const Cloth& cloth, std::span<const CellColour> colours, CellShape shape,
                  std::vector<float>& vertices) {
    // colours must hold one entry per cell in the order gridColours writes them.
    assert(colours.size() >= cellCount(cloth));
    // Corner k of a cell, in the order the programs pass them to OpenGL.
    constexpr int cornerRow[4] = {0, 1, 1, 0};
    constexpr int cornerColumn[4] = {0, 0, 1, 1};
    // Two triangles 0-1-2 and 0-2-3 share the diagonal from corner 0 to corner 2. The edges form
    // four segments around the cell.
    constexpr int fan[6] = {0, 1, 2, 0, 2, 3};
    constexpr int edges[8] = {0, 1, 1, 2, 2, 3, 3, 0};
    const std::span<const int> corners = shape == CellShape::filled ? std::span<const int>(fan) : edges;

    vertices.clear();
    vertices.reserve(cellCount(cloth) * corners.size() * floatsPerVertex);
    std::size_t cell = 0;
    for (int i = 0; i < cloth.rows - 1; ++i) {
        // cell advances even for skipped cells, which keeps colours[cell] paired with its own
        // cell.
        for (int j = 0; j < cloth.columns - 1; ++j, ++cell) {
            const auto corner = [&](int k) -> const Vector3& {
                return cloth.particles[i + cornerRow[k]][j + cornerColumn[k]].position;
            };
            if (!finite(corner(0)) || !finite(corner(1)) || !finite(corner(2)) || !finite(corner(3)))
                continue;
            const CellColour colour = colours[cell];
            for (const int k : corners) {
                const Vector3& p = corner(k);
                vertices.insert(vertices.end(), {p.x, p.y, p.z, colour.red, colour.green, colour.blue});
            }
        }
    }
}

}  // namespace clothsim
