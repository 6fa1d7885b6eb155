/*
 * Builds the vertex arrays that draw a cloth's cells, either from a Cloth directly or from a flat
 * copy of its positions. gatherPositions packs either kind of cloth into GridPositions in
 * row-major order. appendCellVertices walks the cells row by row and asks a position callback for
 * each cell's four corners. It emits six fanned or eight edge vertices for each cell whose corners
 * are all finite, coloured by the cell's running index. gridColours fills that colour list in the
 * same order.
 */
#include "picture/cells.hpp"

#include <cassert>
#include <cmath>
#include <cstddef>

namespace clothsim {

namespace {

bool finite(const Vector3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

std::size_t cellCount(int rows, int columns) {
    // A grid of fewer than two rows or columns has no cells; the guard also keeps rows - 1 from
    // going negative before the cast.
    return rows > 1 && columns > 1
               ? static_cast<std::size_t>(rows - 1) * static_cast<std::size_t>(columns - 1)
               : 0;
}

// The cells of a rows x columns grid as cellVertices makes them, particle (i, j) at position(i, j).
template <typename PositionOf>
void appendCellVertices(int rows, int columns, PositionOf position, std::span<const CellColour> colours,
                        CellShape shape, std::vector<float>& vertices) {
    assert(colours.size() >= cellCount(rows, columns));
    // Corners k of a cell, in the order the programs pass them to OpenGL: 0 (i, j), 1 (i + 1, j),
    // 2 (i + 1, j + 1), 3 (i, j + 1).
    constexpr int fan[6] = {0, 1, 2, 0, 2, 3};
    constexpr int edges[8] = {0, 1, 1, 2, 2, 3, 3, 0};
    // Filled cells take six corner indices and outlines eight, so a 3 x 3 grid of 4 cells gives 24
    // or 32 vertices.
    const std::span<const int> corners = shape == CellShape::filled ? std::span<const int>(fan) : edges;

    vertices.clear();
    vertices.reserve(cellCount(rows, columns) * corners.size() * floatsPerVertex);
    std::size_t cell = 0;
    for (int i = 0; i < rows - 1; ++i) {
        // cell advances even when a cell is skipped, so the colours stay matched to their cells
        // after a non-finite one.
        for (int j = 0; j < columns - 1; ++j, ++cell) {
            const Vector3 corner[4] = {position(i, j), position(i + 1, j), position(i + 1, j + 1),
                                       position(i, j + 1)};
            if (!finite(corner[0]) || !finite(corner[1]) || !finite(corner[2]) || !finite(corner[3]))
                continue;
            const CellColour colour = colours[cell];
            for (const int k : corners) {
                const Vector3& p = corner[k];
                vertices.insert(vertices.end(), {p.x, p.y, p.z, colour.red, colour.green, colour.blue});
            }
        }
    }
}

}  // namespace

CellColour gridColour(int rows, int columns, int i, int j) {
    // For a 4 x 5 grid, cell (1, 2) is (2/5, 1/4, 0.5) = (0.4, 0.25, 0.5); since j < columns and i
    // < rows, red and green never reach 1.
    return {static_cast<float>(j) / static_cast<float>(columns),
            static_cast<float>(i) / static_cast<float>(rows), 0.5f};
}

void gridColours(int rows, int columns, std::vector<CellColour>& colours) {
    colours.clear();
    colours.reserve(cellCount(rows, columns));
    for (int i = 0; i < rows - 1; ++i) {
        for (int j = 0; j < columns - 1; ++j) colours.push_back(gridColour(rows, columns, i, j));
    }
}

void gatherPositions(const Cloth& cloth, GridPositions& positions) {
    positions.rows = cloth.rows;
    positions.columns = cloth.columns;
    // resize keeps the capacity, so a grid of the same size or smaller reuses the buffer.
    positions.xyz.resize(static_cast<std::size_t>(cloth.rows) * static_cast<std::size_t>(cloth.columns) *
                         GridPositions::floatsPerParticle);
    float* out = positions.xyz.data();
    for (const std::vector<Particle>& row : cloth.particles) {
        for (const Particle& particle : row) {
            *out++ = particle.position.x;
            *out++ = particle.position.y;
            *out++ = particle.position.z;
        }
    }
}

void gatherPositions(const FastCloth& cloth, GridPositions& positions) {
    positions.rows = cloth.rows;
    positions.columns = cloth.columns;
    positions.xyz.resize(cloth.size() * GridPositions::floatsPerParticle);
    float* out = positions.xyz.data();
    for (std::size_t k = 0; k < cloth.size(); ++k) {
        *out++ = cloth.position.x[k];
        *out++ = cloth.position.y[k];
        *out++ = cloth.position.z[k];
    }
}

void cellVertices(const Cloth& cloth, std::span<const CellColour> colours, CellShape shape,
                  std::vector<float>& vertices) {
    appendCellVertices(
        cloth.rows, cloth.columns, [&cloth](int i, int j) { return cloth.particles[i][j].position; }, colours,
        shape, vertices);
}

void cellVertices(const GridPositions& positions, std::span<const CellColour> colours, CellShape shape,
                  std::vector<float>& vertices) {
    appendCellVertices(
        positions.rows, positions.columns,
        [&positions](int i, int j) {
            // Particle (i, j) starts at float 3(i * columns + j), so (1, 2) in a 4-column grid
            // starts at float 18.
            const float* p = positions.xyz.data() + (static_cast<std::size_t>(i) * positions.columns + j) *
                                                        GridPositions::floatsPerParticle;
            return Vector3(p[0], p[1], p[2]);
        },
        colours, shape, vertices);
}

}  // namespace clothsim
