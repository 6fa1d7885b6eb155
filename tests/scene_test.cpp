// The scenes: every per-program constant of the seven and the cloth each one builds; the lab's
// own scenes, their obstacles and what their cloths do on them.

#include "model/scene.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/stats.hpp"
#include "cloth_crossings.hpp"
#include "core_test_helpers.hpp"
#include "model/random.hpp"
#include "picture/camera.hpp"
#include "session/keys.hpp"

namespace clothsim {
namespace {

using test::at;
using test::GridIndex;

constexpr SpringConstants normalSprings{17.0f, 1.0f, 20.0f, 1.0f};
constexpr SpringConstants stiffSprings{400.0f, 2.0f, 600.0f, 2.0f};

struct SceneCase {
    std::string_view name;
    std::string_view title;
    // Cloth arguments.
    int width;
    int depth;
    int rows;
    int columns;
    int springCount;
    float height;
    // Window and camera.
    Vector3 eye;
    int windowWidth;
    int windowHeight;
    int windowX;
    int windowY;
    int lookAtDivisor;
    Vector3 lookAt;
    float moveStep;
    float keyStep;
    // The cloth it builds.
    Vector3 farCorner;         // start position of particle (rows - 1, columns - 1)
    Vector3 secondOnDiagonal;  // start position of particle (1, 1)
    float interiorMass;        // of a particle of weight 6
    int pinnedCount;
    std::vector<GridIndex> pinned;
    std::vector<GridIndex> free;
    WindRule wind;
    SpringConstants springs;
    ExtraForce::Kind extraForce;
    float extraConstant;
    friend void PrintTo(const SceneCase& c, std::ostream* os) { *os << c.name; }
};

// Per scene: name and title; the cloth arguments; eye, window size and position, look-at divisor
// and centre, move and key steps; the cloth's far corner, particle (1, 1), interior mass, pin count,
// some pinned and some free particles; start wind, spring constants and extra force.
// clang-format off
const std::vector<SceneCase>& sceneCases() {
    static const std::vector<SceneCase> cases{
        {"falling_cloth", "fallendes Tuch",
         10, 10, 11, 11, 420, 1.0f,
         {-5, 6, -5}, 500, 500, 100, 100, 20, {0, 1, 0}, 0.1f, 0.01f,
         {10, 1, 10}, {1, 1, 1}, 0.1f, 1, {{10, 10}}, {{0, 0}, {10, 9}, {9, 10}},
         WindRule::constant, normalSprings, ExtraForce::Kind::none, 0.0f},
        {"falling_cloth_air", "fallendes Tuch mit Luftwiderstand",
         10, 10, 11, 11, 420, 1.0f,
         {-5, 6, -5}, 500, 500, 100, 100, 20, {0, 1, 0}, 0.1f, 0.01f,
         {10, 1, 10}, {1, 1, 1}, 0.1f, 1, {{10, 10}}, {{0, 0}, {10, 9}, {9, 10}},
         WindRule::constant, normalSprings, ExtraForce::Kind::airDrag, 0.01f},
        {"tablecloth", "Tischdecke",
         10, 10, 11, 11, 420, 1.0f,
         {-5, 6, -5}, 500, 500, 100, 100, 2, {5, 1, 5}, 0.1f, 0.01f,
         {10, 1, 10}, {1, 1, 1}, 0.1f, 49,
         {{2, 2}, {2, 8}, {8, 2}, {8, 8}, {5, 5}}, {{1, 5}, {9, 5}, {5, 1}, {5, 9}, {0, 0}},
         WindRule::constant, normalSprings, ExtraForce::Kind::none, 0.0f},
        {"tablecloth_air", "Tischdecke mit Luftwiderstand",
         10, 10, 11, 11, 420, 1.0f,
         {-5, 6, -5}, 500, 500, 100, 100, 2, {5, 1, 5}, 0.1f, 0.01f,
         {10, 1, 10}, {1, 1, 1}, 0.1f, 49,
         {{2, 2}, {2, 8}, {8, 2}, {8, 8}, {5, 5}}, {{1, 5}, {9, 5}, {5, 1}, {5, 9}, {0, 0}},
         WindRule::constant, normalSprings, ExtraForce::Kind::airDrag, 0.01f},
        {"tablecloth_air_hires", "Tischdecke mit Luftwiderstand    **hohe Aufl\xC3\xB6sung**",
         7, 7, 70, 70, 19182, -5.0f,
         {-5, 2, -5}, 600, 600, 50, 50, 2, {3, -5, 3}, 0.01f, 0.016f,
         {7, -5, 7}, {0.10144927f, -5, 0.10144927f}, 0.71428573f, 2304,
         {{11, 11}, {58, 58}, {11, 58}, {58, 11}}, {{10, 34}, {59, 34}, {34, 10}, {34, 59}, {0, 0}},
         WindRule::random, stiffSprings, ExtraForce::Kind::airDrag, 0.2f},
        {"flag", "Fahne",
         10, 10, 11, 11, 420, 1.0f,
         {-5, 6, -5}, 500, 500, 100, 100, 2, {5, 1, 5}, 0.1f, 0.01f,
         {10, 1, 10}, {1, 1, 1}, 0.1f, 11, {{0, 0}, {5, 0}, {10, 0}}, {{0, 1}, {10, 10}},
         WindRule::constant, normalSprings, ExtraForce::Kind::windRedrawn, 3.0f},
        {"flag_hires", "Fahne    **hohe Aufl\xC3\xB6sung**",
         7, 7, 70, 70, 19182, -5.0f,
         {-5, 2, -5}, 600, 600, 50, 50, 2, {3, -5, 3}, 0.01f, 0.016f,
         {7, -5, 7}, {0.10144927f, -5, 0.10144927f}, 0.71428573f, 70, {{0, 0}, {69, 0}}, {{0, 1}, {69, 69}},
         WindRule::random, stiffSprings, ExtraForce::Kind::windFixed, 4.0f},
    };
    return cases;
}
// clang-format on

class SceneTable : public ::testing::TestWithParam<SceneCase> {
protected:
    const Scene& scene() const {
        const Scene* s = findScene(GetParam().name);
        if (s == nullptr) throw std::runtime_error("no scene " + std::string(GetParam().name));
        return *s;
    }
};

TEST_P(SceneTable, HoldsTheProgramsStartUpValues) {
    const SceneCase& c = GetParam();
    const Scene& s = scene();
    EXPECT_EQ(s.title, c.title);
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.depth, c.depth);
    EXPECT_EQ(s.rows, c.rows);
    EXPECT_EQ(s.columns, c.columns);
    EXPECT_EQ(s.springCount, c.springCount);
    EXPECT_EQ(s.height, c.height);
    EXPECT_VEC_EQ(s.eyeStart, c.eye);
    EXPECT_EQ(s.windowWidth, c.windowWidth);
    EXPECT_EQ(s.windowHeight, c.windowHeight);
    EXPECT_EQ(s.windowX, c.windowX);
    EXPECT_EQ(s.windowY, c.windowY);
    EXPECT_EQ(s.lookAtDivisor, c.lookAtDivisor);
    EXPECT_EQ(s.moveStep, c.moveStep);
    EXPECT_EQ(s.keyStep, c.keyStep);
    EXPECT_EQ(s.kind, Scene::Kind::program);
    EXPECT_TRUE(s.settings.empty());  // the programs' own step: one of symplectic Euler
    EXPECT_EQ(s.parameters.setup.tilt, 0.0f);
}

// The centre divides width and depth by the divisor in whole numbers: 10 / 20 is 0, 7 / 2 is 3.
TEST_P(SceneTable, LooksAtTheCentreOfTruncatedDivision) {
    EXPECT_VEC_EQ(lookAtCentre(scene().makeCloth(), scene().lookAtDivisor), GetParam().lookAt);
}

TEST_P(SceneTable, BuildsItsCloth) {
    const SceneCase& c = GetParam();
    std::srand(1);
    const Cloth cloth = scene().makeCloth();

    EXPECT_EQ(cloth.width, c.width);
    EXPECT_EQ(cloth.depth, c.depth);
    EXPECT_EQ(cloth.rows, c.rows);
    EXPECT_EQ(cloth.columns, c.columns);
    EXPECT_EQ(cloth.springCount, c.springCount);
    EXPECT_EQ(cloth.height, c.height);

    EXPECT_VEC_EQ(at(cloth, c.rows - 1, c.columns - 1).position, c.farCorner);
    EXPECT_VEC_EQ(at(cloth, 1, 1).position, c.secondOnDiagonal);
    EXPECT_EQ(at(cloth, 1, 1).mass, c.interiorMass);

    EXPECT_EQ(cloth.springs[0].stiffness, c.springs.axisStiffness);  // (0, 0)-(1, 0)
    EXPECT_EQ(cloth.springs[0].damping, c.springs.axisDamping);
    EXPECT_EQ(cloth.springs[2].stiffness, c.springs.diagonalStiffness);  // (0, 0)-(1, 1)
    EXPECT_EQ(cloth.springs[2].damping, c.springs.diagonalDamping);

    EXPECT_EQ(scene().parameters.extraForce.kind, c.extraForce);
    EXPECT_EQ(scene().parameters.extraForce.constant, c.extraConstant);
}

TEST_P(SceneTable, PinsItsParticles) {
    const SceneCase& c = GetParam();
    const Cloth cloth = scene().makeCloth();
    int pinned = 0;
    for (const auto& row : cloth.particles) {
        for (const Particle& p : row) pinned += p.pinned;
    }
    EXPECT_EQ(pinned, c.pinnedCount);
    for (const GridIndex& g : c.pinned) {
        EXPECT_TRUE(at(cloth, g.i, g.j).pinned) << ::testing::PrintToString(g) << " should be pinned";
    }
    for (const GridIndex& g : c.free) {
        EXPECT_FALSE(at(cloth, g.i, g.j).pinned) << ::testing::PrintToString(g) << " should be free";
    }
}

TEST_P(SceneTable, GivesItsParticlesTheirStartWind) {
    const SceneCase& c = GetParam();
    std::srand(1);
    const Cloth cloth = scene().makeCloth();
    bool allConstant = true;
    for (const auto& row : cloth.particles) {
        for (const Particle& p : row) {
            const Vector3 w = p.wind;
            allConstant = allConstant && w.x == 5.0f && w.y == 1.0f && w.z == 0.0f;
            ASSERT_TRUE(w.x >= 0 && w.x <= 10 && w.y >= 0 && w.y <= 5 && w.z == 0)
                << ::testing::PrintToString(w);
        }
    }
    EXPECT_EQ(allConstant, c.wind == WindRule::constant);
}

INSTANTIATE_TEST_SUITE_P(Programs, SceneTable, ::testing::ValuesIn(sceneCases()), test::CaseName{});

TEST(SceneTable, HasACaseForEveryProgram) {
    EXPECT_TRUE(test::holdsEveryProgramScene(sceneCases(), &SceneCase::name));
}

TEST(Scenes, AreTheSevenProgramsInOrder) {
    std::vector<std::string_view> names;
    for (const Scene& s : programScenes()) names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string_view>{"falling_cloth", "falling_cloth_air", "tablecloth",
                                                    "tablecloth_air", "tablecloth_air_hires", "flag",
                                                    "flag_hires"}));
}

