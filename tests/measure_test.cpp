// The numbers of the fast copy, and of a scene whose newest cloth may be the copy.

#include "session/measure.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core_test_helpers.hpp"
#include "model/random.hpp"
#include "model/scene.hpp"
#include "session/keys.hpp"
#include "session/scene_state.hpp"
#include "two_ways.hpp"

namespace clothsim {
namespace {

// The fast copy's numbers are the cloth's, bit for bit, on every scene after some presses of "s"
// with the scene's own settings.
TEST(Stats, OfTheFastCopyAreTheCloths) {
    for (const Scene& scene : allScenes()) {
        SCOPED_TRACE(std::string(scene.name));
        SceneState state(scene);
        for (int n = 0; n < 30; ++n) applyKey(state, 's');
        const Cloth& cloth = state.cloth();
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

// Bit for bit, or both NaN (which NaN an operation passes on is the compiler's choice).
bool sameNumber(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// The same on grids of every shape the springs' numbers are worked out in (a row, a column, rows
// longer than the stretches taken at once), pulled out of shape, with a position that is not a
// number or infinite.
TEST(Stats, OfTheFastCopyAreTheClothsOnEveryShape) {
    const ClothParameters& parameters = findScene("tablecloth")->parameters;
    for (const auto& [rows, columns] :
         {std::pair{1, 1}, {1, 7}, {7, 1}, {2, 2}, {3, 70}, {70, 3}, {65, 131}}) {
        for (const float odd :
             {0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
            SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(columns) + " with " +
                         std::to_string(odd));
            Cloth cloth = test::makeGrid(rows, columns, parameters);
            int k = 0;
            for (auto& row : cloth.particles) {
                for (Particle& p : row) {
                    ++k;
                    p.position = p.position + Vector3(0.01f * static_cast<float>(k % 7),
                                                      0.02f * static_cast<float>(k % 5),
                                                      -0.015f * static_cast<float>(k % 3));
                    p.velocity = Vector3(0.1f * static_cast<float>(k % 4), 0.0f, 0.0f);
                }
            }
            if (odd != 0.0f) cloth.particles[rows / 2][columns / 2].position.y = odd;
            FastCloth fast;
            fast.load(cloth);
            const ClothStats a = measure(cloth);
            const ClothStats b = measure(fast);
            EXPECT_TRUE(sameNumber(a.kinetic, b.kinetic));
            EXPECT_TRUE(sameNumber(a.gravity, b.gravity));
            EXPECT_TRUE(sameNumber(a.elastic, b.elastic)) << a.elastic << " " << b.elastic;
            EXPECT_TRUE(sameNumber(a.maxStrain, b.maxStrain)) << a.maxStrain << " " << b.maxStrain;
            EXPECT_EQ(a.nonfinite, b.nonfinite);
        }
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
