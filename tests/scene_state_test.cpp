// A scene's state: its start, and the fast copy that holds the newest cloth between steps.

#include "session/scene_state.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core_test_helpers.hpp"
#include "model/random.hpp"
#include "model/scene.hpp"
#include "session/keys.hpp"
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

}  // namespace
}  // namespace clothsim