// The programs' scenes open the table, the lab's own follow them.
TEST(Scenes, ProgramsComeFirstThenTheLabsOwn) {
    const auto all = allScenes();
    const auto programs = programScenes();
    ASSERT_LE(programs.size(), all.size());
    EXPECT_EQ(programs.data(), all.data());
    for (std::size_t k = 0; k < all.size(); ++k) {
        const Scene::Kind expected = k < programs.size() ? Scene::Kind::program : Scene::Kind::lab;
        EXPECT_EQ(all[k].kind, expected) << all[k].name;
    }
}

TEST(Scenes, AreTheProgramsThenTheLabsDrapeAndFold) {
    std::vector<std::string_view> names;
    for (const Scene& s : allScenes().subspan(programScenes().size())) names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string_view>{"sphere_drape", "ground_fold"}));
}

TEST(Scenes, FindSceneReturnsTheSceneOfThatNameOrNull) {
    for (const Scene& s : allScenes()) EXPECT_EQ(findScene(s.name), &s) << s.name;
    for (const std::string_view unknown :
         {"", "Flag", "flag_lores", "flag ", "tablecloth_hires", "falling"}) {
        EXPECT_EQ(findScene(unknown), nullptr) << '"' << unknown << '"';
    }
}

// The lab's own scenes.

