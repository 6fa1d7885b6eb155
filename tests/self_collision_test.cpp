#include "model/self_collision.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core_test_helpers.hpp"
#include "methods/integrators.hpp"

namespace clothsim {
namespace {

// One pass's stages run serially, part by part, in the order given; `stages` counts them.
struct InOrder {
    std::vector<int> order;
    int* stages = nullptr;
    template <typename Work>
    void operator()(int parts, const Work& work) const {
        EXPECT_EQ(static_cast<std::size_t>(parts), order.size());
        for (const int part : order) work(part);
        if (stages != nullptr) ++*stages;
    }
};

// A few particles held as the fast path holds them, in arrays of their own.
struct Particles {
    std::vector<float> x, y, z, u, v, w, inverseMass;
    int rows = 1;
    int columns = 0;
    float spacing = 1.0f;

    void add(Vector3 position, Vector3 motion, float weight) {
        x.push_back(position.x);
        y.push_back(position.y);
        z.push_back(position.z);
        u.push_back(motion.x);
        v.push_back(motion.y);
        w.push_back(motion.z);
        inverseMass.push_back(weight);
        ++columns;
    }
    ParticleArrays arrays() {
        return {x.data(), y.data(),           z.data(), u.data(), v.data(),
                w.data(), inverseMass.data(), rows,     columns,  spacing};
    }
    Vector3 position(std::size_t k) const { return {x[k], y[k], z[k]}; }
    Vector3 motion(std::size_t k) const { return {u[k], v[k], w[k]}; }
};

// Self-collision with a thickness of 0.1 m and a friction coefficient.
Obstacles selfCollision(float mu) {
    Obstacles o;
    o.selfCollision = true;
    o.thickness = 0.1f;
    o.friction = mu;
    return o;
}

// The passes it took: four stages each (the hash, the lists, the pairs, the moves), three in a last
// one that found no pair.
int resolve(Particles& p, const Obstacles& o, ContactMotion motion = ContactMotion::velocity) {
    SelfCollision s;
    int stages = 0;
    resolveSelfCollision(s, p.arrays(), o, motion, 1, InOrder{{0}, &stages});
    return (stages + 1) / 4;
}

struct PairCase {
    const char* name;
    float mu;
    Vector3 a;  // position, velocity and inverse mass of the first particle
    Vector3 va;
    float wa;
    Vector3 b;
    Vector3 vb;
    float wb;
    float spacing;  // of the grid: a pair this close at rest is two neighbours
    Vector3 wantA;
    Vector3 wantVa;
    Vector3 wantB;
    Vector3 wantVb;
};

class Pair : public ::testing::TestWithParam<PairCase> {};

// Two particles, after a step of a method with velocities: apart to the thickness along the line
// between them, each by its share of the inverse masses; the approach gone, the sliding less by mu
// times that normal change, shared the same way.
TEST_P(Pair, PushedApartToTheThicknessWithoutTheirApproach) {
    const PairCase& c = GetParam();
    Particles p;
    p.spacing = c.spacing;
    p.add(c.a, c.va, c.wa);
    p.add(c.b, c.vb, c.wb);
    resolve(p, selfCollision(c.mu));
    EXPECT_VEC_NEAR(p.position(0), c.wantA, 1e-6);
    EXPECT_VEC_NEAR(p.motion(0), c.wantVa, 1e-6);
    EXPECT_VEC_NEAR(p.position(1), c.wantB, 1e-6);
    EXPECT_VEC_NEAR(p.motion(1), c.wantVb, 1e-6);
}

// clang-format off
// 0.06 m apart, 0.04 m inside the thickness of 0.1 m. The sliding worked example: the relative
// velocity (2, 3, 4) approaches at 2 m/s along -x and slides at 5 m/s; mu = 0.5 takes 1 m/s of
// the sliding, 4 m/s are left, (2.4, 3.2) between them: each particle takes half.
INSTANTIATE_TEST_SUITE_P(
    SelfCollision, Pair,
    ::testing::Values(
        // name, mu;
        //     a's position, velocity and inverse mass, b's, the grid's spacing;
        //     a's position and velocity wanted after, b's
        PairCase{"equalMassesShareTheOverlapAndStop", 0.5f,
                 {0, 0, 0}, {1, 0, 0}, 1.0f, {0.06f, 0, 0}, {-1, 0, 0}, 1.0f, 1.0f,
                 {-0.02f, 0, 0}, {0, 0, 0}, {0.08f, 0, 0}, {0, 0, 0}},
        PairCase{"theLighterMovesFurther", 0.0f,
                 {0, 0, 0}, {0, 0, 0}, 3.0f, {0.06f, 0, 0}, {0, 0, 0}, 1.0f, 1.0f,
                 {-0.03f, 0, 0}, {0, 0, 0}, {0.07f, 0, 0}, {0, 0, 0}},
        PairCase{"theLighterTakesMoreOfTheVelocityChange", 0.0f,
                 {0, 0, 0}, {3, 0, 0}, 3.0f, {0.06f, 0, 0}, {-1, 0, 0}, 1.0f, 1.0f,
                 {-0.03f, 0, 0}, {0, 0, 0}, {0.07f, 0, 0}, {0, 0, 0}},
        PairCase{"separatingKeepsItsVelocity", 0.5f,
                 {0, 0, 0}, {-1, 2, 0}, 1.0f, {0.06f, 0, 0}, {1, 0, 0}, 1.0f, 1.0f,
                 {-0.02f, 0, 0}, {-1, 2, 0}, {0.08f, 0, 0}, {1, 0, 0}},
        PairCase{"slidingLosesMuTimesTheNormalChange", 0.5f,
                 {0, 0, 0}, {1, 1.5f, 2}, 1.0f, {0.06f, 0, 0}, {-1, -1.5f, -2}, 1.0f, 1.0f,
                 {-0.02f, 0, 0}, {0, 1.2f, 1.6f}, {0.08f, 0, 0}, {0, -1.2f, -1.6f}},
        PairCase{"frictionStopsASlowSliding", 0.5f,
                 {0, 0, 0}, {1, 0.15f, 0.2f}, 1.0f, {0.06f, 0, 0}, {-1, -0.15f, -0.2f}, 1.0f, 1.0f,
                 {-0.02f, 0, 0}, {0, 0, 0}, {0.08f, 0, 0}, {0, 0, 0}},
        PairCase{"aPinnedParticleNeverMoves", 0.5f,
                 {0, 0, 0}, {1, 0, 0}, 1.0f, {0.06f, 0, 0}, {0, 0, 0}, 0.0f, 1.0f,
                 {-0.04f, 0, 0}, {0, 0, 0}, {0.06f, 0, 0}, {0, 0, 0}},
        PairCase{"twoPinnedStayInside", 0.5f,
                 {0, 0, 0}, {1, 0, 0}, 0.0f, {0.06f, 0, 0}, {-1, 0, 0}, 0.0f, 1.0f,
                 {0, 0, 0}, {1, 0, 0}, {0.06f, 0, 0}, {-1, 0, 0}},
        PairCase{"onOnePointTheLowerIndexGoesDown", 0.0f,
                 {1, 2, 3}, {0, 0, 0}, 1.0f, {1, 2, 3}, {0, 0, 0}, 1.0f, 1.0f,
                 {1, 1.95f, 3}, {0, 0, 0}, {1, 2.05f, 3}, {0, 0, 0}},
        PairCase{"gridNeighboursAreLeftToTheSprings", 0.5f,
                 {0, 0, 0}, {1, 0, 0}, 1.0f, {0.06f, 0, 0}, {-1, 0, 0}, 1.0f, 0.1f,
                 {0, 0, 0}, {1, 0, 0}, {0.06f, 0, 0}, {-1, 0, 0}},
        PairCase{"atTheThicknessIsFree", 0.5f,
                 {0, 0, 0}, {1, 0, 0}, 1.0f, {0, 0, 0.1f}, {-1, 0, 0}, 1.0f, 1.0f,
                 {0, 0, 0}, {1, 0, 0}, {0, 0, 0.1f}, {-1, 0, 0}}),
    [](const ::testing::TestParamInfo<PairCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST(SelfCollision, OffOrWithoutThicknessDoesNothing) {
    Obstacles off = selfCollision(0.5f);
    off.selfCollision = false;
    Obstacles thin = selfCollision(0.5f);
    thin.thickness = 0.0f;
    for (const Obstacles& o : {off, thin}) {
        Particles p;
        p.add({0, 0, 0}, {1, 0, 0}, 1.0f);
        p.add({0, 0, 0}, {-1, 0, 0}, 1.0f);
        resolve(p, o);
        EXPECT_VEC_EQ(p.position(0), Vector3(0, 0, 0));
        EXPECT_VEC_EQ(p.motion(1), Vector3(-1, 0, 0));
    }
}

// XPBD's form: the push-out moves both particles, but their changes of position (the velocities to
// be) take only what stops the approach, as against the ground: the pair started the step 0.12 m
// apart and ends it at the thickness, 0.1 m, and each change of position still leads from where the
// particle started to where it ends. A pair already parting keeps its motion.
TEST(SelfCollisionMoved, StopsTheApproachWithoutABounce) {
    Particles p;
    // The step so far took them 0.03 m towards each other each, and 0.01 m sideways each.
    p.add({0, 0, 0}, {0.03f, 0.01f, 0}, 1.0f);
    p.add({0.06f, 0, 0}, {-0.03f, -0.01f, 0}, 1.0f);
    const Vector3 startA = p.position(0) - p.motion(0);
    const Vector3 startB = p.position(1) - p.motion(1);
    resolve(p, selfCollision(1.0f), ContactMotion::moved);
    EXPECT_VEC_NEAR(p.position(0), Vector3(-0.02f, -0.01f, 0), 1e-7);
    EXPECT_VEC_NEAR(p.position(1), Vector3(0.08f, 0.01f, 0), 1e-7);
    EXPECT_VEC_NEAR(p.position(0) - p.motion(0), startA, 1e-7);
    EXPECT_VEC_NEAR(p.position(1) - p.motion(1), startB, 1e-7);
    // mu = 1 takes up to the normal change, 0.04 m, from the sliding 0.02 m: all of it.
    EXPECT_VEC_NEAR(p.motion(0), Vector3(0.01f, 0, 0), 1e-7);

    Particles parting;
    parting.add({0, 0, 0}, {-0.01f, 0, 0}, 1.0f);
    parting.add({0.06f, 0, 0}, {0.01f, 0, 0}, 1.0f);
    resolve(parting, selfCollision(1.0f), ContactMotion::moved);
    EXPECT_NEAR((parting.position(1) - parting.position(0)).x, 0.1f, 1e-6);
    EXPECT_VEC_EQ(parting.motion(0), Vector3(-0.01f, 0, 0));
    EXPECT_VEC_EQ(parting.motion(1), Vector3(0.01f, 0, 0));
}

// Four particles in a row, each overlapping the next by half the thickness: the passes push them
// apart until each neighbour is the thickness away, to the tolerance, although one pass alone
// cannot (the inner two are pushed both ways), and before the last pass allowed.
TEST(SelfCollision, PassesSettleAChainOfPairs) {
    Particles p;
    for (const float x : {0.0f, 0.05f, 0.1f, 0.15f}) p.add({x, 0, 0}, {0, 0, 0}, 1.0f);
    const int passes = resolve(p, selfCollision(0.0f));
    EXPECT_GT(passes, 1);
    EXPECT_LT(passes, SelfCollision::mostPasses);
    for (std::size_t k = 0; k + 1 < p.x.size(); ++k) {
        EXPECT_GE(p.x[k + 1] - p.x[k], 0.1f * (1.0f - SelfCollision::tolerance)) << k;
    }
    // The push-out is shared: the centre of mass stays where it was.
    EXPECT_NEAR(p.x[0] + p.x[1] + p.x[2] + p.x[3], 0.3f, 1e-6);
}

// A cloud of particles dense enough for many pairs and for chains of them, some pinned, and some
// out of reach (NaN, infinite, huge): resolved with its particles in one part or shared among five
// whose stages run in any order, the floats are the same, bit for bit.
TEST(SelfCollision, TheSameFloatsHoweverTheParticlesAreShared) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> within(0.0f, 0.5f);
    Particles cloud;
    cloud.rows = 20;
    cloud.spacing = 0.01f;
    for (int k = 0; k < 20 * 30; ++k) {
        const float weight = k % 17 == 0 ? 0.0f : 1.0f + static_cast<float>(k % 3);
        cloud.add({within(random), within(random), within(random)},
                  {within(random) - 0.25f, within(random) - 0.25f, within(random) - 0.25f}, weight);
    }
    cloud.columns = 30;
    cloud.x[5] = std::nanf("");
    cloud.y[6] = INFINITY;
    cloud.z[7] = 1e30f;
    const Particles start = cloud;
    Obstacles o = selfCollision(0.4f);
    o.thickness = 0.05f;
    SelfCollision one;
    resolveSelfCollision(one, cloud.arrays(), o, ContactMotion::velocity, 1, InOrder{{0}});
    for (const SelfCollision::Lists lists : {SelfCollision::Lists::rebuilt, SelfCollision::Lists::kept}) {
        Particles shared = start;
        SelfCollision five(lists);
        resolveSelfCollision(five, shared.arrays(), o, ContactMotion::velocity, 5, InOrder{{3, 1, 4, 0, 2}});
        for (const auto member :
             {&Particles::x, &Particles::y, &Particles::z, &Particles::u, &Particles::v, &Particles::w}) {
            ASSERT_EQ(
                std::memcmp((cloud.*member).data(), (shared.*member).data(), cloud.x.size() * sizeof(float)),
                0);
        }
    }
    EXPECT_TRUE(std::isnan(cloud.x[5]));
    EXPECT_EQ(cloud.z[7], 1e30f);
}

// Two particles on one point, 1.2e9 thicknesses from the origin: beyond the cells in which the
// reference looks for pairs, though within the wider cells of kept lists. Neither moves them.
TEST(SelfCollision, KeptListsReachNoFartherThanTheReference) {
    for (const SelfCollision::Lists lists : {SelfCollision::Lists::rebuilt, SelfCollision::Lists::kept}) {
        Particles p;
        p.add({0.12f, 0, 0}, {0, 0, 0}, 1.0f);
        p.add({0.12f, 0, 0}, {0, 0, 0}, 1.0f);
        Obstacles o = selfCollision(0.0f);
        o.thickness = 1e-10f;
        SelfCollision s(lists);
        resolveSelfCollision(s, p.arrays(), o, ContactMotion::velocity, 1, InOrder{{0}});
        EXPECT_EQ(p.y[0], 0.0f);
        EXPECT_EQ(p.y[1], 0.0f);
    }
}

// Lists kept from pass to pass and from one resolve to the next give the floats of lists made for
// every pass: a settled cloud resolved after each of its moves by both has the same bytes every
// time. Shaken by half the thickness, it makes its lists anew; jiggled by a hundredth of the
// thickness it settles again; carried 25 thicknesses as a whole and jiggled besides, it keeps them.
TEST(SelfCollision, KeptListsGiveTheFloatsOfListsMadeForEveryPass) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> within(0.0f, 0.4f);
    std::uniform_real_distribution<float> jiggle(-1.0f, 1.0f);
    Particles made;
    made.rows = 20;
    made.spacing = 0.01f;
    for (int k = 0; k < 20 * 30; ++k) {
        made.add({within(random), within(random), within(random)}, {jiggle(random), 0, jiggle(random)},
                 k % 13 == 0 ? 0.0f : 1.0f);
    }
    made.columns = 30;
    Obstacles o = selfCollision(0.3f);
    o.thickness = 0.04f;
    SelfCollision everyPass;
    for (int settle = 0; settle < 5; ++settle) {
        resolveSelfCollision(everyPass, made.arrays(), o, ContactMotion::velocity, 1, InOrder{{0}});
    }
    Particles kept = made;
    SelfCollision keeping(SelfCollision::Lists::kept);
    for (int round = 0; round < 30; ++round) {
        const int kind = round % 3;
        const float size = kind == 2 ? 0.02f : 0.0004f;
        const Vector3 carry = kind == 1 ? Vector3(0.6f, -0.7f, 0.3f) : Vector3();
        for (std::size_t k = 0; k < made.x.size(); ++k) {
            const Vector3 move = carry + Vector3(jiggle(random), jiggle(random), jiggle(random)) * size;
            for (Particles* p : {&made, &kept}) {
                p->x[k] += move.x;
                p->y[k] += move.y;
                p->z[k] += move.z;
            }
        }
        const std::uint64_t before = keeping.count.listsMade;
        resolveSelfCollision(everyPass, made.arrays(), o, ContactMotion::velocity, 1, InOrder{{0}});
        resolveSelfCollision(keeping, kept.arrays(), o, ContactMotion::velocity, 1, InOrder{{0}});
        for (const auto member :
             {&Particles::x, &Particles::y, &Particles::z, &Particles::u, &Particles::v, &Particles::w}) {
            ASSERT_EQ(
                std::memcmp((made.*member).data(), (kept.*member).data(), made.x.size() * sizeof(float)), 0)
                << "round " << round;
        }
        if (round > 0 && kind != 0) {
            EXPECT_EQ(keeping.count.listsMade > before, kind == 2) << "round " << round;
        }
    }
}

// A square cloth of n x n particles `spacing` apart, none pinned: stiff springs with dampers, an
// inner particle of 0.1 kg; hung edge down, row i at height height + i spacing (the first row
// lowest), so that dropped on the ground it folds onto itself.
Cloth hangingCloth(int n, float spacing, float height) {
    ClothParameters parameters;
    parameters.setup = {spacing, 0.05f, test::noPins, WindRule::constant};
    parameters.springs = {400.0f, 2.0f, 600.0f, 2.0f};
    Cloth cloth = test::makeGrid(n, n, parameters);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            Particle& p = test::at(cloth, i, j);
            // A slight lean, so that the cloth folds one way rather than standing on its edge.
            p.position = Vector3(static_cast<float>(j) * spacing, height + static_cast<float>(i) * spacing,
                                 0.15f * static_cast<float>(i) * spacing);
        }
    }
    return cloth;
}

