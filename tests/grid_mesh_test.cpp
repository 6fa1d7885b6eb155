// The arrays a frame is drawn from: shared positions with a colour per particle and the triangles'
// vertex list, which drawn flat must give the very triangles and colours of cellVertices; the
// outlines; when the vertex list is made again; no allocation in a frame.
#include "picture/grid_mesh.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "core_test_helpers.hpp"
#include "support/allocation_counter.hpp"

namespace clothsim {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// A rows x columns grid whose particle (i, j) sits at (j, 10 i, 100 + i + j), so every corner is
// told apart by its coordinates, and cell (i, j) coloured (i, j, 7).
struct Grid {
    Cloth cloth;
    std::vector<CellColour> colours;
    Grid(int rows, int columns) : cloth(test::makeGrid(rows, columns, ClothParameters{})) {
        for (int i = 0; i < rows; ++i) {
            for (int j = 0; j < columns; ++j) {
                test::at(cloth, i, j).position = Vector3(static_cast<float>(j), 10.0f * static_cast<float>(i),
                                                         static_cast<float>(100 + i + j));
            }
        }
        for (int i = 0; i < rows - 1; ++i) {
            for (int j = 0; j < columns - 1; ++j)
                colours.push_back({static_cast<float>(i), static_cast<float>(j), 7.0f});
        }
    }
};

// The filled mesh as OpenGL draws it flat, one triangle after another, each vertex as x, y, z and
// the colour of the triangle's last vertex; every triangle turned to start with that vertex.
std::vector<float> flatTrianglesStartingWithTheirLastVertex(const GridMesh& mesh) {
    const std::vector<VertexIndex>& triangles = mesh.triangles();
    std::vector<float> vertices;
    for (std::size_t t = 0; t < triangles.size(); t += 3) {
        const float* colour = mesh.colours().data() + 3 * std::size_t{triangles[t + 2]};
        for (const std::size_t k : {t + 2, t, t + 1}) {
            const float* p = mesh.positions.xyz.data() + 3 * std::size_t{triangles[k]};
            vertices.insert(vertices.end(), {p[0], p[1], p[2], colour[0], colour[1], colour[2]});
        }
    }
    return vertices;
}

// Exact equality that counts NaN equal to NaN, for vertex lists.
::testing::AssertionResult sameFloats(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << a.size() << " floats, expected " << b.size();
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (a[k] != b[k] && !(std::isnan(a[k]) && std::isnan(b[k])))
            return ::testing::AssertionFailure() << "float " << k << " is " << a[k] << ", expected " << b[k];
    }
    return ::testing::AssertionSuccess();
}

struct Corner {
    int i;
    int j;
};

struct BrokenCase {
    std::string name;
    std::vector<Corner> broken;  // particles set to NaN or infinity
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class Shapes : public ::testing::TestWithParam<BrokenCase> {};

// Drawn flat, each triangle of the shared mesh is a triangle of cellVertices, with the same
// winding, the cell's corner (i, j) last and the cell's colour; the outlines are cellVertices'
// own. Cells with a corner that is not a number are left out of both.
TEST_P(Shapes, DrawTheCellsOfCellVertices) {
    Grid grid(4, 5);
    bool odd = false;
    for (const auto& [i, j] : GetParam().broken) {
        test::at(grid.cloth, i, j).position.y = odd ? nan : infinity;
        odd = !odd;
    }
    GridMesh mesh;
    gatherPositions(grid.cloth, mesh.positions);
    std::vector<float> expected;

    mesh.update(grid.colours, CellShape::filled);
    cellVertices(grid.cloth, grid.colours, CellShape::filled, expected);
    EXPECT_TRUE(sameFloats(flatTrianglesStartingWithTheirLastVertex(mesh), expected));

    mesh.update(grid.colours, CellShape::outlines);
    cellVertices(grid.cloth, grid.colours, CellShape::outlines, expected);
    EXPECT_TRUE(sameFloats(mesh.lineVertices(), expected));
}

INSTANTIATE_TEST_SUITE_P(GridMesh, Shapes,
                         ::testing::Values(BrokenCase{"whole", {}}, BrokenCase{"firstCorner", {{0, 0}}},
                                           BrokenCase{"inside", {{1, 3}}},
                                           BrokenCase{"lastCornerAndEdge", {{3, 4}, {2, 0}}},
                                           BrokenCase{"everyOther", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}}),
                         [](const auto& info) { return info.param.name; });

