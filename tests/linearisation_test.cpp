// The cloth's linearisation as the stability analysis applies it: K~ and D~ against the dense
// matrices built from the laws of the forces, and the same numbers however the rows are split.
#include "analysis/linearisation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string_view>
#include <vector>

#include "core_test_helpers.hpp"
#include "dense_cloth.hpp"

namespace clothsim {
namespace {

using test::at;
using test::Dense;
using test::FreeForces;
using test::makeGrid;
using test::scaledJacobian;

constexpr PinRule lastCorner{PinRule::Kind::lastCorner, 0, 0};
constexpr PinRule pole{PinRule::Kind::firstColumn, 0, 0};
constexpr PinRule middle{PinRule::Kind::square, 1, 2};

struct Shape {
    std::string_view name;
    int rows;
    int columns;
    PinRule pin;
    float drag;
    bool pushed;  // out of shape and moving, or at rest as built
    friend void PrintTo(const Shape& c, std::ostream* os) { *os << c.name; }
};

// A cloth of the shape, pushed out of shape (some springs compressed, some stretched) and set
// moving, or as built.
Cloth clothOf(const Shape& s) {
    ClothParameters parameters;
    parameters.setup.pin = s.pin;
    parameters.springs = {17.0f, 1.0f, 20.0f, 3.0f};
    Cloth cloth = makeGrid(s.rows, s.columns, parameters);
    cloth.forces.dragCoefficient = s.drag;
    if (!s.pushed) return cloth;
    for (int i = 0; i < s.rows; ++i) {
        for (int j = 0; j < s.columns; ++j) {
            Particle& p = at(cloth, i, j);
            p.position = p.position + Vector3(0.12f * std::sin(1.3f * i + 2.1f * j),
                                              0.15f * std::cos(0.7f * i - 1.9f * j),
                                              0.1f * std::sin(2.3f * i + 0.4f * j + 1.0f));
            if (!p.pinned)
                p.velocity = Vector3(0.5f * std::sin(0.9f * i + j), 0.3f * std::cos(1.7f * j - i), 0.4f);
        }
    }
    return cloth;
}

class LinearisationAgainstDense : public ::testing::TestWithParam<Shape> {};

// Column k of K~ and D~ is their product with the unit vector e_k.
TEST_P(LinearisationAgainstDense, AppliesTheDenseMatrices) {
    const Cloth cloth = clothOf(GetParam());
    const FreeForces forces(cloth);
    const auto [x, v, mass] = test::freeCoordinates(cloth);
    // K of the springs alone: the dampers' change with position is left out.
    const Dense stiffness = scaledJacobian(forces, x, std::vector<double>(v.size(), 0.0), false, mass);
    const Dense damping = scaledJacobian(forces, x, v, true, mass);

    Linearisation linear;
    ASSERT_TRUE(linear.take(cloth));
    const size_t n = linear.coordinates();
    ASSERT_EQ(n, x.size());
    double size = 0.0;
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j)
            size = std::max({size, std::fabs(stiffness[i][j]), std::fabs(damping[i][j])});
    }
    LinearisationRows scratch;
    std::vector<float> unit(n, 0.0f);
    std::vector<double> k(n);
    std::vector<double> d(n);
    for (size_t j = 0; j < n; ++j) {
        unit[j] = 1.0f;
        linear.apply(unit, k, d, scratch);
        unit[j] = 0.0f;
        for (size_t i = 0; i < n; ++i) {
            EXPECT_NEAR(k[i], stiffness[i][j], 1e-6 * size) << "K~ (" << i << ", " << j << ")";
            EXPECT_NEAR(d[i], damping[i][j], 1e-6 * size) << "D~ (" << i << ", " << j << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, LinearisationAgainstDense,
                         ::testing::Values(Shape{"ThreeByThreeHeldAtACorner", 3, 3, lastCorner, 0.0f, true},
                                           Shape{"FourByFiveOnAPoleInDrag", 4, 5, pole, 0.3f, true},
                                           Shape{"FiveByFourLoose", 5, 4, test::noPins, 0.0f, true},
                                           Shape{"HeldInTheMiddleAtRest", 4, 4, middle, 0.0f, false},
                                           Shape{"OneRow", 1, 5, lastCorner, 0.2f, true},
                                           Shape{"OneColumn", 6, 1, lastCorner, 0.0f, true}),
                         test::CaseName());

// Any split of the rows into calls gives the same bits as one sweep over all of them.
TEST(Linearisation, GivesTheSameNumbersHoweverTheRowsAreSplit) {
    const Cloth cloth = clothOf({"Split", 13, 9, middle, 0.3f, true});
    Linearisation linear;
    ASSERT_TRUE(linear.take(cloth));
    const size_t n = linear.coordinates();
    std::mt19937 random(3);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> y(n);
    for (float& e : y) e = uniform(random);
    LinearisationRows scratch;
    std::vector<double> wholeK(n);
    std::vector<double> wholeD(n);
    linear.apply(y, wholeK, wholeD, scratch);
    for (const std::vector<int>& cuts :
         {std::vector<int>{0, 1, 13}, {0, 4, 5, 12, 13}, {0, 2, 4, 6, 8, 10, 12, 13}}) {
        std::vector<double> k(n, std::numeric_limits<double>::quiet_NaN());
        std::vector<double> d(n, std::numeric_limits<double>::quiet_NaN());
        for (size_t c = 0; c + 1 < cuts.size(); ++c) {
            LinearisationRows own;
            linear.apply(y, k, d, own, cuts[c], cuts[c + 1]);
        }
        EXPECT_EQ(std::memcmp(k.data(), wholeK.data(), n * sizeof(double)), 0) << cuts.size() - 1 << " parts";
        EXPECT_EQ(std::memcmp(d.data(), wholeD.data(), n * sizeof(double)), 0) << cuts.size() - 1 << " parts";
    }
    EXPECT_EQ(linear.firstCoordinateOf(0), 0U);
    EXPECT_EQ(linear.firstCoordinateOf(cloth.rows), n);
}

// Two particles on one point: the spring between them has no direction and adds nothing, as if it
// had neither stiffness nor damper.
TEST(Linearisation, LeavesOutASpringOfNoLength) {
    const Shape shape{"NoLength", 4, 4, lastCorner, 0.0f, true};
    Cloth cloth = clothOf(shape);
    at(cloth, 1, 0).position = at(cloth, 0, 0).position;
    Cloth without = clothOf(shape);
    at(without, 1, 0).position = at(without, 0, 0).position;
    ASSERT_EQ(without.springs[0].second, &at(without, 1, 0));
    without.springs[0].stiffness = without.springs[0].damping = 0.0f;
    Linearisation a;
    Linearisation b;
    ASSERT_TRUE(a.take(cloth));
    ASSERT_TRUE(b.take(without));
    std::vector<float> y(a.coordinates());
    for (size_t k = 0; k < y.size(); ++k) y[k] = std::sin(1.7f * static_cast<float>(k));
    LinearisationRows scratch;
    std::vector<double> k1(y.size());
    std::vector<double> d1(y.size());
    std::vector<double> k2(y.size());
    std::vector<double> d2(y.size());
    a.apply(y, k1, d1, scratch);
    b.apply(y, k2, d2, scratch);
    EXPECT_EQ(k1, k2);
    EXPECT_EQ(d1, d2);
    EXPECT_TRUE(std::all_of(k1.begin(), k1.end(), [](double e) { return std::isfinite(e); }));
}

TEST(Linearisation, OfAClothThatIsNoLongerFiniteIsRefused) {
    Cloth cloth = clothOf({"Broken", 3, 3, lastCorner, 0.0f, true});
    at(cloth, 1, 2).velocity.z = std::numeric_limits<float>::infinity();
    Linearisation linear;
    EXPECT_FALSE(linear.take(cloth));
}

}  // namespace
}  // namespace clothsim