class LabScene : public ::testing::TestWithParam<std::string> {
protected:
    const Scene& scene() const { return *findScene(GetParam()); }
};

// A cloth pinned nowhere, held by nothing but the obstacles, which are on: the ground, a
// thickness to keep from it and friction on it. Every particle starts clear of both obstacles.
TEST_P(LabScene, DropsAFreeClothFromAboveItsObstacles) {
    const Scene& s = scene();
    EXPECT_EQ(s.kind, Scene::Kind::lab);
    const Obstacles& o = s.parameters.obstacles;
    EXPECT_TRUE(o.ground);
    EXPECT_GT(o.thickness, 0.0f);
    EXPECT_GT(o.friction, 0.0f);
    EXPECT_EQ(s.parameters.setup.pin.kind, PinRule::Kind::none);
    const Cloth cloth = s.makeCloth();
    for (const auto& row : cloth.particles) {
        for (const Particle& p : row) {
            EXPECT_FALSE(p.pinned);
            EXPECT_GT(p.position.y, o.groundHeight + o.thickness);
            if (o.sphereRadius > 0.0f) {
                EXPECT_GT((p.position - o.sphereCentre).length(), o.sphereRadius + o.thickness);
            }
        }
    }
    // The grid's extent is the record's width and depth, as the camera takes it.
    EXPECT_FLOAT_EQ(s.parameters.setup.spacing * static_cast<float>(s.columns - 1),
                    static_cast<float>(s.width));
    EXPECT_FLOAT_EQ(s.parameters.setup.spacing * static_cast<float>(s.rows - 1), static_cast<float>(s.depth));
}

