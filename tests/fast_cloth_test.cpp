// The cloth's structure-of-arrays form: built straight from a scene, it is the cloth the scene
// builds, with the same random draws; made back into a cloth, it is that cloth again.

#include "fast/fast_cloth.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "core_test_helpers.hpp"
#include "model/random.hpp"
#include "model/scene.hpp"
#include "session/resolution.hpp"

namespace clothsim {
namespace {

// Compares two vectors by their bytes, so floats must match bit for bit: 0.0f and -0.0f differ
// here, while two NaNs with the same bits count as equal, unlike with ==.
template <typename T>
bool sameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Two fast forms hold the same grid, constants and arrays: scalars are compared with ==, and the
// per-particle arrays are compared byte for byte.
void expectSameArrays(const FastCloth& a, const FastCloth& b) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.depth, b.depth);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.rows, b.rows);
    EXPECT_EQ(a.columns, b.columns);
    EXPECT_EQ(a.massFactor, b.massFactor);
    EXPECT_EQ(a.spacing, b.spacing);
    EXPECT_EQ(a.random, b.random);
    EXPECT_EQ(a.forces.gravity, b.forces.gravity);
    EXPECT_EQ(a.forces.wind, b.forces.wind);
    EXPECT_EQ(a.forces.windStrength, b.forces.windStrength);
    EXPECT_EQ(a.forces.windShare, b.forces.windShare);
    EXPECT_EQ(a.forces.dragCoefficient, b.forces.dragCoefficient);
    // Pointers to members let one EXPECT_EQ check each of the four spring constants in turn.
    for (float SpringConstants::*constant :
         {&SpringConstants::axisStiffness, &SpringConstants::axisDamping, &SpringConstants::diagonalStiffness,
          &SpringConstants::diagonalDamping})
        EXPECT_EQ(a.springs.*constant, b.springs.*constant);
    EXPECT_EQ(a.obstacles.ground, b.obstacles.ground);
    EXPECT_EQ(a.obstacles.selfCollision, b.obstacles.selfCollision);
    for (float Obstacles::*number :
         {&Obstacles::groundHeight, &Obstacles::sphereRadius, &Obstacles::friction, &Obstacles::thickness})
        EXPECT_EQ(a.obstacles.*number, b.obstacles.*number);
    for (float Vector3::*axis : {&Vector3::x, &Vector3::y, &Vector3::z})
        EXPECT_EQ(a.obstacles.sphereCentre.*axis, b.obstacles.sphereCentre.*axis);
    EXPECT_TRUE(sameBytes(a.mass, b.mass));
    EXPECT_TRUE(sameBytes(a.inverseMass, b.inverseMass));
    EXPECT_TRUE(sameBytes(a.pinned, b.pinned));
    // Each Field3 holds three arrays, x, y and z, and all three must match byte for byte for the
    // field to pass.
    for (const Field3 FastCloth::*field :
         {&FastCloth::position, &FastCloth::velocity, &FastCloth::acceleration, &FastCloth::force,
          &FastCloth::delta, &FastCloth::dragDirection, &FastCloth::wind, &FastCloth::windForce}) {
        EXPECT_TRUE(sameBytes((a.*field).x, (b.*field).x) && sameBytes((a.*field).y, (b.*field).y) &&
                    sameBytes((a.*field).z, (b.*field).z));
    }
    // There is one rest-length array per spring direction, and the streamed d names the direction
    // that failed.
    for (int d = 0; d < springDirections; ++d) EXPECT_TRUE(sameBytes(a.restLength[d], b.restLength[d])) << d;
}

// The place in the grid, i * columns + j, of a particle of the cloth; -1 for none of its.
long placeIn(const Cloth& cloth, const Particle* p) {
    // Scans the rows for the one whose storage holds p, taking each row as columns particles in a
    // row.
    for (int i = 0; i < cloth.rows; ++i) {
        const Particle* row = cloth.particles[i].data();
        // For example, with 5 columns, the particle at offset 2 in row 3 gives 3 * 5 + 2 = 17.
        if (p >= row && p < row + cloth.columns) return static_cast<long>(i) * cloth.columns + (p - row);
    }
    return -1;
}

