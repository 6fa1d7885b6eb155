// The numbers of the fast copy, and of a scene whose newest cloth may be the copy.

#include "session/measure.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_test_helpers.hpp"
#include "model/random.hpp"
#include "model/scene.hpp"
#include "session/keys.hpp"
#include "two_ways.hpp"

namespace clothsim {
namespace {

// The fast copy's numbers are the cloth's, bit for bit, on every scene after some steps.
TEST(Stats, OfTheFastCopyAreTheCloths) {
    for (const Scene& scene : allScenes()) {
        SCOPED_TRACE(std::string(scene.name));
        Cloth cloth = scene.makeCloth();
        for (int n = 0; n < 30; ++n) cloth.step(scene.keyStep);
        FastCloth fast;
        fast.load(cloth);
        const ClothStats a = measure(cloth);
        const ClothStats b = measure(fast);
        EXPECT_EQ(a.kinetic, b.kinetic);
        EXPECT_EQ(a.gravity, b.gravity);
        EXPECT_EQ(a.elastic, b.elastic);
        EXPECT_EQ(a.maxStrain, b.maxStrain);
        EXPECT_EQ(a.nonfinite, b.nonfinite);
        std::vector<float> cellsOfCloth;
        std::vector<float> cellsOfCopy;
        measureCellStrains(cloth, cellsOfCloth);
        measureCellStrains(fast, cellsOfCopy);
        EXPECT_EQ(cellsOfCloth, cellsOfCopy);
    }
}

// On the fast path the numbers of a scene are taken from the copy while it holds the newest state,
// the same as those of the cloth written back, and from the cloth once it is handed out for a change.
TEST(Stats, OfASceneAreThoseOfItsNewestCloth) {
    auto [reference, fast] = test::steppedBothWays(*findScene("tablecloth_air_hires"));
    ASSERT_NE(fast.fastCloth(), nullptr);
    const ClothStats fromCopy = measure(fast);
    EXPECT_EQ(fromCopy.elastic, measure(reference.cloth()).elastic);
    EXPECT_EQ(fromCopy.kinetic, measure(reference.cloth()).kinetic);

    for (SceneState* s : {&reference, &fast}) test::at(s->editCloth(), 40, 40).position.y += 0.5f;
    EXPECT_EQ(measure(fast).elastic, measure(reference.cloth()).elastic);
}

}  // namespace
}  // namespace clothsim
