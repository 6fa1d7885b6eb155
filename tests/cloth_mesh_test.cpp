// The cloth's grid and spring mesh: spring count, order and constants, rejected grids, and moves.

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core_test_helpers.hpp"
#include "model/cloth.hpp"

namespace clothsim {
namespace {

using test::at;
using test::GridIndex;
using test::indexOf;
using test::makeGrid;

// Four different constants, so that an axis spring given a diagonal constant (or stiffness and
// damping swapped) shows.
constexpr SpringConstants distinctConstants{11.0f, 12.0f, 13.0f, 14.0f};

// Default parameters with only the spring constants replaced by the four distinct ones, so the
// kind of every spring built in this file can be read from its constants.
ClothParameters meshParameters() {
    ClothParameters parameters;
    parameters.springs = distinctConstants;
    return parameters;
}

// One grid shape and the spring count it must have; PrintTo makes gtest show the case by its name
// alone.
struct CountCase {
    std::string_view name;
    int rows;
    int columns;
    int expected;
    friend void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }
};

class ClothSpringCount : public ::testing::TestWithParam<CountCase> {};

// The count is checked three ways: springCountFor alone, the count a built cloth stores, and the
// length of its spring array. The expected values agree with (rows - 1)·columns + rows·(columns -
// 1) + 2·(rows - 1)·(columns - 1); for 3 x 5 that is 10 + 12 + 16 = 38, for 1 x 6 it is 0 + 5 + 0
// = 5.
TEST_P(ClothSpringCount, IsTheMeshsCount) {
    const CountCase& c = GetParam();
    EXPECT_EQ(springCountFor(c.rows, c.columns), c.expected);

    const Cloth cloth = makeGrid(c.rows, c.columns, meshParameters());
    EXPECT_EQ(cloth.springCount, c.expected);
    ASSERT_EQ(cloth.springs.size(), static_cast<size_t>(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Grids, ClothSpringCount,
                         ::testing::Values(CountCase{"Grid11x11", 11, 11, 420},
                                           CountCase{"Grid70x70", 70, 70, 19182},
                                           CountCase{"Grid3x5", 3, 5, 38}, CountCase{"Grid2x2", 2, 2, 6},
                                           CountCase{"SingleRow", 1, 6, 5},
                                           CountCase{"SingleColumn", 6, 1, 5},
                                           CountCase{"SingleParticle", 1, 1, 0}),
                         test::CaseName{});

// Rank of the second end among the four candidates of the first end (i, j): (i + 1, j), (i, j + 1),
// (i + 1, j + 1), (i + 1, j - 1); -1 when the second end is none of them.
int candidateRank(GridIndex first, GridIndex second) {
    // Only the four forward neighbours get a rank, so a spring stored with its ends the other way
    // round gets -1. Example: first (2, 3), second (3, 2) gives di 1, dj -1, rank 3.
    const int di = second.i - first.i;
    const int dj = second.j - first.j;
    if (di == 1 && dj == 0) return 0;
    if (di == 0 && dj == 1) return 1;
    if (di == 1 && dj == 1) return 2;
    if (di == 1 && dj == -1) return 3;
    return -1;
}

// Unlike CountCase it carries no expected count; the mesh tests derive their totals from rows and
// columns.
struct ShapeCase {
    std::string_view name;
    int rows;
    int columns;
    friend void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }
};

class ClothMesh : public ::testing::TestWithParam<ShapeCase> {};

// Every spring joins a grid point to one of its four candidates, and the pairs (grid point in row
// order, candidate rank) strictly increase along the array. With the count right, that leaves
// exactly one possible array: every candidate of every point, in the mesh's order.
TEST_P(ClothMesh, HoldsEveryCandidateOnceInGridOrder) {
    const ShapeCase& c = GetParam();
    const Cloth cloth = makeGrid(c.rows, c.columns, meshParameters());

    // Starts at -1 so the first spring's key, which is at least 0, always passes the ordering
    // check.
    long previousKey = -1;
    int axisAlongI = 0;
    int axisAlongJ = 0;
    int diagonal = 0;
    for (size_t k = 0; k < cloth.springs.size(); ++k) {
        SCOPED_TRACE("spring " + std::to_string(k));
        const Spring& s = cloth.springs[k];
        const GridIndex first = indexOf(cloth, s.first);
        const GridIndex second = indexOf(cloth, s.second);
        // indexOf gives the default GridIndex for a pointer that is not one of this cloth's
        // particles, as the messages say.
        ASSERT_NE(first, GridIndex{}) << "first end is not a particle of the cloth";
        ASSERT_NE(second, GridIndex{}) << "second end is not a particle of the cloth";
        const int rank = candidateRank(first, second);
        ASSERT_NE(rank, -1) << "spring does not span one grid cell";
        // One number per (point, rank) pair: the point's row-order index times four plus the rank.
        // In a 3 x 5 grid the spring from (1, 2) to (2, 3) has key (1·5 + 2)·4 + 2 = 30. Strict
        // increase forbids both duplicates and any other order.
        const long key = (static_cast<long>(first.i) * c.columns + first.j) * 4 + rank;
        ASSERT_GT(key, previousKey) << "spring out of order";
        previousKey = key;

        // Ranks 0 and 1 run along the axes; ranks 2 and 3 are the two diagonals and take the
        // diagonal constants.
        const bool isAxis = rank < 2;
        EXPECT_EQ(s.stiffness,
                  isAxis ? distinctConstants.axisStiffness : distinctConstants.diagonalStiffness);
        EXPECT_EQ(s.damping, isAxis ? distinctConstants.axisDamping : distinctConstants.diagonalDamping);
        (rank == 0 ? axisAlongI : rank == 1 ? axisAlongJ : diagonal) += 1;
    }
    // Per-kind totals, for 3 x 5 they are 10, 12 and 16; with the increasing keys they leave the
    // array only one possible content.
    EXPECT_EQ(axisAlongI, (c.rows - 1) * c.columns);
    EXPECT_EQ(axisAlongJ, c.rows * (c.columns - 1));
    EXPECT_EQ(diagonal, 2 * (c.rows - 1) * (c.columns - 1));
}

TEST_P(ClothMesh, StartsWithEverySpringAtRest) {
    const ShapeCase& c = GetParam();
    ClothParameters parameters = meshParameters();
    // An uneven spacing and a height below zero; since EXPECT_EQ compares floats exactly, each
    // rest length must equal the float length of its spring as placed, to the last bit, diagonals
    // included.
    parameters.setup.spacing = 0.10144927f;
    const Cloth cloth = makeGrid(c.rows, c.columns, parameters, -5.0f);
    for (const Spring& s : cloth.springs) {
        EXPECT_EQ((s.first->position - s.second->position).length(), s.restLength);
    }
}

// 5 x 3 stands beside 3 x 5, and single rows and columns have no diagonals and no springs along
// one axis, so the expected totals of some kinds become zero.
INSTANTIATE_TEST_SUITE_P(Grids, ClothMesh,
                         ::testing::Values(ShapeCase{"Grid11x11", 11, 11}, ShapeCase{"Grid70x70", 70, 70},
                                           ShapeCase{"Grid3x5", 3, 5}, ShapeCase{"Grid5x3", 5, 3},
                                           ShapeCase{"SingleRow", 1, 6}, ShapeCase{"SingleColumn", 6, 1}),
                         test::CaseName{});

// With the default setup the axis rest length comes out as 1 and the diagonal one as sqrt(2).
TEST(ClothMesh, RestLengthsFollowTheSpacing) {
    const Cloth cloth = makeGrid(3, 3, meshParameters());
    EXPECT_EQ(cloth.springs[0].restLength, 1.0f);             // (0,0)-(1,0)
    EXPECT_EQ(cloth.springs[1].restLength, 1.0f);             // (0,0)-(0,1)
    EXPECT_EQ(cloth.springs[2].restLength, std::sqrt(2.0f));  // (0,0)-(1,1)
    // Index 6 is the fourth spring of (0, 1), after the three of (0, 0); its rank-3 candidate (1,
    // 0) exists only because j is above 0.
    EXPECT_EQ(cloth.springs[6].restLength, std::sqrt(2.0f));  // (0,1)-(1,0)
}

struct OrderCase {
    std::string_view name;
    size_t index;
    GridIndex first;
    GridIndex second;
    friend void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }
};

class ClothSpringOrder11x11 : public ::testing::TestWithParam<OrderCase> {
protected:
    static const Cloth& cloth() {
        // Built once on first use and shared, read only, by every case of the suite.
        static const Cloth grid = makeGrid(11, 11, meshParameters());
        return grid;
    }
};

TEST_P(ClothSpringOrder11x11, JoinsTheseParticles) {
    const OrderCase& c = GetParam();
    // Guards the index so that a short array fails here instead of reading past its end.
    ASSERT_LT(c.index, cloth().springs.size());
    const Spring& s = cloth().springs[c.index];
    EXPECT_EQ(indexOf(cloth(), s.first), c.first);
    EXPECT_EQ(indexOf(cloth(), s.second), c.second);
}

// The indices follow from per-point counts: (0, 0) has three springs, each of (0, 1) to (0, 9)
// four, (0, 10) two, so row 0 holds 3 + 36 + 2 = 41, rows 0 to 9 hold 410, and the last row takes
// 410 to 419.
INSTANTIATE_TEST_SUITE_P(Springs, ClothSpringOrder11x11,
                         ::testing::Values(OrderCase{"First_0_0_to_1_0", 0, {0, 0}, {1, 0}},
                                           OrderCase{"Second_0_0_to_0_1", 1, {0, 0}, {0, 1}},
                                           OrderCase{"Third_0_0_to_1_1", 2, {0, 0}, {1, 1}},
                                           OrderCase{"Fourth_0_1_to_1_1", 3, {0, 1}, {1, 1}},
                                           OrderCase{"Fifth_0_1_to_0_2", 4, {0, 1}, {0, 2}},
                                           OrderCase{"Sixth_0_1_to_1_2", 5, {0, 1}, {1, 2}},
                                           OrderCase{"Seventh_0_1_to_1_0", 6, {0, 1}, {1, 0}},
                                           // The last column of the first row has only candidates 1 and 4.
                                           OrderCase{"LastColumnDown_0_10_to_1_10", 39, {0, 10}, {1, 10}},
                                           OrderCase{"LastColumnBack_0_10_to_1_9", 40, {0, 10}, {1, 9}},
                                           OrderCase{"SecondRowStarts_1_0_to_2_0", 41, {1, 0}, {2, 0}},
                                           // The last row has only its ten springs along j.
                                           OrderCase{"LastRowFirst_10_0_to_10_1", 410, {10, 0}, {10, 1}},
                                           OrderCase{"LastRowMiddle_10_5_to_10_6", 415, {10, 5}, {10, 6}},
                                           OrderCase{"Last_10_9_to_10_10", 419, {10, 9}, {10, 10}}),
                         test::CaseName{});

TEST(Cloth, StoresItsArgumentsAndBuildsTheSameMeshWhateverWidthAndDepth) {
    const ClothParameters parameters = meshParameters();
    // Width and depth differ wildly between a and b while rows, columns, count, height and
    // parameters match, so equal snapshots show the mesh does not depend on width or depth.
    // springCountFor(4, 5) is 15 + 16 + 24 = 55.
    const Cloth a(3, 99, 4, 5, springCountFor(4, 5), 2.5f, parameters);
    const Cloth b(40, 1, 4, 5, springCountFor(4, 5), 2.5f, parameters);

    EXPECT_EQ(a.width, 3);
    EXPECT_EQ(a.depth, 99);
    EXPECT_EQ(a.rows, 4);
    EXPECT_EQ(a.columns, 5);
    EXPECT_EQ(a.springCount, 55);
    EXPECT_EQ(a.height, 2.5f);
    ASSERT_EQ(a.particles.size(), 4u);
    for (const auto& row : a.particles) EXPECT_EQ(row.size(), 5u);
    EXPECT_TRUE(test::sameBytes(test::snapshot(a), test::snapshot(b)));
}

struct RejectCase {
    std::string_view name;
    int rows;
    int columns;
    int springCount;
    std::vector<std::string> mentioned;  // numbers the message must name
    friend void PrintTo(const RejectCase& c, std::ostream* os) { *os << c.name; }
};

class ClothRejects : public ::testing::TestWithParam<RejectCase> {};

// If the constructor returns, FAIL reports how many springs it built; an exception of another type
// is not caught here and ends the test as an error. Each number is looked for as a substring
// anywhere in the message.
TEST_P(ClothRejects, WithAMessageNamingTheNumbers) {
    const RejectCase& c = GetParam();
    try {
        const Cloth cloth(10, 10, c.rows, c.columns, c.springCount, 1.0f, meshParameters());
        FAIL() << "constructed a cloth with " << cloth.springs.size() << " springs";
    } catch (const std::invalid_argument& e) {
        const std::string message = e.what();
        for (const std::string& number : c.mentioned) {
            EXPECT_NE(message.find(number), std::string::npos) << "\"" << message << "\" lacks " << number;
        }
    }
}

// Counts off by one either way or belonging to another grid are rejected, and so are grids with no
// rows, no columns or negative rows even when given the count springCountFor returns for them.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ClothRejects,
    ::testing::Values(RejectCase{"OneSpringTooFew", 11, 11, 419, {"419", "420"}},
                      RejectCase{"OneSpringTooMany", 11, 11, 421, {"421", "420"}},
                      RejectCase{"CountOfTheSmallGridForTheLargeOne", 70, 70, 420, {"420", "19182"}},
                      RejectCase{"OneSpringTooFewOnAnUnevenGrid", 3, 5, 37, {"37", "38"}},
                      RejectCase{"SpringsForASingleParticle", 1, 1, 1, {"1", "0"}},
                      // An empty grid is rejected even with the count the formula gives for it.
                      RejectCase{"NoRows", 0, 11, springCountFor(0, 11), {"0", "11"}},
                      RejectCase{"NoColumns", 7, 0, springCountFor(7, 0), {"7", "0"}},
                      RejectCase{"NoRowsNoColumns", 0, 0, springCountFor(0, 0), {"0"}},
                      RejectCase{"NegativeRows", -3, 4, springCountFor(-3, 4), {"-3", "4"}}),
    test::CaseName{});

