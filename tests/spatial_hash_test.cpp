#include "model/spatial_hash.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace clothsim {
namespace {

struct Cloud {
    std::vector<float> x, y, z;

    void add(float px, float py, float pz) {
        x.push_back(px);
        y.push_back(py);
        z.push_back(pz);
    }
    std::size_t size() const { return x.size(); }
    // As the hash has it: the square of the difference in float, against reach squared in double.
    bool near(std::size_t a, std::size_t b, float reach) const {
        const float dx = x[a] - x[b];
        const float dy = y[a] - y[b];
        const float dz = z[a] - z[b];
        return static_cast<double>(dx * dx + dy * dy + dz * dz) < static_cast<double>(reach) * reach;
    }
};

// The other points nearer each point than `reach`, by the hash (cells of side `reach`, placed in
// `parts` parts from the last) and by looking at every point; the hash must visit each once.
struct Found {
    std::vector<std::vector<std::size_t>> byHash;
    std::vector<std::vector<std::size_t>> byAll;
};

Found nearPoints(const Cloud& cloud, float reach, std::size_t parts = 1) {
    SpatialHash hash;
    const std::size_t n = cloud.size();
    hash.prepare(n, reach);
    for (std::size_t part = parts; part-- > 0;) {
        hash.place(n * part / parts, n * (part + 1) / parts, cloud.x.data(), cloud.y.data(), cloud.z.data());
    }
    hash.sort(cloud.x.data(), cloud.y.data(), cloud.z.data());
    Found found{std::vector<std::vector<std::size_t>>(n), std::vector<std::vector<std::size_t>>(n)};
    SpatialHash::Search search(reach);
    for (std::size_t a = 0; a < n; ++a) {
        hash.forEachWithin(a, cloud.x[a], cloud.y[a], cloud.z[a], search,
                           [&](std::size_t b, float dx, float dy, float dz, float squared) {
                               EXPECT_EQ(dx, cloud.x[a] - cloud.x[b]);
                               EXPECT_EQ(squared, dx * dx + dy * dy + dz * dz);
                               found.byHash[a].push_back(b);
                           });
        for (std::size_t b = 0; b < n; ++b) {
            if (b != a && cloud.near(a, b, reach)) found.byAll[a].push_back(b);
        }
        std::sort(found.byHash[a].begin(), found.byHash[a].end());
    }
    return found;
}

struct CloudCase {
    const char* name;
    float extent;  // the cloud spans [offset, offset + extent) along each axis
    float offset;
    float reach;
    int points;
};

class EveryPair : public ::testing::TestWithParam<CloudCase> {};

// Random clouds, sparse and dense, about the origin (cells of negative coordinates) and far from
// it (where a float's step is a good part of a cell): every pair nearer than a cell's side is
// found, once, however the points are placed.
TEST_P(EveryPair, FoundByTheHashAsByLookingAtAll) {
    const CloudCase& c = GetParam();
    for (unsigned seed = 1; seed <= 5; ++seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> within(0.0f, c.extent);
        Cloud cloud;
        for (int k = 0; k < c.points; ++k)
            cloud.add(c.offset + within(random), c.offset + within(random), c.offset - within(random));
        // Points on one spot, and on the faces of cells.
        cloud.add(cloud.x[0], cloud.y[0], cloud.z[0]);
        cloud.add(c.offset, c.offset, c.offset);
        cloud.add(c.offset + c.reach, c.offset, c.offset);
        const Found found = nearPoints(cloud, c.reach, seed);
        std::size_t pairs = 0;
        for (std::size_t a = 0; a < cloud.size(); ++a) {
            // Sorted, so that a point visited twice shows too.
            ASSERT_EQ(found.byHash[a], found.byAll[a]) << "seed " << seed << ", point " << a;
            pairs += found.byAll[a].size();
        }
        EXPECT_GT(pairs, 0U);
    }
}

INSTANTIATE_TEST_SUITE_P(SpatialHash, EveryPair,
                         ::testing::Values(CloudCase{"sparse", 10.0f, -5.0f, 0.5f, 400},
                                           CloudCase{"dense", 1.0f, -0.5f, 0.3f, 400},
                                           CloudCase{"farFromTheOrigin", 0.5f, 3.0e4f, 0.01f, 300},
                                           CloudCase{"nearTheLastCell", 0.5f, 1.0e6f, 0.001f, 200}),
                         [](const auto& info) { return std::string(info.param.name); });

// A coordinate that is NaN, infinite or beyond the farthest cell puts its point in no cell: it has
// no neighbours, is nobody's, and costs nothing; the points in reach are found as ever.
TEST(SpatialHash, PointsOutOfReachAreInNoCell) {
    Cloud cloud;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::pair<float, float> lost[] = {
        {nan, 0.0f}, {inf, 0.0f}, {-inf, 0.0f}, {3.0e8f, 0.0f}, {0.0f, nan}};
    for (const auto& [a, b] : lost) cloud.add(a, b, 0.0f);
    cloud.add(0.0f, 0.0f, 0.0f);
    cloud.add(0.05f, 0.0f, 0.0f);
    SpatialHash hash;
    hash.prepare(cloud.size(), 0.1);
    hash.place(0, cloud.size(), cloud.x.data(), cloud.y.data(), cloud.z.data());
    hash.sort(cloud.x.data(), cloud.y.data(), cloud.z.data());
    const auto visits = [&](std::size_t k) {
        std::vector<std::size_t> seen;
        SpatialHash::Search search(0.1f);
        hash.forEachWithin(k, cloud.x[k], cloud.y[k], cloud.z[k], search,
                           [&](std::size_t m, float, float, float, float) { seen.push_back(m); });
        return seen;
    };
    for (std::size_t k = 0; k < std::size(lost); ++k) EXPECT_TRUE(visits(k).empty()) << k;
    EXPECT_EQ(visits(5), std::vector<std::size_t>{6});
    EXPECT_EQ(visits(6), std::vector<std::size_t>{5});
    // 3e8 m is 3e9 cells of 0.1 m away: past the last cell, 2^30.
    std::int32_t cell = 0;
    EXPECT_FALSE(SpatialHash::cellOf(3.0e8f, 0.1, cell));
    EXPECT_TRUE(SpatialHash::cellOf(-1.0e8f, 0.125, cell));
    EXPECT_EQ(cell, -800'000'000);
    EXPECT_TRUE(SpatialHash::cellOf(-0.05f, 0.125, cell));
    EXPECT_EQ(cell, -1);
}

// The table has at least four buckets a point and at least four, a power of two, and no more than
// eight a point.
TEST(SpatialHash, SizesItsTableForThePoints) {
    for (const std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
        SpatialHash hash;
        hash.prepare(n, 1.0);
        const std::size_t buckets = hash.buckets();
        EXPECT_GE(buckets, std::max<std::size_t>(4, 4 * n)) << n;
        EXPECT_LE(buckets, std::max<std::size_t>(4, 8 * n)) << n;
        EXPECT_EQ(buckets & (buckets - 1), 0U) << n;
    }
}

}  // namespace
}  // namespace clothsim
