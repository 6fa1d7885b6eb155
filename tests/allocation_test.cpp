// The time step and the key function run thousands of times a second: they allocate nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/stability.hpp"
#include "core_test_helpers.hpp"
#include "model/scene.hpp"
#include "session/keys.hpp"
#include "session/parameters.hpp"
#include "studio/energy_history.hpp"
#include "support/allocation_counter.hpp"

namespace clothsim {
namespace {

using test::allocationCount;

class NoAllocation : public ::testing::TestWithParam<std::string> {};

TEST_P(NoAllocation, InTheStepOrAnyKey) {
    SceneState state(*findScene(GetParam()));
    const std::size_t before = allocationCount();
    state.editCloth().step(state.scene->keyStep);
    EXPECT_EQ(allocationCount(), before) << "Cloth::step allocated";
    for (const unsigned char key : std::string("hHuUnNswWxXyYzZq ")) {
        const std::size_t beforeKey = allocationCount();
        applyKey(state, key);
        EXPECT_EQ(allocationCount(), beforeKey) << "key " << key << " allocated";
    }
}

// The studio's energy graph records every step.
TEST(NoAllocation, InTheEnergyHistory) {
    EnergyHistory history;
    history.start(ClothStats());
    const std::size_t before = allocationCount();
    for (std::size_t n = 0; n < 2 * EnergyHistory::capacity; ++n) history.record(ClothStats());
    EXPECT_EQ(allocationCount(), before);
}

// The studio analyses the playing cloth every few steps: once the workspace has analysed a cloth
// of the size, no later analysis allocates, however the cloth moves (the air drag enters only for
// particles that move), on a cloth analysed on a subspace and on one analysed whole.
TEST(NoAllocation, InAStabilityAnalysisOfACloth) {
    for (const char* scene : {"tablecloth_air_hires", "tablecloth_air"}) {
        SceneState state(*findScene(scene));
        StabilityWorkspace workspace;
        analyseStability(state.cloth(), workspace);
        for (int n = 0; n < 3; ++n) {
            for (int k = 0; k < 5; ++k) applyKey(state, 's');
            const std::size_t before = allocationCount();
            analyseStability(state.cloth(), workspace);
            EXPECT_EQ(allocationCount(), before) << scene << ", analysis " << n;
        }
    }
}

// Every method, with sub-steps, on its workspace sized when the scene started: by the reference
// and by the fast path on two threads, the rows split into bands even on the small grids.
class NoAllocationWithMethod : public ::testing::TestWithParam<std::tuple<std::string, MethodName>> {};

TEST_P(NoAllocationWithMethod, InAnyKey) {
    WorkerPool pool(2);
    for (const bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast path" : "reference");
        SceneState state(*findScene(std::get<0>(GetParam())));
        if (fast) {
            // Shared among the threads before the workspace is prepared for them.
            state.fastWorkspace().particlesPerThread = 1;
            state.useFastPath(&pool);
        }
        // Set as the lab sets it, which sizes the method's memory.
        setParameter(state, "method", std::get<1>(GetParam()).name);
        state.stepping.substeps = 2;
        for (const unsigned char key : std::string("shHuUnNs")) {
            const std::size_t beforeKey = allocationCount();
            applyKey(state, key);
            EXPECT_EQ(allocationCount(), beforeKey) << "key " << key << " allocated";
        }
        // A setting hands the cloth out for a change: the next step takes it in without allocating.
        setParameter(state, "axisStiffness", "20");
        const std::size_t beforeStep = allocationCount();
        applyKey(state, 's');
        EXPECT_EQ(allocationCount(), beforeStep) << "the step after a setting allocated";
        // The ground just below the cloth and a sphere: contact allocates nothing either.
        setParameter(state, "ground", "1");
        setParameter(state, "groundHeight", std::to_string(state.cloth().height - 0.2f));
        setParameter(state, "sphereRadius", "1");
        for (const unsigned char key : std::string("shs")) {
            const std::size_t beforeKey = allocationCount();
            applyKey(state, key);
            EXPECT_EQ(allocationCount(), beforeKey) << "key " << key << " allocated with contact";
        }
        // Switched on, self-collision is sized at the next step (a change of settings may allocate),
        // and allocates nothing after it.
        setParameter(state, "selfCollision", "1");
        setParameter(state, "thickness", std::to_string(0.8f * state.cloth().spacing));
        applyKey(state, 's');
        for (const unsigned char key : std::string("shs")) {
            const std::size_t beforeKey = allocationCount();
            applyKey(state, key);
            EXPECT_EQ(allocationCount(), beforeKey) << "key " << key << " allocated with self-collision";
        }
    }
}

// The scene that folds onto itself, on the fast path with two threads and its own share of
// particles a thread: its grid is too small for two, so its self-collision runs on one, for which
// its workspace was prepared. Its steps allocate nothing, into the fold and after it.
TEST(NoAllocationWithSelfCollision, OnAGridTooSmallForTheThreads) {
    WorkerPool pool(2);
    SceneState state(*findScene("ground_fold"));
    state.useFastPath(&pool);
    for (int press = 0; press < 40; ++press) {
        const std::size_t before = allocationCount();
        applyKey(state, 's');
        EXPECT_EQ(allocationCount(), before) << "press " << press;
    }
}

// A new resolution sizes the workspace for its grid at once: no key allocates afterwards, with any
// method, up to the largest grid of a million particles.
class NoAllocationAtResolution : public ::testing::TestWithParam<std::tuple<std::string, MethodName>> {};

TEST_P(NoAllocationAtResolution, InAnyKey) {
    SceneState state(*findScene(std::get<0>(GetParam())));
    setParameter(state, "method", std::get<1>(GetParam()).name);
    setParameter(state, "resolution", "41");
    for (const unsigned char key : std::string("shHs")) {
        const std::size_t beforeKey = allocationCount();
        applyKey(state, key);
        EXPECT_EQ(allocationCount(), beforeKey) << "key " << key << " allocated";
    }
}

TEST(NoAllocationAtResolution, OfAMillionParticles) {
    WorkerPool pool(2);
    for (const bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast path" : "reference");
        SceneState state(*findScene("flag_hires"));
        if (fast) state.useFastPath(&pool);
        setParameter(state, "resolution", "1000");
        ASSERT_EQ(state.cloth().particles.size(), 1000U);
        ASSERT_EQ(state.cloth().springs.size(), static_cast<std::size_t>(springCountFor(1000, 1000)));
        const std::size_t before = allocationCount();
        applyKey(state, 's');
        EXPECT_EQ(allocationCount(), before);
    }
}

TEST(AllocationCounter, SeesAnAllocation) {
    const std::size_t before = allocationCount();
    const std::vector<int> some(3);
    EXPECT_GT(allocationCount(), before);
}

const auto everyScene = ::testing::ValuesIn(test::allSceneNames());

INSTANTIATE_TEST_SUITE_P(Scenes, NoAllocation, everyScene, test::SceneName{});

const auto sceneAndMethodName =
    [](const ::testing::TestParamInfo<std::tuple<std::string, MethodName>>& info) {
        std::string name = std::get<0>(info.param) + "_" + std::string(std::get<1>(info.param).name);
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    };

INSTANTIATE_TEST_SUITE_P(ScenesAndMethods, NoAllocationWithMethod,
                         ::testing::Combine(everyScene, ::testing::ValuesIn(methodNames)),
                         sceneAndMethodName);
INSTANTIATE_TEST_SUITE_P(ScenesAndMethods, NoAllocationAtResolution,
                         ::testing::Combine(::testing::Values("tablecloth", "flag_hires"),
                                            ::testing::ValuesIn(methodNames)),
                         sceneAndMethodName);

}  // namespace
}  // namespace clothsim