// The most that two particles that are not neighbours in the grid are closer than the thickness.
float deepestOverlap(const Cloth& cloth) {
    const float t = cloth.obstacles.thickness;
    const float near = t / cloth.spacing;
    float deepest = 0.0f;
    for (int a = 0; a < cloth.rows * cloth.columns; ++a) {
        for (int b = a + 1; b < cloth.rows * cloth.columns; ++b) {
            const int di = a / cloth.columns - b / cloth.columns;
            const int dj = a % cloth.columns - b % cloth.columns;
            if (static_cast<float>(di * di + dj * dj) <= near * near) continue;
            const Particle& p = test::at(cloth, a / cloth.columns, a % cloth.columns);
            const Particle& q = test::at(cloth, b / cloth.columns, b % cloth.columns);
            deepest = std::max(deepest, t - (p.position - q.position).length());
        }
    }
    return deepest;
}

std::string methodName(const ::testing::TestParamInfo<Method>& info) {
    std::string name(nameOf(info.param));
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

class EveryMethod : public ::testing::TestWithParam<Method> {};

// A cloth hung edge down falls onto the ground and folds onto itself: after every step no two
// particles that are not grid neighbours are closer than the thickness by more than a hundredth of
// it. Without self-collision the same fall leaves the cloth through itself.
TEST_P(EveryMethod, AFoldingClothKeepsItsThickness) {
    for (const bool self : {true, false}) {
        Cloth cloth = hangingCloth(10, 0.1f, 0.1f);
        cloth.obstacles = {true, 0.0f, 0.0f, Vector3(), 0.3f, 0.07f, self};
        Workspace workspace(cloth);
        float deepest = 0.0f;
        for (int step = 0; step < 120; ++step) {
            advance(cloth, 0.01f, GetParam(), 10, workspace, 4);
            deepest = std::max(deepest, deepestOverlap(cloth));
            if (self) {
                ASSERT_LE(deepest, 1e-2f * cloth.obstacles.thickness) << "step " << step;
            }
        }
        if (!self) {
            EXPECT_GT(deepest, 0.5f * cloth.obstacles.thickness);
        }
    }
}

// A cloth falling flat has no particle near another but its neighbours: self-collision leaves
// every float as it was.
TEST_P(EveryMethod, AFlatClothIsLeftAsItWas) {
    ClothParameters parameters;
    parameters.setup = {0.1f, 0.05f, test::noPins, WindRule::constant};
    parameters.springs = {400.0f, 2.0f, 600.0f, 2.0f};
    Cloth plain = test::makeGrid(8, 8, parameters);
    Cloth self = test::makeGrid(8, 8, parameters);
    self.obstacles.selfCollision = true;
    self.obstacles.thickness = 0.09f;
    Workspace a(plain);
    Workspace b(self);
    for (int step = 0; step < 20; ++step) {
        advance(plain, 0.01f, GetParam(), 2, a, 3);
        advance(self, 0.01f, GetParam(), 2, b, 3);
    }
    EXPECT_TRUE(test::sameBytes(test::snapshot(self), test::snapshot(plain)));
}

INSTANTIATE_TEST_SUITE_P(SelfCollision, EveryMethod,
                         ::testing::Values(Method::symplecticEuler, Method::explicitEuler, Method::verlet,
                                           Method::rk4, Method::implicitEuler, Method::xpbd),
                         methodName);

}  // namespace
}  // namespace clothsim
