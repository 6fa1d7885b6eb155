/*
 * Checks how a Spring is built. A default one has no ends and a rest length of 1. One built from
 * two particle pointers keeps its stiffness and damping and takes its rest length from the
 * distance between the ends, or 1 when either end is missing. The second test runs over the table
 * of cases given at the end of the file.
 */
#include "model/spring.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

#include "core_test_helpers.hpp"

namespace clothsim {
namespace {

TEST(Spring, DefaultHasNoEndsAndRestLengthOne) {
    const Spring s;
    EXPECT_EQ(s.first, nullptr);
    EXPECT_EQ(s.second, nullptr);
    EXPECT_EQ(s.restLength, 1.0f);
}

struct RestLengthCase {
    std::string_view name;
    bool hasFirst;
    bool hasSecond;
    Vector3 firstPosition;
    Vector3 secondPosition;
    float expected;
    friend void PrintTo(const RestLengthCase& c, std::ostream* os) { *os << c.name; }
};

class SpringRestLength : public ::testing::TestWithParam<RestLengthCase> {};

TEST_P(SpringRestLength, IsTheDistanceOfTheEndsOrOneWithoutThem) {
    const RestLengthCase& c = GetParam();
    Particle a;
    Particle b;
    a.position = c.firstPosition;
    b.position = c.secondPosition;
    // Stiffness and damping get different values, so a swap of the two would fail the checks
    // below.
    const Spring s(c.hasFirst ? &a : nullptr, c.hasSecond ? &b : nullptr, 17.0f, 2.5f);

    EXPECT_EQ(s.first, c.hasFirst ? &a : nullptr);
    EXPECT_EQ(s.second, c.hasSecond ? &b : nullptr);
    // Exact equality holds for these cases: SpaceDiagonal differs by (2, 3, 6), whose length is
    // sqrt(49) = 7 exactly.
    EXPECT_EQ(s.restLength, c.expected);
    EXPECT_EQ(s.stiffness, 17.0f);
    EXPECT_EQ(s.damping, 2.5f);
    EXPECT_EQ(s.getDamping(), 2.5f);
}

// SamePlace checks that two ends at one spot give a rest length of 0, not the fallback of 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpringRestLength,
    ::testing::Values(RestLengthCase{"Diagonal", true, true, {0, 1, 0}, {1, 1, 1}, std::sqrt(2.0f)},
                      RestLengthCase{"Axis", true, true, {3, 1, 0}, {3, 1, 2.5f}, 2.5f},
                      RestLengthCase{"SpaceDiagonal", true, true, {1, 2, 3}, {3, 5, 9}, 7.0f},
                      RestLengthCase{"SamePlace", true, true, {4, 4, 4}, {4, 4, 4}, 0.0f},
                      RestLengthCase{"NoFirst", false, true, {0, 0, 0}, {5, 0, 0}, 1.0f},
                      RestLengthCase{"NoSecond", true, false, {0, 0, 0}, {5, 0, 0}, 1.0f},
                      RestLengthCase{"NoEnds", false, false, {0, 0, 0}, {5, 0, 0}, 1.0f}),
    test::CaseName{});

}  // namespace
}  // namespace clothsim
