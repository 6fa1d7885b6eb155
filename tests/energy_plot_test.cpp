// The energy graph as every front end draws it: heights on the chosen axis, the zero line, the
// decades of the log scale, the labels, and breaks where the cloth is no longer finite.
#include "studio/energy_plot.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

namespace clothsim {
namespace {

ClothStats energies(double kinetic, double gravity, double elastic) {
    ClothStats stats;
    stats.kinetic = kinetic;
    stats.gravity = gravity;
    stats.elastic = elastic;
    return stats;
}

// On a linear axis a sample's height is its share of the way from the lowest energy to the
// highest; the total is the sum of the three.
TEST(EnergyPlot, PlacesEachSampleOnALinearAxis) {
    EnergyHistory history;
    history.start(energies(0.0, 0.0, 0.0));
    history.record(energies(2.0, -4.0, 1.0));  // total -1
    history.record(energies(3.0, -2.0, 1.5));  // total 2.5
    EnergyPlot plot;
    plot.layOut(history, 129.0);
    ASSERT_FALSE(plot.axis.symmetricLog);
    ASSERT_EQ(plot.samples, 3U);
    const auto height = [&](std::size_t sample, std::size_t curve) {
        return plot.heights[sample * energyCurves.size() + curve];
    };
    // From -4 (the lowest) to 3 (the highest): 7 joules top to bottom.
    EXPECT_FLOAT_EQ(height(0, 0), 4.0f / 7.0f);
    EXPECT_FLOAT_EQ(height(1, 1), 0.0f);
    EXPECT_FLOAT_EQ(height(2, 0), 1.0f);
    EXPECT_FLOAT_EQ(height(1, 3), 3.0f / 7.0f);
    EXPECT_FLOAT_EQ(height(2, 3), 6.5f / 7.0f);
    EXPECT_FLOAT_EQ(plot.zero, 4.0f / 7.0f);
    EXPECT_TRUE(plot.decades.empty());
    EXPECT_EQ(plot.top, "+3");
    EXPECT_EQ(plot.bottom, "-4");
    EXPECT_EQ(plot.scale, "scale: linear");
}

// A lesson that looks at the last few steps has the plot show only those, spread across its width:
// the last steps + 1 samples (the one before them too), the first at the left edge and the last at
// the right one, the axis the whole history's.
TEST(EnergyPlot, SpreadsTheLastStepsAcrossItsWidth) {
    EnergyHistory history;
    history.start(energies(0.0, 0.0, 0.0));
    for (int k = 1; k <= 20; ++k) history.record(energies(k, 0.0, 0.0));
    EnergyPlot plot;
    plot.layOut(history, 129.0, nullptr, 8);
    ASSERT_EQ(plot.samples, 9U);
    EXPECT_FLOAT_EQ(plot.stepWidth, 299.0f / 8.0f);
    EXPECT_FLOAT_EQ(plot.heights[0], 12.0f / 20.0f);  // kinetic after step 12
    EXPECT_FLOAT_EQ(plot.heights[8 * energyCurves.size()], 1.0f);
    EXPECT_EQ(plot.title, "Energy of the last 8 steps");
    plot.layOut(history, 129.0);
    EXPECT_EQ(plot.samples, 21U);
    EXPECT_EQ(plot.stepWidth, 1.0f);
    EXPECT_EQ(plot.title, "Energy since the start, last 300 steps");
}

// Under the plot, what the last step made of the cloth's kinetic energy (its own, not the change
// since the start), once it at least doubled it.
TEST(EnergyPlot, SaysWhatTheLastStepMadeOfTheKineticEnergy) {
    EnergyHistory history;
    history.start(energies(1.0, 0.0, 0.0));
    EnergyPlot plot;
    const std::pair<double, const char*> steps[] = {
        {2.0, ""},                                        // one step: nothing to compare
        {8.0, "last step: kinetic energy \u00d7 4.000"},  // 8 / 2, as the status writes numbers
        {12.0, ""},                                       // 12 / 8 grows, but less than twice
        {2913.0 * 12.0, "last step: kinetic energy \u00d7 2913"},
    };
    for (const auto& [kinetic, said] : steps) {
        history.record(energies(kinetic, 0.0, 0.0));
        plot.layOut(history, 129.0);
        EXPECT_EQ(plot.growth, said) << "kinetic " << kinetic;
    }
}

// Energies that run away go on the symmetric log; its decade lines are drawn every decade while
// they stay six pixels apart, and thinned out when the plot is too low for that.
TEST(EnergyPlot, ThinsTheDecadeLinesToFit) {
    EnergyHistory history;
    history.start(energies(0.0, 0.0, 0.0));
    for (int k = 0; k < 12; ++k) history.record(energies(std::pow(10.0, k), -1.0, 1.0));
    for (const double height : {200.0, 40.0}) {
        EnergyPlot plot;
        plot.layOut(history, height);
        ASSERT_TRUE(plot.axis.symmetricLog);
        const double pixelsPerDecade = height / (plot.axis.high - plot.axis.low);
        std::vector<float> above;  // the lines above zero, in order
        for (const float line : plot.decades) {
            EXPECT_GE(line, 0.0f);
            EXPECT_LE(line, 1.0f);
            if (line > plot.zero) above.push_back(line);
        }
        ASSERT_GE(above.size(), 2U);
        for (std::size_t k = 1; k < above.size(); ++k) {
            EXPECT_GE((above[k] - above[k - 1]) * height, EnergyPlot::decadeSpacing - 1e-3)
                << "at " << height << " pixels";
        }
        // The first line above zero is c itself, at log10(2) on the mapped axis.
        EXPECT_NEAR(above[0], (std::log10(2.0) - plot.axis.low) / (plot.axis.high - plot.axis.low), 1e-6);
        const int every = static_cast<int>(std::ceil(EnergyPlot::decadeSpacing / pixelsPerDecade));
        EXPECT_EQ(every > 1, height == 40.0);
    }
}

// A cloth that blew up leaves NaN behind: no height there, so the curves break.
TEST(EnergyPlot, BreaksTheCurvesWhereTheClothIsNotFinite) {
    EnergyHistory history;
    history.start(energies(0.0, 0.0, 0.0));
    history.record(energies(1.0, -1.0, 0.5));
    history.record(energies(std::numeric_limits<double>::infinity(), -1.0, 0.5));
    EnergyPlot plot;
    plot.layOut(history, 129.0);
    EXPECT_TRUE(std::isnan(plot.heights[2 * energyCurves.size() + 0]));
    EXPECT_TRUE(std::isnan(plot.heights[2 * energyCurves.size() + 3]));
    EXPECT_FALSE(std::isnan(plot.heights[2 * energyCurves.size() + 1]));
}

// A second cloth's total goes on the same axis as the first's curves: it can widen the axis, and
// it breaks where that cloth is not finite.
TEST(EnergyPlot, PlacesTheSecondClothsTotalOnTheSameAxis) {
    EnergyHistory history;
    history.start(energies(0.0, 0.0, 0.0));
    history.record(energies(2.0, -4.0, 1.0));
    EnergyHistory second;
    second.start(energies(1.0, 1.0, 1.0));
    second.record(energies(1.0, 9.0, 1.0));  // total +8, over the first's highest, 2
    second.record(energies(std::numeric_limits<double>::quiet_NaN(), 1.0, 1.0));
    EnergyPlot plot;
    plot.layOut(history, 129.0);
    EXPECT_TRUE(plot.secondHeights.empty());
    EXPECT_EQ(plot.top, "+2");
    plot.layOut(history, 129.0, &second);
    ASSERT_FALSE(plot.axis.symmetricLog);
    EXPECT_EQ(plot.top, "+8");
    EXPECT_EQ(plot.bottom, "-4");
    ASSERT_EQ(plot.secondHeights.size(), 3U);
    EXPECT_FLOAT_EQ(plot.secondHeights[0], 4.0f / 12.0f);
    EXPECT_FLOAT_EQ(plot.secondHeights[1], 1.0f);
    EXPECT_TRUE(std::isnan(plot.secondHeights[2]));
    EXPECT_FLOAT_EQ(plot.heights[1 * energyCurves.size() + 1], 0.0f);  // the first's gravity, -4
}

}  // namespace
}  // namespace clothsim