// Copying is ruled out while both moves must not throw; springs point at particles
// (s.first->position is read above), and the move tests below check that those particles keep
// their addresses.
static_assert(!std::is_copy_constructible_v<Cloth>);
static_assert(!std::is_copy_assignable_v<Cloth>);
static_assert(std::is_nothrow_move_constructible_v<Cloth>);
static_assert(std::is_nothrow_move_assignable_v<Cloth>);

// Where every particle of a cloth lives.
std::vector<const Particle*> addresses(const Cloth& cloth) {
    // Row-major order, so two lists compare equal only when every particle, place by place, stayed
    // where it was.
    std::vector<const Particle*> result;
    for (const auto& row : cloth.particles) {
        for (const Particle& p : row) result.push_back(&p);
    }
    return result;
}

// Every spring end must resolve to a grid index of this cloth, so a spring still pointing into
// particles the cloth no longer holds fails here; an ASSERT in this void helper returns only from
// the helper.
void expectSpringsInside(const Cloth& cloth) {
    for (const Spring& s : cloth.springs) {
        ASSERT_NE(indexOf(cloth, s.first), GridIndex{});
        ASSERT_NE(indexOf(cloth, s.second), GridIndex{});
    }
}

// The state a moved-from cloth must be left in: every count and the height zero, no particles and
// no springs.
void expectEmpty(const Cloth& cloth) {
    EXPECT_EQ(cloth.width, 0);
    EXPECT_EQ(cloth.depth, 0);
    EXPECT_EQ(cloth.rows, 0);
    EXPECT_EQ(cloth.columns, 0);
    EXPECT_EQ(cloth.springCount, 0);
    EXPECT_EQ(cloth.height, 0.0f);
    EXPECT_TRUE(cloth.particles.empty());
    EXPECT_TRUE(cloth.springs.empty());
}