// Its particles, and every spring's ends (as places in the grid), rest length and constants.
void expectSameCloth(const Cloth& a, const Cloth& b) {
    // The springs are then compared in order, so both cloths must list them in the same order.
    EXPECT_TRUE(test::sameBytes(test::snapshot(a), test::snapshot(b)));
    ASSERT_EQ(a.springs.size(), b.springs.size());
    for (std::size_t k = 0; k < a.springs.size(); ++k) {
        const Spring& s = a.springs[k];
        const Spring& t = b.springs[k];
        // The rest length is compared by its bytes, so it must be the same bit for bit, not merely
        // equal.
        EXPECT_EQ(std::memcmp(&s.restLength, &t.restLength, sizeof(float)), 0) << "spring " << k;
        EXPECT_EQ(s.stiffness, t.stiffness) << "spring " << k;
        EXPECT_EQ(s.damping, t.damping) << "spring " << k;
        // Ends are compared as places in the grid, since the two cloths' particles live at
        // different addresses.
        EXPECT_EQ(placeIn(a, s.first), placeIn(b, t.first)) << "spring " << k;
        EXPECT_EQ(placeIn(a, s.second), placeIn(b, t.second)) << "spring " << k;
        // An end belonging to neither cloth gives -1 on both sides and would pass the check above,
        // so this check catches that for the second end.
        EXPECT_NE(placeIn(a, s.second), -1) << "spring " << k;
    }
    EXPECT_EQ(a.massFactor, b.massFactor);
    EXPECT_EQ(a.springCount, b.springCount);
    EXPECT_EQ(a.height, b.height);
}

// Every scene at its own grid and at another (a finer mass, a scaled pin square).
class FastClothOfScene : public ::testing::TestWithParam<std::tuple<std::string, int>> {};

TEST_P(FastClothOfScene, IsTheScenesClothWithTheSameDraws) {
    const Scene& scene = *findScene(std::get<0>(GetParam()));
    const int resolution = std::get<1>(GetParam());
    // A resolution of 0 keeps the scene's own grid, and any other value rebuilds the scene at that
    // grid.
    const Scene grid = resolution == 0 ? scene : atResolution(scene, resolution);
    // Restarting the sequence before each build gives both builds the same draws, and the draw
    // taken after each build shows where the sequence stood.
    restartRandomSequence();
    Cloth cloth = grid.makeCloth();
    const int drawAfterCloth = randomInt(0, 1 << 30);
    restartRandomSequence();
    FastCloth fast = FastCloth::of(grid);
    // If building the fast form took more or fewer draws than makeCloth, this next draw differs
    // from drawAfterCloth.
    EXPECT_EQ(randomInt(0, 1 << 30), drawAfterCloth) << "another number of draws";

    // A second fast form, filled from the built cloth, must equal the one built straight from the
    // scene.
    FastCloth loaded;
    loaded.load(cloth);
    expectSameArrays(fast, loaded);
    // This checks the way back too: the fast form turned into a cloth is the cloth the scene
    // built.
    expectSameCloth(fast.toCloth(), cloth);

    // Another mass factor makes the same masses in both forms.
    cloth.setMassFactor(0.37f);
    // The fast form's own setMassFactor must give the same arrays as reloading the cloth after the
    // cloth's setMassFactor.
    fast.setMassFactor(0.37f);
    loaded.load(cloth);
    expectSameArrays(fast, loaded);
}

// Each scene name is crossed with resolutions 0 and 23, so every scene runs twice.
INSTANTIATE_TEST_SUITE_P(EveryScene, FastClothOfScene,
                         ::testing::Combine(::testing::ValuesIn(test::allSceneNames()),
                                            ::testing::Values(0, 23)),
                         [](const auto& info) {
                             // This gives test names such as <scene>_at_0 and <scene>_at_23.
                             return std::get<0>(info.param) + "_at_" +
                                    std::to_string(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace clothsim