INSTANTIATE_TEST_SUITE_P(Lab, LabScene,
                         ::testing::ValuesIn(test::sceneNames(allScenes().subspan(programScenes().size()))),
                         test::SceneName{});

// The sphere stands on the ground, and the square cloth's middle hangs over its top.
TEST(SphereDrape, HasItsSphereOnTheGroundUnderTheClothsMiddle) {
    const Scene& s = *findScene("sphere_drape");
    const Obstacles& o = s.parameters.obstacles;
    ASSERT_GT(o.sphereRadius, 0.0f);
    EXPECT_EQ(o.sphereCentre.y - o.sphereRadius, o.groundHeight);
    EXPECT_EQ(s.rows, s.columns);
    EXPECT_EQ(s.parameters.setup.tilt, 0.0f);
    const Cloth cloth = s.makeCloth();
    const Particle& middle = at(cloth, s.rows / 2, s.columns / 2);
    EXPECT_EQ(s.rows % 2, 1);  // a particle at the very middle
    EXPECT_EQ(middle.position.x, o.sphereCentre.x);
    EXPECT_EQ(middle.position.z, o.sphereCentre.z);
    EXPECT_GT(middle.position.y, o.sphereCentre.y + o.sphereRadius);
}

// Released at a slant: the grid's rows rise along z at the record's angle, the lowest row first
// to land, and no sphere in the way.
TEST(GroundFold, StartsAtASlantAboveTheGround) {
    const Scene& s = *findScene("ground_fold");
    EXPECT_EQ(s.parameters.obstacles.sphereRadius, 0.0f);
    const float tilt = s.parameters.setup.tilt;
    EXPECT_GE(tilt, 30.0f);
    EXPECT_LT(tilt, 90.0f);
    const Cloth cloth = s.makeCloth();
    const Vector3 first = at(cloth, 0, 0).position;
    const Vector3 last = at(cloth, s.rows - 1, 0).position;
    EXPECT_NEAR(std::atan2(last.y - first.y, last.z - first.z), tilt * std::acos(-1.0) / 180.0, 1e-5);
}

// `presses` of "s" with the scene's own method and sub-steps, from its start; after every press
// no particle is nearer the ground or the sphere than the thickness, by more than a thousandth of
// it, and none has left the finite numbers. Returns the state at the end.
SceneState runClearOfTheObstacles(const Scene& scene, int presses) {
    restartRandomSequence();
    SceneState state(scene);
    const Obstacles& o = scene.parameters.obstacles;
    const float slack = 1e-3f * o.thickness;
    for (int n = 1; n <= presses; ++n) {
        applyKey(state, 's');
        float lowest = INFINITY;
        float nearest = INFINITY;
        for (const auto& row : state.cloth().particles) {
            for (const Particle& p : row) {
                lowest = std::min(lowest, p.position.y);
                nearest = std::min(nearest, (p.position - o.sphereCentre).length());
            }
        }
        EXPECT_EQ(measure(state.cloth()).nonfinite, 0) << "press " << n;
        EXPECT_GE(lowest, o.groundHeight + o.thickness - slack) << "press " << n;
        if (o.sphereRadius > 0.0f) {
            EXPECT_GE(nearest, o.sphereRadius + o.thickness - slack) << "press " << n;
        }
        if (::testing::Test::HasFailure()) break;
    }
    return state;
}