TEST(ClothMove, ConstructionKeepsTheParticlesInPlaceAndEmptiesTheSource) {
    Cloth source = makeGrid(4, 5, meshParameters(), 1.0f);
    const std::vector<const Particle*> before = addresses(source);

    const Cloth moved(std::move(source));

    // Equal addresses mean the particle storage was taken over rather than rebuilt, so the
    // springs' pointers still reach live particles.
    EXPECT_EQ(addresses(moved), before);
    EXPECT_EQ(moved.rows, 4);
    EXPECT_EQ(moved.columns, 5);
    EXPECT_EQ(moved.springCount, 55);
    EXPECT_EQ(moved.height, 1.0f);
    expectSpringsInside(moved);
    // cppcheck-suppress accessMoved
    expectEmpty(source);  // NOLINT(bugprone-use-after-move): a moved-from cloth is defined to be empty
}

TEST(ClothMove, AssignmentReplacesTheTargetAndEmptiesTheSource) {
    Cloth source = makeGrid(4, 5, meshParameters(), 1.0f);
    const std::vector<const Particle*> before = addresses(source);
    // The target starts as a smaller grid at another height, so any of its old state kept by the
    // move assignment shows in the checks below.
    Cloth target = makeGrid(2, 2, meshParameters(), 7.0f);

    target = std::move(source);

    EXPECT_EQ(addresses(target), before);
    EXPECT_EQ(target.rows, 4);
    EXPECT_EQ(target.columns, 5);
    EXPECT_EQ(target.springCount, 55);
    EXPECT_EQ(target.height, 1.0f);
    expectSpringsInside(target);
    // cppcheck-suppress accessMoved
    expectEmpty(source);  // NOLINT(bugprone-use-after-move)
}

