// The blow-up watch: a hundredfold growth of kinetic plus elastic energy within a few steps, above
// the energy of lifting the cloth by its width, or a coordinate that is not finite.
#include "studio/blowup.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/stats.hpp"
#include "model/scene.hpp"

namespace clothsim {
namespace {

// Lifting the 11 x 11 cloth (10.9 mass units) by its width of 10 takes 1069.29.
constexpr double floorOfSmallCloth = 10.9 * 9.81 * 10.0;

// The watch of the small tablecloth at rest.
BlowUpWatch watchTablecloth() {
    const Cloth cloth = findScene("tablecloth")->makeCloth();
    return BlowUpWatch(cloth, measure(cloth));
}

ClothStats energy(double kinetic, double elastic = 0.0, int nonfinite = 0) {
    ClothStats stats;
    stats.kinetic = kinetic;
    stats.elastic = elastic;
    stats.nonfinite = nonfinite;
    return stats;
}

struct WatchCase {
    const char* name;
    std::vector<ClothStats> steps;  // after the start at rest
    int reportedAt;                 // 1-based step, 0 for never
    friend void PrintTo(const WatchCase& c, std::ostream* os) { *os << c.name; }
};

class Watch : public ::testing::TestWithParam<WatchCase> {};

TEST_P(Watch, ReportsTheFirstStepThatShowsABlowUp) {
    const WatchCase& c = GetParam();
    BlowUpWatch watch = watchTablecloth();
    int reportedAt = 0;
    for (size_t k = 0; k < c.steps.size(); ++k) {
        if (watch.afterStep(c.steps[k]) && reportedAt == 0) reportedAt = static_cast<int>(k) + 1;
    }
    EXPECT_EQ(reportedAt, c.reportedAt);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, Watch,
    ::testing::Values(
        WatchCase{"FromRestAboveTheFloorAtOnce", {energy(0.1), energy(floorOfSmallCloth + 1)}, 2},
        WatchCase{"ElasticEnergyCountsToo", {energy(1.0, 0.5), energy(60.0, 2000.0)}, 2},
        WatchCase{"HundredfoldButBelowTheFloor", {energy(1.0), energy(10.0), energy(1000.0)}, 0},
        WatchCase{"HundredfoldOverFiveSteps", {energy(20), energy(60), energy(200), energy(600), energy(2001)}, 5},
        // Growth spread over more steps than the watch looks back is a cloth speeding up.
        WatchCase{"TenfoldEveryThreeSteps", {energy(20), energy(40), energy(80), energy(200), energy(400),
                                             energy(800), energy(2000), energy(4000)}, 0},
        WatchCase{"NotFiniteAtAnyEnergy", {energy(1.0), energy(1.0, 0.0, 1)}, 2},
        WatchCase{"OnlyOnce", {energy(5000), energy(1e9, 0.0, 3), energy(1e12)}, 1}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// It grew from the first energy looked back on that stands above rounding (the floor times float's
// epsilon, 1.27e-4 here), not from the noise of a cloth at rest; from 0 when all of them were noise.
TEST(Watch, SaysWhatGrewFromWhatToWhat) {
    BlowUpWatch watch = watchTablecloth();
    watch.afterStep(energy(1.17e-12));
    watch.afterStep(energy(30.0, 20.0));
    const std::optional<BlowUp> found = watch.afterStep(energy(4000.0, 1000.0));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->kind, BlowUp::Kind::energyExplodes);
    EXPECT_EQ(found->from, 50.0);
    EXPECT_EQ(found->to, 5000.0);

    BlowUpWatch fromRest = watchTablecloth();
    fromRest.afterStep(energy(1e-4));
    const std::optional<BlowUp> atOnce = fromRest.afterStep(energy(2000.0));
    ASSERT_TRUE(atOnce);
    EXPECT_EQ(atOnce->from, 0.0);
}

// After start() the growth counts from there: a hand that stretched the cloth is not a blow-up,
// and a blow-up already reported can be reported again.
TEST(Watch, StartsOverFromAnyEnergy) {
    BlowUpWatch watch = watchTablecloth();
    ASSERT_TRUE(watch.afterStep(energy(5000.0)));
    watch.start(energy(3000.0));
    EXPECT_FALSE(watch.afterStep(energy(6000.0)));
    EXPECT_TRUE(watch.afterStep(energy(1e6)));
}

}  // namespace
}  // namespace clothsim
