#include "cloth_crossings.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// The nearest pair outside the first ring, found through the cells, is the one a search of every
// pair finds, when it lies within reach; two neighbours of a ring nearer still do not count.
TEST(NearestApart, IsTheNearestPairOutsideTheFirstRing) {
    std::mt19937 random(3);
    std::uniform_real_distribution<double> place(0.0, 1.0);
    for (int trial = 0; trial < 10; ++trial) {
        std::vector<Point> points;
        for (int n = 0; n < 6 * 7; ++n) points.push_back({place(random), place(random), place(random)});
        points[1] = {points[0].x + 1e-4, points[0].y, points[0].z};  // a neighbour, nearer than all
        double brute = 1e300;
        for (int n = 0; n < 42; ++n) {
            for (int m = n + 1; m < 42; ++m) {
                if (std::abs(n / 7 - m / 7) <= 1 && std::abs(n % 7 - m % 7) <= 1) continue;
                const Point e = points[n] - points[m];
                brute = std::min(brute, std::sqrt(dot(e, e)));
            }
        }
        EXPECT_EQ(nearestApart(points, 7, 0.5), std::min(brute, 0.5)) << "trial " << trial;
        EXPECT_EQ(nearestApart(points, 7, 2.0), brute) << "trial " << trial;
    }
}

}  // namespace
}  // namespace clothsim::test
