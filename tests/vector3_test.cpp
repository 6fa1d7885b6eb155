/*
 * Tests Vector3's constructors, copying, assignment, arithmetic, dot, length and normalize. Every
 * vector starts with the default tolerance, and copying or assigning moves only the components,
 * never the tolerance. normalize scales a vector whose length is above its own tolerance to unit
 * length, then zeroes each component whose size is below that tolerance. Table-driven cases run
 * through parameterised suites named by test::CaseName.
 */
#include "model/vector3.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

#include "core_test_helpers.hpp"

namespace clothsim {
namespace {

// The tolerance each constructor sets; it is compared exactly with EXPECT_EQ, so it must match the
// class's default bit for bit.
constexpr float tolerance = 0.0001f;

TEST(Vector3, ConstructorsSetTheTolerance) {
    const Vector3 zero;
    EXPECT_VEC_EQ(zero, Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(zero.tolerance, tolerance);

    const Vector3 v(1.5f, -2.0f, 3.25f);
    EXPECT_EQ(v.x, 1.5f);
    EXPECT_EQ(v.y, -2.0f);
    EXPECT_EQ(v.z, 3.25f);
    EXPECT_EQ(v.tolerance, tolerance);
}

// A copy takes the default tolerance 0.0001 rather than the source's 0.5.
TEST(Vector3, CopyTakesTheComponentsButNotTheTolerance) {
    Vector3 source(1.0f, 2.0f, 3.0f);
    source.tolerance = 0.5f;
    const Vector3 copy(source);
    EXPECT_VEC_EQ(copy, source);
    EXPECT_EQ(copy.tolerance, tolerance);
}

// Assignment copies the components but keeps the target's own 0.5, not the source's 0.25, and
// returns a reference to the target itself.
TEST(Vector3, AssignmentLeavesTheTargetsToleranceAlone) {
    Vector3 source(1.0f, 2.0f, 3.0f);
    source.tolerance = 0.25f;
    Vector3 target(7.0f, 8.0f, 9.0f);
    target.tolerance = 0.5f;

    Vector3& result = (target = source);

    EXPECT_EQ(&result, &target);
    EXPECT_VEC_EQ(target, Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(target.tolerance, 0.5f);
}

// Each case holds a lambda, so the operator runs inside the test body where a failure is reported.
// PrintTo shows only the name in gtest output.
struct ArithmeticCase {
    std::string_view name;
    std::function<Vector3()> compute;
    Vector3 expected;
    friend void PrintTo(const ArithmeticCase& c, std::ostream* os) { *os << c.name; }
};

class Vector3Arithmetic : public ::testing::TestWithParam<ArithmeticCase> {};

TEST_P(Vector3Arithmetic, GivesTheExpectedVector) {
    EXPECT_VEC_EQ(GetParam().compute(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, Vector3Arithmetic,
    ::testing::Values(
        ArithmeticCase{"Sum", [] { return Vector3(1, 2, 3) + Vector3(10, 20, 30); }, {11, 22, 33}},
        ArithmeticCase{"Difference", [] { return Vector3(1, 2, 3) - Vector3(10, 20, 30); }, {-9, -18, -27}},
        ArithmeticCase{"Negation", [] { return -Vector3(1, -2, 0.5f); }, {-1, 2, -0.5f}},
        ArithmeticCase{"ScalarProduct", [] { return Vector3(1, -2, 3) * 2.5f; }, {2.5f, -5, 7.5f}},
        ArithmeticCase{"Quotient", [] { return Vector3(2, 4, 6) / 2.0f; }, {1, 2, 3}},
        ArithmeticCase{"PlusEqualsAccumulates",
                       [] {
                           // Trace: (1,1,1) + (1,2,3) = (2,3,4), then + (0.5,0,-1) = (2.5,3,3).
                           Vector3 sum(1, 1, 1);
                           sum += Vector3(1, 2, 3);
                           sum += Vector3(0.5f, 0, -1);
                           return sum;
                       },
                       {2.5f, 3, 3}}),
    test::CaseName{});

// If operator/ multiplied by the reciprocal instead of dividing, the final expectation would fail.
// The ASSERTs stop the test early if these inputs ever round the same both ways.
TEST(Vector3, DivisionDividesEachComponentInsteadOfMultiplyingByTheReciprocal) {
    const float divisor = 10.0f;
    const Vector3 v(10.5f, 21.0f, 23.1f);
    // For these components x / 10 and x * (1 / 10) round to different floats.
    ASSERT_NE(v.x / divisor, v.x * (1.0f / divisor));
    ASSERT_NE(v.y / divisor, v.y * (1.0f / divisor));
    ASSERT_NE(v.z / divisor, v.z * (1.0f / divisor));
    EXPECT_VEC_EQ(v / divisor, Vector3(v.x / divisor, v.y / divisor, v.z / divisor));
}

TEST(Vector3, PlusEqualsReturnsTheTarget) {
    Vector3 target(1, 2, 3);
    Vector3& result = (target += Vector3(1, 1, 1));
    EXPECT_EQ(&result, &target);
}

TEST(Vector3, DotAndLength) {
    // 1·4 + 2·5 + 3·6 = 32. The lengths below are sqrt(4+9+36) = 7 and sqrt(9+16) = 5.
    EXPECT_EQ(Vector3(1, 2, 3).dot(Vector3(4, 5, 6)), 32.0f);
    EXPECT_EQ(Vector3(1, 0, 0).dot(Vector3(0, 1, 0)), 0.0f);
    EXPECT_EQ(Vector3(-1, 2, -3).dot(Vector3(1, 1, 1)), -2.0f);
    EXPECT_EQ(Vector3(2, 3, 6).length(), 7.0f);
    EXPECT_EQ(Vector3(-3, 0, -4).length(), 5.0f);
    EXPECT_EQ(Vector3().length(), 0.0f);
}

struct NormalizeCase {
    std::string_view name;
    Vector3 input;
    Vector3 expected;
    friend void PrintTo(const NormalizeCase& c, std::ostream* os) { *os << c.name; }
};

class Vector3Normalize : public ::testing::TestWithParam<NormalizeCase> {};

// Also checks that normalize leaves the tolerance at its default.
TEST_P(Vector3Normalize, ScalesThenClearsTinyComponents) {
    Vector3 v = GetParam().input;
    v.normalize();
    EXPECT_VEC_EQ(v, GetParam().expected);
    EXPECT_EQ(v.tolerance, tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Vector3Normalize,
    ::testing::Values(
        NormalizeCase{"ThreeFourZero", {3, 4, 0}, {0.6f, 0.8f, 0}},
        NormalizeCase{"NegativeAxis", {0, 0, -2.5f}, {0, 0, -1}},
        NormalizeCase{"AlreadyUnit", {0, 1, 0}, {0, 1, 0}}, NormalizeCase{"Zero", {0, 0, 0}, {0, 0, 0}},
        // After scaling, 0.00001 is below the tolerance and is cleared.
        NormalizeCase{"SmallComponentClearedAfterScaling", {1, 0.00001f, 0}, {1, 0, 0}},
        NormalizeCase{"NegativeSmallComponentCleared", {-1, 0, -0.00001f}, {-1, 0, 0}},
        // Length 0.0000707 is not above the tolerance: no scaling, then both components cleared.
        NormalizeCase{"BelowToleranceNotScaledButCleared", {0.00005f, 0.00005f, 0}, {0, 0, 0}},
        NormalizeCase{"TinySingleComponent", {0.00005f, 0, 0}, {0, 0, 0}},
        // A length equal to the tolerance is not scaled, and a component equal to it is kept.
        NormalizeCase{"LengthEqualToTolerance", {0.0001f, 0, 0}, {0.0001f, 0, 0}}),
    test::CaseName{});

// normalize uses the vector's own tolerance field, not the default 0.0001.
TEST(Vector3, NormalizeReadsTheVectorsOwnTolerance) {
    Vector3 v(0.3f, 0.0f, 0.0f);
    v.tolerance = 0.5f;
    v.normalize();
    // Length 0.3 is not above 0.5, so nothing is scaled, and 0.3 lies below 0.5.
    EXPECT_VEC_EQ(v, Vector3(0, 0, 0));

    // Length sqrt(4.16) ≈ 2.04 is above 0.5, so w scales to about (0.981, 0.196, 0). Then 0.196 is
    // below 0.5 and is cleared, while x stays 2 / length, not 1.
    Vector3 w(2.0f, 0.4f, 0.0f);
    w.tolerance = 0.5f;
    w.normalize();
    const float length = Vector3(2.0f, 0.4f, 0.0f).length();
    EXPECT_VEC_EQ(w, Vector3(2.0f / length, 0.0f, 0.0f));
}

}  // namespace
}  // namespace clothsim
