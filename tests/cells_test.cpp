// The cells as vertices for a graphics card: the corners, the order and the colours the programs
// draw, and the grid gradient.
#include "picture/cells.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

#include "core_test_helpers.hpp"

namespace clothsim {
namespace {

// A 3 x 4 grid whose particle (i, j) sits at (j, 10 i, 100 + i + j), so every corner is told apart
// by its coordinates alone, and cell (i, j) coloured (i, j, 7).
struct Fixture {
    Cloth cloth = test::makeGrid(3, 4, ClothParameters{});
    std::vector<CellColour> colours;
    Fixture() {
        for (int i = 0; i < cloth.rows; ++i) {
            for (int j = 0; j < cloth.columns; ++j) {
                test::at(cloth, i, j).position = Vector3(static_cast<float>(j), 10.0f * static_cast<float>(i),
                                                         static_cast<float>(100 + i + j));
            }
        }
        for (int i = 0; i < cloth.rows - 1; ++i) {
            for (int j = 0; j < cloth.columns - 1; ++j)
                colours.push_back({static_cast<float>(i), static_cast<float>(j), 7.0f});
        }
    }
};

struct Corner {
    int i;
    int j;
};

// What cellVertices should give: for each cell in row order, its corners in `order`
// (0: (i, j), 1: (i + 1, j), 2: (i + 1, j + 1), 3: (i, j + 1)) with the cell's colour.
std::vector<float> expectedVertices(const std::vector<int>& order) {
    const Corner offsets[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::vector<float> vertices;
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 3; ++j) {
            for (const int k : order) {
                const float ci = static_cast<float>(i + offsets[k].i);
                const float cj = static_cast<float>(j + offsets[k].j);
                vertices.insert(vertices.end(), {cj, 10.0f * ci, 100.0f + ci + cj, static_cast<float>(i),
                                                 static_cast<float>(j), 7.0f});
            }
        }
    }
    return vertices;
}

TEST(CellVertices, FillEachCellWithTheTwoTrianglesOfItsPolygon) {
    const Fixture f;
    std::vector<float> vertices(1000, -1.0f);  // what the buffer held before is replaced
    cellVertices(f.cloth, f.colours, CellShape::filled, vertices);
    EXPECT_EQ(vertices, expectedVertices({0, 1, 2, 0, 2, 3}));
}

TEST(CellVertices, OutlineEachCellWithItsFourEdgesInOrder) {
    const Fixture f;
    std::vector<float> vertices;
    cellVertices(f.cloth, f.colours, CellShape::outlines, vertices);
    EXPECT_EQ(vertices, expectedVertices({0, 1, 1, 2, 2, 3, 3, 0}));
}

// A corner that is not a finite number takes the cells around it out, and only those.
TEST(CellVertices, LeaveOutTheCellsOfACornerThatIsNoLongerANumber) {
    Fixture f;
    // Particle (1, 3) is a corner of cells (0, 2) and (1, 2); particle (0, 0) of cell (0, 0) alone.
    test::at(f.cloth, 1, 3).position.y = std::numeric_limits<float>::quiet_NaN();
    test::at(f.cloth, 0, 0).position.z = std::numeric_limits<float>::infinity();
    std::vector<float> vertices;
    cellVertices(f.cloth, f.colours, CellShape::outlines, vertices);
    std::vector<float> expected = expectedVertices({0, 1, 1, 2, 2, 3, 3, 0});
    const auto cell = [](int i, int j) {
        return static_cast<std::ptrdiff_t>((i * 3 + j) * 8 * floatsPerVertex);
    };
    const std::ptrdiff_t length = 8 * floatsPerVertex;
    // Erased from the back, so the places of the earlier cells stay.
    for (const auto& [i, j] : {std::pair{1, 2}, std::pair{0, 2}, std::pair{0, 0}})
        expected.erase(expected.begin() + cell(i, j), expected.begin() + cell(i, j) + length);
    EXPECT_EQ(vertices, expected);
}

TEST(GatherPositions, PutParticleIJAtThreeTimesItsPlaceInGridOrder) {
    const Fixture f;
    GridPositions positions;
    positions.xyz.assign(1000, -1.0f);  // what the array held before is replaced
    gatherPositions(f.cloth, positions);
    EXPECT_EQ(positions.rows, 3);
    EXPECT_EQ(positions.columns, 4);
    std::vector<float> expected;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            const float ci = static_cast<float>(i);
            const float cj = static_cast<float>(j);
            expected.insert(expected.end(), {cj, 10.0f * ci, 100.0f + ci + cj});
        }
    }
    EXPECT_EQ(positions.xyz, expected);
}

// Red is the column over the number of columns, green the row over the number of rows.
TEST(GridColours, RunFromBlueishAtTheFirstCellTowardsYellowAtTheLast) {
    const Cloth cloth = test::makeGrid(11, 11, ClothParameters{});
    std::vector<CellColour> colours;
    gridColours(cloth, colours);
    ASSERT_EQ(colours.size(), 100u);
    const CellColour first = colours[0];
    const CellColour cell94 = colours[9 * 10 + 4];
    EXPECT_EQ(first.red, 0.0f);
    EXPECT_EQ(first.green, 0.0f);
    EXPECT_EQ(first.blue, 0.5f);
    EXPECT_EQ(cell94.red, 4.0f / 11.0f);
    EXPECT_EQ(cell94.green, 9.0f / 11.0f);
    EXPECT_EQ(cell94.blue, 0.5f);
    const CellColour direct = gridColour(cloth, 9, 4);
    EXPECT_EQ(direct.red, cell94.red);
    EXPECT_EQ(direct.green, cell94.green);
}

}  // namespace
}  // namespace clothsim