// A moved cloth must go on simulating exactly like one that never moved: its springs still act on
// its own particles.
TEST(ClothMove, MovedClothStepsLikeAnUnmovedOne) {
    // The same constants and air drag serve all four cloths, so only the way each was obtained
    // differs between them.
    ClothParameters parameters;
    parameters.springs = {17.0f, 1.0f, 20.0f, 1.0f};
    parameters.extraForce = {ExtraForce::Kind::airDrag, 0.01f};
    const auto start = [&parameters] {
        Cloth cloth = makeGrid(5, 6, parameters, 1.0f);
        // Lifting one corner leaves the springs around it stretched, so they act from the first
        // step.
        at(cloth, 0, 0).position += Vector3(0.0f, 0.3f, 0.0f);
        return cloth;
    };
    Cloth reference = start();
    Cloth first = start();
    Cloth constructed(std::move(first));
    Cloth second = start();
    // Built as a 2 x 3 grid first, so the assignment must replace a mesh of another size.
    Cloth assigned = makeGrid(2, 3, parameters);
    assigned = std::move(second);

    // Thirty steps of 0.01 from one same start; the snapshots are compared byte for byte, so
    // springs acting on the wrong particles, or any other difference in the steps, makes them
    // differ.
    for (int n = 0; n < 30; ++n) {
        reference.step(0.01f);
        constructed.step(0.01f);
        assigned.step(0.01f);
    }
    EXPECT_TRUE(test::sameBytes(test::snapshot(constructed), test::snapshot(reference)));
    EXPECT_TRUE(test::sameBytes(test::snapshot(assigned), test::snapshot(reference)));
}

}  // namespace
}  // namespace clothsim
