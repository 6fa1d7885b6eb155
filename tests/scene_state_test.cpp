// A scene's state: its start, and the fast copy that holds the newest cloth between steps.

#include "session/scene_state.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core_test_helpers.hpp"
#include "model/random.hpp"
#include "model/scene.hpp"
#include "session/keys.hpp"
#include "session/parameters.hpp"
#include "two_ways.hpp"

namespace clothsim {
namespace {

TEST(SceneState, StartsFromTheScenesEyeInFilledMode) {
    const Scene& scene = *findScene("tablecloth_air_hires");
    std::srand(1);
    const SceneState state(scene);
    EXPECT_EQ(state.eyeX, -5.0f);
    EXPECT_EQ(state.eyeY, 2.0f);
    EXPECT_EQ(state.eyeZ, -5.0f);
    EXPECT_FALSE(state.wireframe);
}

// A scene starts stepping as its record says: the programs' one step of symplectic Euler, the lab's
// scenes with the method and sub-steps they start with; the steps are the record's.
TEST(SceneState, StepsAsTheSceneStarts) {
    for (const Scene& scene : programScenes()) {
        const SceneState state(scene);
        EXPECT_EQ(state.stepping.method, Method::symplecticEuler) << scene.name;
        EXPECT_EQ(state.stepping.substeps, 1) << scene.name;
    }
    const SceneState drape(*findScene("sphere_drape"));
    EXPECT_EQ(drape.stepping.method, Method::symplecticEuler);
    EXPECT_EQ(drape.stepping.substeps, 20);
    EXPECT_EQ(drape.stepping.keyStep, drape.scene->keyStep);
    EXPECT_EQ(drape.stepping.moveStep, drape.scene->moveStep);
}

// On the fast path the copy holds the newest state between steps: read() takes it from there, the
// same as the cloth written back; a cloth handed out for a change is read until the next step takes
// the change in.
TEST(SceneState, ReadsTheFastCopyUntilTheClothIsHandedOut) {
    auto [reference, fast] = test::steppedBothWays(*findScene("tablecloth_air_hires"));
    ASSERT_NE(fast.fastCloth(), nullptr);
    const auto readFrom = [](const SceneState& state) {
        return state.read([](const auto& cloth) { return static_cast<const void*>(&cloth); });
    };
    EXPECT_EQ(readFrom(fast), fast.fastCloth());
    EXPECT_TRUE(test::sameBytes(test::snapshot(fast.cloth()), test::snapshot(reference.cloth())));

    for (SceneState* s : {&reference, &fast}) test::at(s->editCloth(), 40, 40).position.y += 0.5f;
    EXPECT_EQ(fast.fastCloth(), nullptr);
    EXPECT_EQ(readFrom(fast), &fast.cloth());
    for (SceneState* s : {&reference, &fast}) applyKey(*s, 's');
    ASSERT_NE(fast.fastCloth(), nullptr);
    EXPECT_TRUE(test::sameBytes(test::snapshot(fast.cloth()), test::snapshot(reference.cloth())));
}

// Settings and a held particle change what they name and nothing else: on the fast path they go
// into the copy, which stays the newest state (no cloth written back, none loaded again), and the
// steps after them are the reference's to the bit.
// Whether or not a cloth was made from the fast form before (cloth()), which then follows it.
TEST(SceneState, ChangesBetweenStepsGoIntoTheFastCopy) {
    for (const bool made : {false, true}) {
        SCOPED_TRACE(made ? "cloth made before" : "no cloth made");
        auto [reference, fast] = test::steppedBothWays(*findScene("tablecloth_air_hires"));
        if (made) static_cast<void>(fast.cloth());
        const std::pair<const char*, const char*> settings[] = {
            {"axisStiffness", "300"}, {"diagonalDamping", "0.2"}, {"dragCoefficient", "0.3"},
            {"gravity", "4"},         {"sphereRadius", "0.5"},    {"sphereY", "-0.5"},
            {"friction", "0.4"},      {"thickness", "0.02"},      {"selfCollision", "1"},
            {"massFactor", "0.5"},
        };
        for (SceneState* s : {&reference, &fast}) {
            for (const auto& [name, value] : settings) setParameter(*s, name, value);
            s->setPosition(40, 40, s->position(40, 40) + Vector3(0.0f, 0.5f, 0.0f));
            s->setVelocity(40, 40, Vector3(0.0f, 1.0f, 0.0f));
        }
        EXPECT_NE(fast.fastCloth(), nullptr) << "a change handed the cloth out";
        EXPECT_EQ(fast.position(40, 40).y, reference.position(40, 40).y);
        for (int press = 0; press < 3; ++press) {
            for (SceneState* s : {&reference, &fast}) applyKey(*s, 's');
        }
        const Cloth& want = reference.cloth();
        const Cloth& got = fast.cloth();
        EXPECT_TRUE(test::sameBytes(test::snapshot(got), test::snapshot(want)));  // the masses among them
        ASSERT_EQ(got.springs.size(), want.springs.size());
        for (std::size_t k = 0; k < want.springs.size(); ++k) {
            ASSERT_EQ(got.springs[k].stiffness, want.springs[k].stiffness) << "spring " << k;
            ASSERT_EQ(got.springs[k].damping, want.springs[k].damping) << "spring " << k;
        }
        EXPECT_EQ(got.springs.front().stiffness, 300.0f);
        EXPECT_EQ(got.massFactor, 0.5f);
    }
}

}  // namespace
}  // namespace clothsim
