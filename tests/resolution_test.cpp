// A scene at another resolution: the grid's numbers, the cloth they build, starting over at a new
// grid, and the sag of the tablecloth converging as the grid is refined.
#include "session/resolution.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core_test_helpers.hpp"
#include "model/random.hpp"
#include "model/worker_pool.hpp"
#include "session/keys.hpp"
#include "session/parameters.hpp"

namespace clothsim {
namespace {

using test::at;
using test::sameBytes;
using test::snapshot;

SceneState fresh(std::string_view scene) {
    restartRandomSequence();
    return SceneState(*findScene(scene));
}

void press(SceneState& state, const std::string& keys) {
    for (const char key : keys) applyKey(state, static_cast<unsigned char>(key));
}

double totalMass(const Cloth& cloth) {
    double sum = 0.0;
    for (const auto& row : cloth.particles) {
        for (const Particle& p : row) sum += p.mass;
    }
    return sum;
}

struct GridCase {
    const char* name;
    const char* scene;
    int n;
    double extent;  // the cloth's side: 10 units, or 7 for 70 x 70
    int lo;         // the pinned square's first and last row and column
    int hi;
    double weightSum;  // 6 (n^2 - n - 1), worked out by hand
    int springCount;   // (n - 1) (4n - 2)
};

void PrintTo(const GridCase& c, std::ostream* os) { *os << c.name; }

class GridRule : public ::testing::TestWithParam<GridCase> {};

// Spacing, pins, mass factor and spring count at n; everything else is the scene's.
TEST_P(GridRule, ScalesTheGridAndKeepsTheRest) {
    const GridCase& c = GetParam();
    const Scene& scene = *findScene(c.scene);
    const double ownWeightSum = scene.rows == 11 ? 654.0 : 28974.0;
    const Scene grid = atResolution(scene, c.n);
    EXPECT_EQ(grid.rows, c.n);
    EXPECT_EQ(grid.columns, c.n);
    EXPECT_EQ(grid.springCount, c.springCount);
    EXPECT_EQ(grid.springCount, springCountFor(c.n, c.n));
    // The 70 x 70 record's spacing is 7/69 to float precision, so its extent is 7 within half an
    // ulp of the spacing.
    EXPECT_FLOAT_EQ(grid.parameters.setup.spacing, static_cast<float>(c.extent / (c.n - 1)));
    EXPECT_EQ(grid.parameters.setup.pin.kind, PinRule::Kind::square);
    EXPECT_EQ(grid.parameters.setup.pin.lo, c.lo);
    EXPECT_EQ(grid.parameters.setup.pin.hi, c.hi);
    EXPECT_EQ(grid.parameters.setup.massFactor,
              static_cast<float>(scene.parameters.setup.massFactor * ownWeightSum / c.weightSum));
    EXPECT_EQ(grid.name, scene.name);
    EXPECT_EQ(grid.width, scene.width);
    EXPECT_EQ(grid.depth, scene.depth);
    EXPECT_EQ(grid.height, scene.height);
    EXPECT_EQ(grid.keyStep, scene.keyStep);
    EXPECT_EQ(grid.moveStep, scene.moveStep);
    EXPECT_VEC_EQ(grid.eyeStart, scene.eyeStart);
    EXPECT_EQ(grid.lookAtDivisor, scene.lookAtDivisor);
    EXPECT_EQ(grid.parameters.setup.wind, scene.parameters.setup.wind);
    const SpringConstants& springs = grid.parameters.springs;
    EXPECT_EQ(springs.axisStiffness, scene.parameters.springs.axisStiffness);
    EXPECT_EQ(springs.axisDamping, scene.parameters.springs.axisDamping);
    EXPECT_EQ(springs.diagonalStiffness, scene.parameters.springs.diagonalStiffness);
    EXPECT_EQ(springs.diagonalDamping, scene.parameters.springs.diagonalDamping);
    EXPECT_EQ(grid.parameters.extraForce.kind, scene.parameters.extraForce.kind);
    if (c.n == scene.rows) {
        // The record itself, to the bit.
        EXPECT_EQ(grid.parameters.setup.spacing, scene.parameters.setup.spacing);
        EXPECT_EQ(grid.parameters.setup.massFactor, scene.parameters.setup.massFactor);
        EXPECT_EQ(grid.springCount, scene.springCount);
    }
}

// The small table covers rows 2 to 8 of 0 to 10; the large one 11 to 58 of 0 to 69.
INSTANTIATE_TEST_SUITE_P(
    Tablecloths, GridRule,
    ::testing::Values(GridCase{"small_2", "tablecloth", 2, 10, 0, 1, 6, 6},
                      GridCase{"small_11", "tablecloth", 11, 10, 2, 8, 654, 420},
                      GridCase{"small_41", "tablecloth", 41, 10, 8, 32, 9834, 6480},
                      GridCase{"small_70", "tablecloth", 70, 10, 14, 55, 28974, 19182},
                      GridCase{"small_161", "tablecloth", 161, 10, 32, 128, 154554, 102720},
                      GridCase{"small_1000", "tablecloth", 1000, 10, 200, 799, 5993994, 3994002},
                      GridCase{"large_2", "tablecloth_air_hires", 2, 7, 0, 1, 6, 6},
                      GridCase{"large_11", "tablecloth_air_hires", 11, 7, 2, 8, 654, 420},
                      GridCase{"large_41", "tablecloth_air_hires", 41, 7, 6, 34, 9834, 6480},
                      GridCase{"large_70", "tablecloth_air_hires", 70, 7, 11, 58, 28974, 19182},
                      GridCase{"large_161", "tablecloth_air_hires", 161, 7, 26, 134, 154554, 102720},
                      GridCase{"large_1000", "tablecloth_air_hires", 1000, 7, 159, 840, 5993994, 3994002}),
    test::CaseName{});

struct ForceCase {
    const char* name;
    const char* scene;
    int n;
    float constant;  // the record's drag coefficient (or the wind's bound) at n, worked out by hand
    float windShare;
};

void PrintTo(const ForceCase& c, std::ostream* os) { *os << c.name; }

class ForceRule : public ::testing::TestWithParam<ForceCase> {};

// The air drag and the wind act on every particle: at n x n each particle takes n0^2 / n^2 of
// the scene's, so that the cloth as a whole feels the same. The wind's bound stays.
TEST_P(ForceRule, SharesTheDragAndTheWindOutAmongTheParticles) {
    const ForceCase& c = GetParam();
    const ExtraForce extra = atResolution(*findScene(c.scene), c.n).parameters.extraForce;
    EXPECT_EQ(extra.constant, c.constant);
    EXPECT_EQ(extra.windShare, c.windShare);
    const Forces forces = Forces::of(extra);
    if (forces.wind != Forces::Wind::none) {
        EXPECT_EQ(forces.windShare, c.windShare);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, ForceRule,
    ::testing::Values(ForceCase{"drag_at_own_grid", "tablecloth_air_hires", 70, 0.2f, 1.0f},
                      ForceCase{"drag_at_twice", "tablecloth_air_hires", 139,
                                static_cast<float>(0.2f * 4900.0 / 19321.0),
                                static_cast<float>(4900.0 / 19321.0)},
                      ForceCase{"drag_coarser", "tablecloth_air", 5, static_cast<float>(0.01f * 121.0 / 25.0),
                                static_cast<float>(121.0 / 25.0)},
                      ForceCase{"wind_at_own_grid", "flag_hires", 70, 4.0f, 1.0f},
                      ForceCase{"wind_finer", "flag_hires", 140, 4.0f, 0.25f},
                      ForceCase{"redrawn_wind_finer", "flag", 22, 3.0f, 0.25f}),
    test::CaseName{});

struct BuiltCase {
    const char* name;
    const char* scene;
    int n;
};

void PrintTo(const BuiltCase& c, std::ostream* os) { *os << c.name; }

class BuiltCloth : public ::testing::TestWithParam<BuiltCase> {};

// The cloth built at n weighs what the scene's does (within float rounding), spans the same
// square at the same slant, and is held where its pin rule says: the square's share, the pole, the
// far corner, nowhere.
TEST_P(BuiltCloth, KeepsMassExtentAndPins) {
    const Scene& scene = *findScene(GetParam().scene);
    const int n = GetParam().n;
    restartRandomSequence();
    const Cloth own = scene.makeCloth();
    const Scene grid = atResolution(scene, n);
    const Cloth cloth = grid.makeCloth();
    ASSERT_EQ(cloth.rows, n);
    ASSERT_EQ(cloth.columns, n);
    EXPECT_NEAR(totalMass(cloth), totalMass(own), 1e-6 * totalMass(own));
    const Vector3 far = at(own, own.rows - 1, own.columns - 1).position;
    EXPECT_VEC_NEAR(at(cloth, n - 1, n - 1).position, far, 1e-6 * far.x);
    const PinRule& pin = grid.parameters.setup.pin;
    int pinned = 0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const bool held = at(cloth, i, j).pinned;
            pinned += held ? 1 : 0;
            switch (pin.kind) {
                case PinRule::Kind::lastCorner: EXPECT_EQ(held, i == n - 1 && j == n - 1); break;
                case PinRule::Kind::firstColumn: EXPECT_EQ(held, j == 0); break;
                case PinRule::Kind::square: break;
                case PinRule::Kind::none: EXPECT_FALSE(held); break;
            }
        }
    }
    if (pin.kind == PinRule::Kind::square) {
        const int side = pin.hi - pin.lo + 1;
        EXPECT_EQ(pinned, side * side);
        EXPECT_EQ(pin.lo + pin.hi, n - 1);  // centred
        // The share of the side the square covers, to within a row at each end.
        const double share =
            static_cast<double>(scene.parameters.setup.pin.hi - scene.parameters.setup.pin.lo) /
            (scene.rows - 1);
        EXPECT_NEAR(static_cast<double>(pin.hi - pin.lo) / (n - 1), share, 2.0 / (n - 1));
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, BuiltCloth,
                         ::testing::Values(BuiltCase{"falling_cloth_2", "falling_cloth", 2},
                                           BuiltCase{"falling_cloth_air_41", "falling_cloth_air", 41},
                                           BuiltCase{"tablecloth_21", "tablecloth", 21},
                                           BuiltCase{"tablecloth_161", "tablecloth", 161},
                                           BuiltCase{"tablecloth_air_hires_11", "tablecloth_air_hires", 11},
                                           BuiltCase{"tablecloth_air_hires_2", "tablecloth_air_hires", 2},
                                           BuiltCase{"flag_70", "flag", 70},
                                           BuiltCase{"flag_hires_161", "flag_hires", 161},
                                           BuiltCase{"ground_fold_21", "ground_fold", 21}),
                         test::CaseName{});

class StartOver : public ::testing::TestWithParam<const char*> {};

// Away to another grid and back to the scene's own is the scene's fresh start, to the bit, and
// the run from there is the fresh run's (the random wind included, Verlet's history forgotten);
// a run at a new grid does not depend on what came before the change.
TEST_P(StartOver, AsTheSceneStarts) {
    const std::string name = GetParam();
    const int own = findScene(name)->rows;
    SceneState plain = fresh(name);
    const auto start = snapshot(plain.cloth());
    plain.stepping.method = Method::verlet;
    press(plain, "30s");

    SceneState state = fresh(name);
    state.stepping.method = Method::verlet;
    press(state, "20s2h");
    changeResolution(state, 41);
    press(state, "15s");
    changeResolution(state, own);
    EXPECT_TRUE(sameBytes(snapshot(state.cloth()), start));
    press(state, "30s");
    EXPECT_TRUE(sameBytes(snapshot(state.cloth()), snapshot(plain.cloth())));

    SceneState direct = fresh(name);
    changeResolution(direct, 41);
    press(direct, "20s");
    SceneState detour = fresh(name);
    press(detour, "37s");
    changeResolution(detour, 161);
    changeResolution(detour, 41);
    press(detour, "20s");
    EXPECT_TRUE(sameBytes(snapshot(detour.cloth()), snapshot(direct.cloth())));
}

INSTANTIATE_TEST_SUITE_P(Scenes, StartOver,
                         ::testing::Values("falling_cloth", "tablecloth_air_hires", "flag"));

// The lab's other settings stay in effect at the new grid. The scene's own mass factor follows
// the grid; one the lab set is kept as the factor of every particle.
TEST(StartOver, KeepsTheSettingsInEffect) {
    SceneState state = fresh("flag");
    for (const char* setting :
         {"keyStep=0.005", "substeps=3", "method=rk4", "axisStiffness=30", "diagonalDamping=0.5",
          "dragCoefficient=0.02", "windStrength=7", "gravity=1.62", "ground=1", "groundHeight=-3",
          "sphereRadius=2", "sphereX=4", "sphereY=-1", "sphereZ=6", "friction=0.9", "thickness=0.1",
          "selfCollision=1"}) {
        const std::string text(setting);
        const size_t equals = text.find('=');
        setParameter(state, text.substr(0, equals), text.substr(equals + 1));
    }
    press(state, "5s");
    std::vector<double> before;
    for (const Parameter& p : parameters()) before.push_back(valueOf(state, p));
    const Parameter& resolution = *findParameter("resolution");
    const Parameter& massFactor = *findParameter("massFactor");
    setParameter(state, "resolution", "41");
    EXPECT_EQ(state.cloth().rows, 41);
    // Self-collision's grid neighbours go by the new grid's spacing.
    EXPECT_EQ(state.cloth().spacing, atResolution(*state.scene, 41).parameters.setup.spacing);
    EXPECT_EQ(valueOf(state, resolution), 41.0);
    EXPECT_EQ(sceneValueOf(state, resolution), 11.0);
    for (size_t k = 0; k < parameters().size(); ++k) {
        const Parameter& p = parameters()[k];
        if (&p != &resolution && &p != &massFactor) {
            EXPECT_EQ(valueOf(state, p), before[k]) << p.name;
        }
    }
    const float scaled = atResolution(*state.scene, 41).parameters.setup.massFactor;
    EXPECT_EQ(valueOf(state, massFactor), scaled);
    EXPECT_EQ(sceneValueOf(state, massFactor), scaled);
    for (const auto& row : state.cloth().particles) {
        for (const Particle& p : row) EXPECT_VEC_EQ(p.velocity, Vector3());
    }

    setParameter(state, "massFactor", "0.2");
    setParameter(state, "resolution", "21");
    EXPECT_EQ(valueOf(state, massFactor), 0.2f);
    EXPECT_EQ(sceneValueOf(state, massFactor), atResolution(*state.scene, 21).parameters.setup.massFactor);
    EXPECT_EQ(state.cloth().particles[1][1].mass, static_cast<float>(6.0 * 0.2f * 0.33333334f));
}

// The scene's own drag follows the grid, as its mass does; a drag the lab set stays as it is. The
// wind's share follows the grid whatever the lab set.
TEST(StartOver, GivesTheScenesOwnDragAndWindTheirShareAtTheNewGrid) {
    const Parameter& drag = *findParameter("dragCoefficient");
    SceneState air = fresh("tablecloth_air");
    setParameter(air, "resolution", "41");
    const float scaled = atResolution(*air.scene, 41).parameters.extraForce.constant;
    EXPECT_EQ(scaled, static_cast<float>(0.01f * 121.0 / 1681.0));
    EXPECT_EQ(valueOf(air, drag), scaled);
    EXPECT_EQ(sceneValueOf(air, drag), scaled);
    setParameter(air, "dragCoefficient", "0.05");
    setParameter(air, "resolution", "21");
    EXPECT_EQ(valueOf(air, drag), 0.05f);
    EXPECT_EQ(sceneValueOf(air, drag), atResolution(*air.scene, 21).parameters.extraForce.constant);
    setParameter(air, "resolution", "11");
    EXPECT_EQ(valueOf(air, drag), 0.05f);

    SceneState flag = fresh("flag_hires");
    setParameter(flag, "windStrength", "7");
    setParameter(flag, "resolution", "140");
    EXPECT_EQ(flag.cloth().forces.windShare, 0.25f);
    EXPECT_EQ(flag.cloth().forces.windStrength, 7);
    setParameter(flag, "resolution", "70");
    EXPECT_EQ(flag.cloth().forces.windShare, 1.0f);
}

// The height of the cloth's centre of mass below the table, at rest.
double sagAtRest(int n) {
    SceneState state = fresh("tablecloth");
    changeResolution(state, n);
    state.stepping.method = Method::implicitEuler;
    state.stepping.keyStep = 0.5f;
    for (int k = 0; k < 40; ++k) applyKey(state, 's');
    double weighted = 0.0;
    for (const auto& row : state.cloth().particles) {
        for (const Particle& p : row) weighted += double{p.mass} * p.position.y;
    }
    return state.cloth().height - weighted / totalMass(state.cloth());
}

// Refining the grid converges: the tablecloth at rest (implicit Euler in steps of 0.5 s, 20 s in
// all) sags by less from one doubling of the grid to the next.
TEST(Refinement, ConvergesTheSagAtRest) {
    std::vector<double> sag;
    for (const int n : {11, 21, 41, 81}) sag.push_back(sagAtRest(n));
    for (size_t k = 0; k < sag.size(); ++k) {
        EXPECT_GT(sag[k], 0.0) << "the cloth hangs below the table";
        if (k + 2 < sag.size()) {
            EXPECT_GT(std::fabs(sag[k + 1] - sag[k]), std::fabs(sag[k + 2] - sag[k + 1]))
                << "at doubling " << k;
        }
    }
}

// One second of a 70 x 70 scene at n x n (n - 1 a multiple of 69, so that the table's square
// scales exactly) under implicit Euler in steps of 0.004 s; measure(state) after each press.
template <typename Measure>
void secondOf(const char* scene, int n, Measure&& measure) {
    WorkerPool pool(2);
    SceneState state = fresh(scene);
    state.useFastPath(&pool);
    setParameter(state, "resolution", std::to_string(n));
    setParameter(state, "method", "implicit-euler");
    setParameter(state, "keyStep", "0.004");
    for (int k = 1; k <= 250; ++k) {
        applyKey(state, 's');
        measure(state, k);
    }
}

// The tablecloth in the air, refined, falls as the same cloth: the drag of each particle shrinks
// with its share of the cloth, so the corner (0, 0) ends at the same height after a second.
TEST(Refinement, ConvergesTheFallInTheAir) {
    std::vector<double> corner;
    for (const int n : {70, 139, 277}) {
        secondOf("tablecloth_air_hires", n, [&](const SceneState& state, int press) {
            if (press == 250) corner.push_back(state.cloth().particles[0][0].position.y);
        });
    }
    // From 70 to 139 the corner moves by centimetres, from 139 to 277 by less; a drag that every
    // particle felt in full would hold the finer cloths up by metres.
    EXPECT_GT(std::fabs(corner[1] - corner[0]), std::fabs(corner[2] - corner[1]));
    EXPECT_LT(std::fabs(corner[2] - corner[1]), 0.01);
}

// The fine flag, refined, waves as the same flag: each particle's wind shrinks with its share of
// the cloth. The free edge's mean distance from where it started, over the last half second,
// averages the random draws of many particles and steps.
TEST(Refinement, ConvergesTheFlagInTheWind) {
    std::vector<double> edge;
    for (const int n : {70, 139, 277}) {
        double sum = 0.0;
        int samples = 0;
        secondOf("flag_hires", n, [&](const SceneState& state, int press) {
            if (press <= 125) return;
            const Cloth& cloth = state.cloth();
            const float spacing = 7.0f / static_cast<float>(n - 1);
            for (int i = 0; i < cloth.rows; ++i) {
                const Particle& p = cloth.particles[i][n - 1];
                const Vector3 start(static_cast<float>(n - 1) * spacing, cloth.height,
                                    static_cast<float>(i) * spacing);
                sum += (p.position - start).length();
                ++samples;
            }
        });
        edge.push_back(sum / samples);
    }
    // The draws differ from grid to grid, which leaves a few per cent between them; a wind that
    // every particle felt in full would have grown fourfold with each refinement.
    for (const double finer : {edge[1], edge[2]}) {
        EXPECT_NEAR(finer, edge[0], 0.05 * edge[0]) << "the free edge's mean displacement";
    }
}

}  // namespace
}  // namespace clothsim
