// The time step and the key function run thousands of times a second: they allocate nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "energy_history.hpp"
#include "keys.hpp"
#include "scene.hpp"
#include "support/allocation_counter.hpp"

namespace clothsim {
namespace {

using testing::allocationCount;

class NoAllocation : public ::testing::TestWithParam<std::string> {};

TEST_P(NoAllocation, InTheStepOrAnyKey) {
    SceneState state(*findScene(GetParam()));
    const std::size_t before = allocationCount();
    state.cloth.step(state.scene->keyStep);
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

TEST(AllocationCounter, SeesAnAllocation) {
    const std::size_t before = allocationCount();
    const std::vector<int> some(3);
    EXPECT_GT(allocationCount(), before);
}

INSTANTIATE_TEST_SUITE_P(Scenes, NoAllocation,
                         ::testing::Values("falling_cloth", "falling_cloth_air", "tablecloth",
                                           "tablecloth_air", "tablecloth_air_hires", "flag", "flag_hires"));

}  // namespace
}  // namespace clothsim
