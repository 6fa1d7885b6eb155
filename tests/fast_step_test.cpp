#include "fast/fast_step.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core_test_helpers.hpp"
#include "model/random.hpp"
#include "model/scene.hpp"
#include "session/keys.hpp"
#include "session/parameters.hpp"

namespace clothsim {
namespace {

// Every key of the programs, many steps and several corner moves among them.
const std::string everyKey =
    "sshsHsusUsnsNswsWxXyYzZ" + std::string(40, 's') + "hhhuuunnn" + std::string(30, 's');

// The same float, bit for bit; any NaN is the same as any other, since which of its operands' NaN
// an operation passes on depends on the order the compiler puts them in, not on the arithmetic.
bool same(float a, float b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0; }
bool same(Vector3 a, Vector3 b) { return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z); }

// What the last key step reported: implicit Euler's solve, XPBD's sweeps and residuals.
::testing::AssertionResult sameReport(const StepReport& got, const StepReport& want) {
    if (got.solverIterations != want.solverIterations || got.solverConverged != want.solverConverged)
        return ::testing::AssertionFailure() << "the solves differ";
    if (got.sweeps != want.sweeps || !same(got.constraintResidual, want.constraintResidual) ||
        !same(got.residualBefore, want.residualBefore))
        return ::testing::AssertionFailure()
               << "the residuals differ: " << got.constraintResidual << " and " << got.residualBefore
               << " against " << want.constraintResidual << " and " << want.residualBefore;
    return ::testing::AssertionSuccess();
}

// Every field of every particle and the drawn wind.
::testing::AssertionResult sameCloth(const Cloth& got, const Cloth& want) {
    if (got.rows != want.rows || got.columns != want.columns)
        return ::testing::AssertionFailure() << "grids differ";
    for (int i = 0; i < want.rows; ++i) {
        for (int j = 0; j < want.columns; ++j) {
            const Particle& p = got.particles[i][j];
            const Particle& q = want.particles[i][j];
            const std::size_t k = static_cast<std::size_t>(i * want.columns + j);
            const std::pair<const char*, bool> fields[] = {
                {"mass", same(p.mass, q.mass) && same(p.inverseMass, q.inverseMass) && p.pinned == q.pinned},
                {"position", same(p.position, q.position)},
                {"velocity", same(p.velocity, q.velocity)},
                {"acceleration", same(p.acceleration, q.acceleration)},
                {"force", same(p.force, q.force)},
                {"delta", same(p.delta, q.delta)},
                {"dragDirection", same(p.dragDirection, q.dragDirection)},
                {"wind", same(p.wind, q.wind) && same(got.windForces[k], want.windForces[k])},
            };
            for (const auto& [field, equal] : fields) {
                if (!equal)
                    return ::testing::AssertionFailure() << field << " of (" << i << ", " << j << ") differs";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// How the fast path may run: on which kernels, on one thread or split into bands of rows (with
// three, the middle band has neighbours on both sides).
struct Way {
    const FastKernels* kernels;
    int threads;
};

std::vector<Way> everyWay() {
    std::vector<Way> ways;
    for (const FastKernels* k : availableKernels()) {
        for (int threads : {1, 2, 3}) ways.push_back({k, threads});
    }
    return ways;
}

std::string describe(const Way& way) {
    return std::string(way.kernels->name) + " on " + std::to_string(way.threads) + " thread(s)";
}

WorkerPool* poolOf(int threads) {
    static WorkerPool two(2);
    static WorkerPool three(3);
    return threads == 3 ? &three : threads == 2 ? &two : nullptr;
}

// The fast path runs the way given; small grids are split too, so that every band edge is met.
void runFast(SceneState& state, const Way& way) {
    state.useFastPath(poolOf(way.threads), way.kernels);
    state.fastWorkspace().particlesPerThread = 1;
}

// What the cloth meets: nothing, the ground and a sphere, or those and itself.
enum class Contact { none, obstacles, selfToo };

struct SceneCase {
    const char* name;
    const char* scene;
    Method method;
    int substeps;
    Contact contact;
};

// The ground and a sphere in the cloth's way: the ground 0.6 m below the start pose, a sphere of
// 1.5 m whose top is 0.3 m below it, off the middle, so that the cloth meets both within a second
// of falling, sliding and sticking by turns.
void putObstacles(SceneState& state) {
    const Cloth& cloth = state.cloth();
    const float side = cloth.particles[0].back().position.x;
    const float height = cloth.height;
    const std::pair<const char*, float> settings[] = {
        {"groundHeight", height - 0.6f}, {"sphereRadius", 1.5f},   {"sphereX", 0.4f * side},
        {"sphereY", height - 1.8f},      {"sphereZ", 0.5f * side}, {"friction", 0.4f},
    };
    for (const auto& [name, value] : settings) setParameter(state, name, std::to_string(value));
    setParameter(state, "ground", "1");
}

// And the cloth against itself, with a thickness of 0.8 times the spacing: folds and the flaps
// over the sphere bring many particles that close.
void putSelfCollision(SceneState& state) {
    putObstacles(state);
    setParameter(state, "thickness", std::to_string(0.8f * state.cloth().spacing));
    setParameter(state, "selfCollision", "1");
}

// XPBD's sweeps in the tests of both ways: more than one, so that the classes meet each other's
// corrections.
constexpr int sweeps = 3;

class FastPathOnScenes : public ::testing::TestWithParam<SceneCase> {};

// Every scene under every key, every method, sub-steps too: the fast path's cloth is the
// reference's, every field bit for bit, after every press.
TEST_P(FastPathOnScenes, MatchesTheReferenceBitForBitAfterEveryKey) {
    const SceneCase& c = GetParam();
    const Scene& scene = *findScene(c.scene);
    for (const Way& way : everyWay()) {
        SCOPED_TRACE(describe(way));
        restartRandomSequence();
        SceneState reference(scene);
        restartRandomSequence();
        SceneState fast(scene);
        runFast(fast, way);
        for (SceneState* s : {&reference, &fast}) {
            s->stepping.method = c.method;
            s->stepping.substeps = c.substeps;
            s->stepping.xpbdIterations = sweeps;
            if (c.contact == Contact::obstacles) putObstacles(*s);
            if (c.contact == Contact::selfToo) putSelfCollision(*s);
        }
        unsigned seed = 1;
        for (std::size_t n = 0; n < everyKey.size(); ++n) {
            // Each press draws the same random numbers in both.
            std::srand(seed);
            applyKey(reference, static_cast<unsigned char>(everyKey[n]));
            std::srand(seed++);
            applyKey(fast, static_cast<unsigned char>(everyKey[n]));
            ASSERT_TRUE(sameCloth(fast.cloth(), reference.cloth())) << "press " << n;
            ASSERT_TRUE(sameReport(fast.lastStep(), reference.lastStep())) << "press " << n;
        }
    }
}

// The fast path keeps its self-collision lists while the cloth falls as a whole: the scene that
// folds onto itself, on two threads, makes them once in its first 20 presses (0.32 s, before it
// lands), and again for a new thickness. Every sub-step takes one pass, which finds no pair.
TEST(FastSelfCollision, KeepsItsListsWhileTheClothFallsAsAWhole) {
    SceneState state(*findScene("ground_fold"));
    state.fastWorkspace().particlesPerThread = 1;
    state.useFastPath(poolOf(2));
    const SelfCollision::Count& count = state.fastWorkspace().selfCollision.count;
    for (int press = 0; press < 20; ++press) applyKey(state, 's');
    EXPECT_EQ(count.listsMade, 1U);
    EXPECT_EQ(count.passes, 20U * static_cast<unsigned>(state.stepping.substeps));
    setParameter(state, "thickness", "0.04");
    applyKey(state, 's');
    EXPECT_EQ(count.listsMade, 2U);
}

// Settings and moves between the steps: each goes into the fast form, or into the cloth handed out,
// which the fast form takes in again before the next step.
TEST(FastPathOnScenes, MatchesTheReferenceThroughSettingsBetweenSteps) {
    const std::vector<std::pair<std::string, std::string>> actions = {
        {"s", ""},
        {"ground", "1"},
        {"groundHeight", "-5.3"},
        {"sphereRadius", "1"},
        {"sphereY", "-6.2"},
        {"sphereX", "3"},
        {"friction", "0.7"},
        {"ss", ""},
        {"massFactor", "0.5"},
        {"s", ""},
        {"axisStiffness", "300"},
        {"h", ""},
        {"gravity", "0"},
        {"ss", ""},
        {"dragCoefficient", "0.05"},
        {"us", ""},
        {"method", "verlet"},
        {"s", ""},
        {"method", "implicit-euler"},
        {"s", ""},
        {"resolution", "23"},
        {"sn", ""},
        {"method", "rk4"},
        {"substeps", "3"},
        {"s", ""},
        {"resolution", "70"},
        {"ss", ""},
        {"method", "xpbd"},
        {"xpbdIterations", "4"},
        {"sh", ""},
        {"axisStiffness", "1e-45"},
        {"s", ""},
        {"diagonalStiffness", "0"},
        {"s", ""},
        {"axisStiffness", "0"},
        {"s", ""},
        {"method", "verlet"},
        {"ss", ""},
        {"thickness", "0.2"},
        {"ss", ""},
        {"selfCollision", "1"},
        {"ss", ""},
        {"ground", "0"},
        {"sphereRadius", "0"},
        {"ss", ""},
        {"method", "xpbd"},
        {"ss", ""},
    };
    for (const char* name : {"tablecloth_air_hires", "flag_hires"}) {
        for (const Way& way : everyWay()) {
            SCOPED_TRACE(std::string(name) + ", " + describe(way));
            restartRandomSequence();
            SceneState reference(*findScene(name));
            restartRandomSequence();
            SceneState fast(*findScene(name));
            runFast(fast, way);
            for (const auto& [what, value] : actions) {
                SCOPED_TRACE(what + " " + value);
                for (SceneState* s : {&reference, &fast}) {
                    std::srand(3);
                    if (value.empty()) {
                        for (const char key : what) applyKey(*s, static_cast<unsigned char>(key));
                    } else {
                        setParameter(*s, what, value);
                    }
                }
                ASSERT_TRUE(sameCloth(fast.cloth(), reference.cloth()));
                ASSERT_TRUE(sameReport(fast.lastStep(), reference.lastStep()));
            }
        }
    }
}

// Every scene and method without contact and with the obstacles. Self-collision too on the cloth
// held by a corner, which the move keys crumple and blow up, after the steps that carry
// velocities and in XPBD's sweeps, and on the flag, held along its pole, after Verlet's (whose
// history it breaks) and in XPBD's sweeps. (Implicit Euler takes it as symplectic Euler does, and
// the random cloths below have it with every method.) The lab's own scenes bring their obstacles
// with them, and run once, on those, with their own method: their springs, stiff for their
// masses, take implicit Euler's solves to hundreds of iterations, and the programs' scenes already
// take every method through contact.
bool selfCollisionCase(const Scene& scene, Method method) {
    if (scene.name == "falling_cloth") return method != Method::implicitEuler && method != Method::verlet;
    return scene.name == "flag" && (method == Method::verlet || method == Method::xpbd);
}

std::vector<SceneCase> sceneCases() {
    std::vector<SceneCase> cases;
    for (const Contact contact : {Contact::none, Contact::obstacles, Contact::selfToo}) {
        for (const Scene& scene : allScenes()) {
            const bool lab = scene.kind == Scene::Kind::lab;
            if (lab && contact != Contact::none) continue;
            for (const MethodName& m : methodNames) {
                if (lab && m.method != Method::symplecticEuler) continue;
                if (contact == Contact::selfToo && !selfCollisionCase(scene, m.method)) continue;
                cases.push_back({scene.name.data(), scene.name.data(), m.method,
                                 m.method == Method::rk4 ? 1 : 2, contact});
            }
        }
    }
    return cases;
}

std::string sceneCaseName(const ::testing::TestParamInfo<SceneCase>& info) {
    std::string name = std::string(info.param.scene) + "_" + std::string(nameOf(info.param.method));
    if (info.param.contact == Contact::obstacles) name += "_contact";
    if (info.param.contact == Contact::selfToo) name += "_self";
    for (char& ch : name) {
        if (ch == '-') ch = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryScene, FastPathOnScenes, ::testing::ValuesIn(sceneCases()), sceneCaseName);

// A cloth of random shape, pins, constants and forces, stirred so that no two particles move alike:
// every rule of the set-up and every edge of the grid, through the reference and the fast path.
struct RandomCloth {
    unsigned seed;
    ClothParameters parameters;
    int rows;
    int columns;
    Forces forces;

    explicit RandomCloth(unsigned seed_) : seed(seed_) {
        std::mt19937 random(seed);
        const auto between = [&](int lo, int hi) {
            return std::uniform_int_distribution<int>(lo, hi)(random);
        };
        const auto real = [&](float lo, float hi) {
            return std::uniform_real_distribution<float>(lo, hi)(random);
        };
        rows = between(1, 40);
        columns = between(1, 40);
        const int lo = between(0, 10);
        const PinRule pins[] = {{PinRule::Kind::lastCorner, 0, 0},
                                {PinRule::Kind::square, lo, lo + between(0, 10)},
                                {PinRule::Kind::firstColumn, 0, 0},
                                test::noPins};
        parameters.setup = {real(0.05f, 1.0f), real(0.01f, 0.5f), pins[between(0, 3)],
                            between(0, 1) == 0 ? WindRule::constant : WindRule::random};
        parameters.springs = {real(1.0f, 500.0f), real(0.0f, 3.0f), real(1.0f, 500.0f), real(0.0f, 3.0f)};
        const ExtraForce extras[] = {{ExtraForce::Kind::none, 0.0f},
                                     {ExtraForce::Kind::airDrag, real(0.0f, 0.5f)},
                                     {ExtraForce::Kind::windRedrawn, 3.0f},
                                     {ExtraForce::Kind::windFixed, 4.0f}};
        parameters.extraForce = extras[between(0, 3)];
        forces = Forces::of(parameters.extraForce);
        forces.gravity = between(0, 4) == 0 ? 0.0 : 9.81;  // no gravity: forces that are exactly -0
        // A kind of spring turned off: no force, and for XPBD no constraint.
        if (between(0, 4) == 0) parameters.springs.diagonalStiffness = 0.0f;
    }

    // With contact: the ground through the start pose, so that about half the particles start
    // inside it, and a sphere whose centre is one particle's very position (no normal there). With
    // self-collision too, a thickness of half the spacing: the stirred particles overlap, and
    // the two on one point have no line between them.
    Cloth make(Contact contact = Contact::none) const {
        std::srand(seed);
        Cloth cloth = test::makeGrid(rows, columns, parameters);
        cloth.forces = forces;
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> kick(-0.5f, 0.5f);
        for (auto& row : cloth.particles) {
            for (Particle& p : row) {
                p.velocity = Vector3(kick(random), kick(random), kick(random));
                p.position = p.position + Vector3(kick(random), kick(random), kick(random)) * 0.1f;
            }
        }
        // Two particles on one point: a spring of no length, which gives no force.
        if (rows > 1) cloth.particles[1][0].position = cloth.particles[0][0].position;
        if (contact != Contact::none) {
            const Particle& middle =
                cloth.particles[static_cast<std::size_t>(rows / 2)][static_cast<std::size_t>(columns / 2)];
            cloth.obstacles = {true,
                               -0.01f,
                               2.0f * parameters.setup.spacing,
                               middle.position,
                               static_cast<float>(seed % 4) * 0.3f,
                               0.02f};
        }
        if (contact == Contact::selfToo) {
            cloth.obstacles.selfCollision = true;
            cloth.obstacles.thickness = 0.5f * parameters.setup.spacing;
        }
        return cloth;
    }
};

class FastPathOnRandomCloths : public ::testing::TestWithParam<std::tuple<Method, Contact>> {};

TEST_P(FastPathOnRandomCloths, MatchesTheReferenceBitForBit) {
    const auto [method, contact] = GetParam();
    for (unsigned seed = 1; seed <= 40; ++seed) {
        const RandomCloth shape(seed);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(shape.rows) + " x " +
                     std::to_string(shape.columns));
        Cloth reference = shape.make(contact);
        Workspace workspace(reference);
        std::srand(seed);
        for (int step = 0; step < 5; ++step) advance(reference, 0.002f, method, 2, workspace, sweeps);
        for (const Way& way : everyWay()) {
            SCOPED_TRACE(describe(way));
            Cloth cloth = shape.make(contact);
            FastCloth fast;
            fast.load(cloth);
            FastWorkspace fastWorkspace;
            fastWorkspace.kernels = way.kernels;
            fastWorkspace.pool = poolOf(way.threads);
            fastWorkspace.particlesPerThread = 1;
            std::srand(seed);
            for (int step = 0; step < 5; ++step) fastAdvance(fast, 0.002f, method, 2, fastWorkspace, sweeps);
            fast.store(cloth);
            ASSERT_TRUE(sameCloth(cloth, reference));
            ASSERT_TRUE(sameReport(fastWorkspace.report, workspace.report));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryMethod, FastPathOnRandomCloths,
    ::testing::Combine(::testing::Values(Method::symplecticEuler, Method::explicitEuler, Method::verlet,
                                         Method::rk4, Method::implicitEuler, Method::xpbd),
                       ::testing::Values(Contact::none, Contact::obstacles, Contact::selfToo)),
    [](const ::testing::TestParamInfo<std::tuple<Method, Contact>>& info) {
        std::string name(nameOf(std::get<0>(info.param)));
        std::replace(name.begin(), name.end(), '-', '_');
        const Contact contact = std::get<1>(info.param);
        return contact == Contact::obstacles ? name + "_contact"
               : contact == Contact::selfToo ? name + "_self"
                                             : name;
    });

// Rows of particles against the ground (y = 0) and a sphere that stands in it, each kernel's
// contact beside resolveContact's particle by particle: the cases a random cloth seldom meets, all in
// one row, in more columns than a vector holds so that a short tail is met too, and then each case
// alone in a row of its own, which the kernel must not pass over as touching nowhere.
struct ContactParticle {
    const char* what;
    Vector3 position;
    Vector3 velocity;
    bool touches;  // free, it touches the ground or the sphere
    bool pinned = false;
};

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

const ContactParticle contactRow[] = {
    {"just at the ground's level", {0.0f, 0.125f, 0.0f}, {1.0f, -1.0f, 0.0f}, true},
    {"below the ground, leaving it", {0.0f, -0.5f, 0.0f}, {0.5f, 2.0f, 0.0f}, true},
    {"below, friction stops the sliding", {0.0f, 0.0f, 0.0f}, {0.25f, -1.0f, 0.0f}, true},
    {"below, friction takes just the sliding speed", {0.0f, 0.0f, 0.0f}, {0.5f, -1.0f, 0.0f}, true},
    {"below, sliding on", {0.0f, 0.0f, 0.0f}, {3.0f, -1.0f, 4.0f}, true},
    {"below and pinned", {0.0f, -0.5f, 0.0f}, {1.0f, -1.0f, 0.0f}, false, true},
    {"above everything", {0.0f, 3.0f, 0.0f}, {1.0f, -1.0f, 0.0f}, false},
    {"at rest on the ground, every zero negative", {0.0f, 0.0f, 0.0f}, {-0.0f, -0.0f, -0.0f}, true},
    {"at the sphere's centre", {5.0f, 0.5f, 0.0f}, {0.0f, -1.0f, 1.0f}, true},
    {"just at the sphere's reach", {5.0f, 0.5f, 1.125f}, {0.0f, 0.0f, -2.0f}, true},
    {"inside the sphere, into it", {5.0f, 1.0f, 0.5f}, {0.25f, -1.0f, -1.0f}, true},
    {"inside the sphere and the ground", {4.5f, 0.0f, 0.0f}, {1.0f, -1.0f, 0.0f}, true},
    {"inside the sphere and pinned", {5.0f, 1.0f, 0.5f}, {1.0f, -1.0f, 0.0f}, false, true},
    {"not a number", {nan, nan, nan}, {nan, -1.0f, 0.0f}, false},
    {"infinitely far below", {0.0f, -inf, 0.0f}, {0.0f, -1.0f, 0.0f}, true},
    {"on the ground, infinitely fast", {0.0f, 0.0f, 0.0f}, {inf, -1.0f, 0.0f}, true},
};

class FastContact : public ::testing::TestWithParam<const FastKernels*> {};

TEST_P(FastContact, IsTheReferencesContactForEveryParticle) {
    constexpr int cases = sizeof contactRow / sizeof contactRow[0];
    // Row 0: every case, case j in column j; row r + 1: case r in every column.
    const auto caseOf = [](int i, int j) { return contactRow[i == 0 ? j : i - 1]; };
    Cloth cloth = test::makeGrid(cases + 1, cases, ClothParameters{});
    // Friction 0.5 and distances of few bits, so that the just-at cases are exact.
    cloth.obstacles = {true, 0.0f, 1.0f, Vector3(5.0f, 0.5f, 0.0f), 0.5f, 0.125f};
    for (int i = 0; i <= cases; ++i) {
        for (int j = 0; j < cases; ++j) {
            Particle& p = cloth.particles[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
            p.position = caseOf(i, j).position;
            p.velocity = caseOf(i, j).velocity;
            p.pinned = caseOf(i, j).pinned;
        }
    }
    FastCloth fast;
    fast.load(cloth);
    for (int i = 0; i <= cases; ++i) GetParam()->contactRow(fast, i);
    for (int i = 0; i <= cases; ++i) {
        for (int j = 0; j < cases; ++j) {
            const ContactParticle& c = caseOf(i, j);
            SCOPED_TRACE(std::string(c.what) + (i == 0 ? ", among the others" : ", alone in its row"));
            Vector3 x = c.position;
            Vector3 v = c.velocity;
            if (!c.pinned) {
                EXPECT_EQ(resolveContact(cloth.obstacles, x, v), c.touches);
            }
            const auto k = static_cast<std::size_t>(i * cases + j);
            EXPECT_TRUE(same(fast.position.at(k), x));
            EXPECT_TRUE(same(fast.velocity.at(k), v));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKernel, FastContact, ::testing::ValuesIn(availableKernels()),
                         [](const ::testing::TestParamInfo<const FastKernels*>& info) {
                             return std::string(info.param->name);
                         });

}  // namespace
}  // namespace clothsim
