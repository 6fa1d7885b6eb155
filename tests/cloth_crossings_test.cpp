#include "cloth_crossings.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace clothsim::test {
namespace {

// A flat 3 x 3 grid one metre apart in the plane y = 0, row i at z = i, column j at x = j.
std::vector<Point> flatGrid() {
    std::vector<Point> points;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) points.push_back({double(j), 0.0, double(i)});
    return points;
}

TEST(SegmentCrossesTriangle, OnlyWhereTheSegmentPassesThroughTheInside) {
    const Point a{0, 0, 0}, b{1, 0, 0}, c{0, 0, 1};
    EXPECT_TRUE(segmentCrossesTriangle({0.2, -1, 0.2}, {0.2, 1, 0.2}, a, b, c));
    EXPECT_FALSE(segmentCrossesTriangle({0.2, 0.5, 0.2}, {0.2, 1, 0.2}, a, b, c)) << "ends above";
    EXPECT_FALSE(segmentCrossesTriangle({0.8, -1, 0.8}, {0.8, 1, 0.8}, a, b, c)) << "beside the hypotenuse";
    EXPECT_FALSE(segmentCrossesTriangle({-1, 0, 0.2}, {2, 0, 0.2}, a, b, c)) << "in the plane";
}

TEST(ClothCrossings, AFlatClothHasNoneAndAPiercingCornerOne) {
    const ClothMeshIndices mesh = clothMeshIndices(3, 3);
    std::vector<Point> points = flatGrid();
    EXPECT_EQ(countCrossingsBruteForce(points, mesh), 0);
    EXPECT_EQ(countCrossings(points, mesh, 0.5), 0);

    // The corner (0, 0) lifted over the middle of the cell (1, 1) and its neighbour (1, 0) pushed
    // under it: the edge between them passes through that cell's triangle (1, 1) (2, 2) (1, 2), and
    // nothing else passes through anything.
    points[0] = {1.6, 0.5, 1.4};
    points[3] = {1.6, -0.5, 1.4};
    const int brute = countCrossingsBruteForce(points, mesh);
    EXPECT_EQ(brute, 1);
    EXPECT_EQ(countCrossings(points, mesh, 0.5), brute);
}

// On a crumpled cloth, the grid of cells finds each crossing the test of every pair finds, at a
// cell smaller than a triangle and at one larger than the whole cloth.
TEST(ClothCrossings, TheCellsFindWhatEveryPairFinds) {
    const ClothMeshIndices mesh = clothMeshIndices(8, 8);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(-0.6, 0.6);
    int crossings = 0;
    for (int trial = 0; trial < 20; ++trial) {
        std::vector<Point> points;
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j)
                points.push_back({0.3 * j + jitter(random), jitter(random), 0.3 * i + jitter(random)});
        const int brute = countCrossingsBruteForce(points, mesh);
        crossings += brute;
        EXPECT_EQ(countCrossings(points, mesh, 0.1), brute) << "trial " << trial;
        EXPECT_EQ(countCrossings(points, mesh, 10.0), brute) << "trial " << trial;
    }
    EXPECT_GT(crossings, 0) << "the crumpled cloths should cross themselves somewhere";
}

}  // namespace
}  // namespace clothsim::test