// Dropped onto the ball, the cloth stays on it: after 3.2 s its centre of mass is above the
// sphere's centre, its middle lies on the top at the thickness, and it has come to rest (its
// kinetic energy below a thousandth of the potential energy it lost).
TEST(SphereDrape, ComesToRestOnTheSphere) {
    const Scene& scene = *findScene("sphere_drape");
    const double start = measure(scene.makeCloth()).gravity;
    const SceneState state = runClearOfTheObstacles(scene, 200);
    const Obstacles& o = scene.parameters.obstacles;
    EXPECT_GT(centreOfMass(state.cloth()).y, o.sphereCentre.y);
    const Vector3 top = at(state.cloth(), scene.rows / 2, scene.columns / 2).position;
    EXPECT_VEC_NEAR(top, o.sphereCentre + Vector3(0.0f, o.sphereRadius + o.thickness, 0.0f), 1e-3);
    const ClothStats end = measure(state.cloth());
    EXPECT_LT(end.kinetic, 1e-3 * (start - end.gravity));
}

// Landed on its lowest row, the cloth folds: the rows above push the landed ones back under
// them, so that it lies on less of its length than it has, and a part of it lies on the rest, a
// thickness up (more than a twentieth of its particles). After 2 s it lies still on the ground:
// its centre of mass within three thicknesses of it, and its kinetic energy below a thousandth of
// the potential energy it lost.
TEST(GroundFold, LandsFoldedAndLiesOnTheGround) {
    const Scene& scene = *findScene("ground_fold");
    const double start = measure(scene.makeCloth()).gravity;
    const SceneState state = runClearOfTheObstacles(scene, 125);
    const Obstacles& o = scene.parameters.obstacles;
    const Cloth& cloth = state.cloth();
    EXPECT_LT(centreOfMass(cloth).y, o.groundHeight + 3.0f * o.thickness);
    const ClothStats end = measure(cloth);
    EXPECT_LT(end.kinetic, 1e-3 * (start - end.gravity));
    float nearest = INFINITY;
    float farthest = -INFINITY;
    int onTop = 0;
    for (const auto& row : cloth.particles) {
        for (const Particle& p : row) {
            nearest = std::min(nearest, p.position.z);
            farthest = std::max(farthest, p.position.z);
            onTop += p.position.y > o.groundHeight + 1.5f * o.thickness ? 1 : 0;
        }
    }
    EXPECT_LT(farthest - nearest, 0.95f * static_cast<float>(scene.depth));
    EXPECT_GT(onTop, scene.rows * scene.columns / 20);
}

// Folding over itself at its own settings, the cloth never passes through itself: after every
// press no edge of its grid crosses one of its triangles, and no two particles outside each other's
// first ring of the grid are nearer than the thickness, by more than a hundredth of it.
TEST(GroundFold, NeverPassesThroughItself) {
    const Scene& scene = *findScene("ground_fold");
    restartRandomSequence();
    SceneState state(scene);
    const float thickness = scene.parameters.obstacles.thickness;
    const test::ClothMeshIndices mesh = test::clothMeshIndices(scene.rows, scene.columns);
    for (int n = 1; n <= 125; ++n) {
        applyKey(state, 's');
        const Cloth& cloth = state.cloth();
        const std::vector<test::Point> points = test::clothPoints(cloth);
        ASSERT_EQ(test::countCrossings(points, mesh, 2.0 * thickness), 0) << "press " << n;
        const double nearest = test::nearestApart(points, cloth.columns, 2.0 * thickness);
        ASSERT_GE(nearest, thickness * (1.0 - 1e-2)) << "press " << n;
    }
}

}  // namespace
}  // namespace clothsim
