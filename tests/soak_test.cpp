// A million key presses across every scene of the table, drawn from a fixed pseudo-random sequence of its
// own (the simulation's rand() sequence is left alone). Meant for the sanitizer build: nothing may
// read out of bounds, overflow an integer or leak, and memory stays flat because no press
// allocates. The move keys blow the coarse cloths up into infinities and NaN on the way; that must
// be survived too.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "core_test_helpers.hpp"
#include "model/scene.hpp"
#include "session/keys.hpp"
#include "support/allocation_counter.hpp"

namespace clothsim {
namespace {

// Presses per scene: the 70 x 70 cloths cost some forty times as much per step; a scene that
// steps in sub-steps (the lab's own) takes as many fewer presses.
constexpr std::int64_t coarsePresses = 190'000;
constexpr std::int64_t finePresses = 25'000;

// A small xorshift generator: reproducible keys, independent of the C library.
class Keys {
public:
    unsigned char next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        // Mostly "s", so the cloth moves for long stretches between corner moves and camera keys.
        constexpr std::string_view keys = "ssssssssssssssssshHuUnNwWxXyYzZq \x1b";
        return static_cast<unsigned char>(keys[state_ % keys.size()]);
    }

private:
    std::uint64_t state_ = 0x9E3779B97F4A7C15ULL;
};

class Soak : public ::testing::TestWithParam<std::string> {};

TEST_P(Soak, ManyRandomPressesAllocateNothing) {
    SceneState state(*findScene(GetParam()));
    const std::int64_t presses =
        (state.cloth().rows > 11 ? finePresses : coarsePresses) / state.stepping.substeps;
    Keys keys;
    const std::size_t before = test::allocationCount();
    for (std::int64_t n = 0; n < presses; ++n) applyKey(state, keys.next());
    EXPECT_EQ(test::allocationCount(), before);
    EXPECT_EQ(state.cloth().particles.size(), static_cast<size_t>(state.cloth().rows));
}

INSTANTIATE_TEST_SUITE_P(Scenes, Soak, ::testing::ValuesIn(test::allSceneNames()), test::SceneName{});

}  // namespace
}  // namespace clothsim