// A 3 x 3 grid has 2 x 2 cells; the last row and column take the nearest cell's colour.
TEST(VertexColours, GiveParticleIJTheColourOfCellIJ) {
    const std::vector<CellColour> cells{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    std::vector<float> rgb(100, -1.0f);
    vertexColours(3, 3, cells, rgb);
    const std::vector<float> expected{1, 2, 3, 4,  5,  6,  4,  5,  6,   //
                                      7, 8, 9, 10, 11, 12, 10, 11, 12,  //
                                      7, 8, 9, 10, 11, 12, 10, 11, 12};
    EXPECT_EQ(rgb, expected);
}

// The vertex list follows the particles that stop or start being numbers, and the grid's size;
// its generation goes up exactly when it is made again.
TEST(GridMeshTriangles, FollowBrokenParticlesAndTheGrid) {
    Grid grid(4, 5);
    GridMesh mesh;
    std::uint64_t generation = mesh.trianglesGeneration();
    bool remade = false;
    const auto trianglesAfterUpdate = [&](const Grid& g) {
        gatherPositions(g.cloth, mesh.positions);
        mesh.update(g.colours, CellShape::filled);
        remade = mesh.trianglesGeneration() != generation;
        if (remade) {
            EXPECT_EQ(mesh.trianglesGeneration(), generation + 1);
        }
        generation = mesh.trianglesGeneration();
        return mesh.triangles().size() / 3;
    };
    EXPECT_EQ(trianglesAfterUpdate(grid), 24u);
    EXPECT_TRUE(remade);
    test::at(grid.cloth, 2, 2).position.y += 0.5f;  // moved, still a number
    EXPECT_EQ(trianglesAfterUpdate(grid), 24u);
    EXPECT_FALSE(remade);
    test::at(grid.cloth, 1, 1).position.x = nan;  // a corner of four cells
    EXPECT_EQ(trianglesAfterUpdate(grid), 16u);
    EXPECT_TRUE(remade);
    test::at(grid.cloth, 1, 1).position.x = 1.0f;
    test::at(grid.cloth, 0, 4).position.z = nan;  // a corner of one cell only
    EXPECT_EQ(trianglesAfterUpdate(grid), 22u);
    EXPECT_TRUE(remade);
    test::at(grid.cloth, 0, 4).position.z = 104.0f;
    EXPECT_EQ(trianglesAfterUpdate(grid), 24u);
    EXPECT_TRUE(remade);
    // Broken while outlines were drawn: the triangles made afterwards leave the cells out.
    test::at(grid.cloth, 3, 4).position.x = nan;
    gatherPositions(grid.cloth, mesh.positions);
    mesh.update(grid.colours, CellShape::outlines);
    EXPECT_EQ(mesh.trianglesGeneration(), generation);
    EXPECT_EQ(trianglesAfterUpdate(grid), 22u);
    EXPECT_TRUE(remade);
    EXPECT_EQ(trianglesAfterUpdate(grid), 22u);
    EXPECT_FALSE(remade);
    const Grid larger(6, 3);
    EXPECT_EQ(trianglesAfterUpdate(larger), 20u);
    EXPECT_TRUE(remade);
}

// Once the arrays have grown to the grid, gathering and updating allocate nothing, in either
// shape, with a broken particle too.
TEST(GridMeshFrame, AllocatesNothingOnceGrown) {
    Grid grid(30, 40);
    test::at(grid.cloth, 7, 9).position.y = nan;
    GridMesh mesh;
    for (const CellShape shape : {CellShape::filled, CellShape::outlines}) {
        gatherPositions(grid.cloth, mesh.positions);
        mesh.update(grid.colours, shape);
    }
    const std::size_t before = test::allocationCount();
    for (const CellShape shape : {CellShape::filled, CellShape::outlines, CellShape::filled}) {
        gatherPositions(grid.cloth, mesh.positions);
        mesh.update(grid.colours, shape);
    }
    EXPECT_EQ(test::allocationCount(), before);
}

// The lines of a second cloth: every link along a row, then along a column, once each, in the
// one colour; a link with a broken end is left out, and only that link.
TEST(GridLines, JoinEveryNeighbourAlongTheRowsThenTheColumns) {
    Grid grid(3, 4);
    GridPositions positions;
    gatherPositions(grid.cloth, positions);
    const CellColour colour{0.25f, 0.5f, 0.75f};
    std::vector<float> lines;
    gridLines(positions, colour, lines);
    // 3 rows of 3 links and 4 columns of 2: 17 lines.
    ASSERT_EQ(lines.size(), 17U * 2U * floatsPerVertex);
    const auto end = [&](std::size_t line, std::size_t k) {
        const float* v = lines.data() + (2 * line + k) * floatsPerVertex;
        EXPECT_EQ(v[3], colour.red);
        EXPECT_EQ(v[4], colour.green);
        EXPECT_EQ(v[5], colour.blue);
        return std::vector<float>{v[0], v[1], v[2]};
    };
    const auto particle = [&](int i, int j) {
        const Vector3& p = test::at(grid.cloth, i, j).position;
        return std::vector<float>{p.x, p.y, p.z};
    };
    std::size_t line = 0;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j + 1 < 4; ++j, ++line) {
            EXPECT_EQ(end(line, 0), particle(i, j)) << "row " << i << " link " << j;
            EXPECT_EQ(end(line, 1), particle(i, j + 1)) << "row " << i << " link " << j;
        }
    }
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i + 1 < 3; ++i, ++line) {
            EXPECT_EQ(end(line, 0), particle(i, j)) << "column " << j << " link " << i;
            EXPECT_EQ(end(line, 1), particle(i + 1, j)) << "column " << j << " link " << i;
        }
    }
    // A broken corner takes its two links along; a broken middle particle its four.
    test::at(grid.cloth, 0, 0).position.x = nan;
    test::at(grid.cloth, 1, 2).position.z = infinity;
    gatherPositions(grid.cloth, positions);
    gridLines(positions, colour, lines);
    EXPECT_EQ(lines.size(), (17U - 2U - 4U) * 2U * floatsPerVertex);
    for (const float value : lines) EXPECT_TRUE(std::isfinite(value));
}

}  // namespace
}  // namespace clothsim
