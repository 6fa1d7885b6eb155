// The studio's sliders: decades evenly spaced where a parameter spans them, 0 at the left end
// where it is allowed, values a hand can read and the scene can take.
#include "studio/slider_scale.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/scene.hpp"

namespace clothsim {
namespace {

const Parameter& named(const char* name) { return *findParameter(name); }

// Both ends of every slider are the ends of its range, with 0 for a logarithmic one from 0.
TEST(SliderScale, EndsAtTheEndsOfTheRange) {
    for (const Parameter& p : parameters()) {
        if (p.isMethod) continue;
        EXPECT_EQ(sliderValue(p, 0.0), p.lowest) << p.name;
        EXPECT_EQ(sliderValue(p, 1.0), p.highest) << p.name;
        EXPECT_EQ(sliderValue(p, -0.5), p.lowest) << p.name;
        EXPECT_EQ(sliderValue(p, 1.5), p.highest) << p.name;
        EXPECT_EQ(sliderPosition(p, p.lowest), 0.0) << p.name;
        EXPECT_NEAR(sliderPosition(p, p.highest), 1.0, 1e-12) << p.name;
    }
}

// keyStep spans six decades, 1e-6 s to 1 s: each takes a sixth of the slider.
TEST(SliderScale, GivesEveryDecadeTheSameShare) {
    const Parameter& keyStep = named("keyStep");
    for (int decade = -6; decade <= 0; ++decade) {
        EXPECT_NEAR(sliderPosition(keyStep, std::pow(10.0, decade)), (decade + 6) / 6.0, 1e-12) << decade;
    }
    const Parameter& substeps = named("substeps");  // 1 to 1000: three decades
    EXPECT_NEAR(sliderPosition(substeps, 10.0), 1.0 / 3.0, 1e-12);
    const Parameter& gravity = named("gravity");  // 0 to 100, evenly
    EXPECT_NEAR(sliderPosition(gravity, 25.0), 0.25, 1e-12);
}

// A stiffness, damping or drag may be 0: the left end. Just right of it the decades begin,
// zeroSliderDecades below the top.
TEST(SliderScale, ReachesZeroAtTheLeftEndWhereZeroIsAllowed) {
    const Parameter& stiffness = named("axisStiffness");  // 0 to 1e6 N/m
    EXPECT_EQ(sliderValue(stiffness, 0.0), 0.0);
    EXPECT_EQ(sliderValue(stiffness, 1e-9), 1.0);
    EXPECT_NEAR(sliderPosition(stiffness, 1000.0), 0.5, 1e-12);
    EXPECT_EQ(sliderPosition(stiffness, 0.5), 0.0);                // below the decades: at the left end
    EXPECT_EQ(sliderValue(named("dragCoefficient"), 1e-9), 1e-4);  // 0 to 100 kg/m
}

struct RoundCase {
    const char* parameter;
    double value;
    double slid;  // what the slider gives at the value's position
};

class SliderRounding : public ::testing::TestWithParam<RoundCase> {};

// Two significant digits, whole numbers for the counts.
TEST_P(SliderRounding, KeepsTwoSignificantDigits) {
    const RoundCase& c = GetParam();
    const Parameter& p = named(c.parameter);
    EXPECT_EQ(sliderValue(p, sliderPosition(p, c.value)), c.slid);
}

INSTANTIATE_TEST_SUITE_P(
    Values, SliderRounding,
    ::testing::Values(RoundCase{"keyStep", 0.0123456, 0.012}, RoundCase{"keyStep", 0.016, 0.016},
                      RoundCase{"massFactor", 0.35714287, 0.36}, RoundCase{"gravity", 9.81, 9.8},
                      RoundCase{"substeps", 137.0, 140.0}, RoundCase{"substeps", 2.4, 2.0},
                      RoundCase{"windStrength", 3.4, 3.0}, RoundCase{"axisDamping", 0.0, 0.0}));

// Whatever the position, the scene takes the value as the studio writes it.
TEST(SliderScale, GivesOnlyValuesTheScenesTake) {
    const Scene& flag = *findScene("flag");
    for (const Parameter& p : parameters()) {
        if (p.isMethod) continue;
        for (int k = 0; k <= 1000; ++k) {
            const double value = sliderValue(p, k / 1000.0);
            const std::string text = formatValue(p, value);
            EXPECT_NO_THROW(readSetting(flag, p.name, text)) << p.name << "=" << text;
            if (p.integer) {
                EXPECT_EQ(value, std::round(value)) << p.name;
            }
        }
    }
}

// The text over a slider: three significant digits and the unit.
TEST(SliderScale, ShowsTheValueWithItsUnit) {
    EXPECT_EQ(sliderText(named("keyStep"), 0.0123456), "0.0123 s");
    EXPECT_EQ(sliderText(named("axisStiffness"), 4e5), "4e+05 N/m");
    EXPECT_EQ(sliderText(named("substeps"), 12.0), "12 ");
}

}  // namespace
}  // namespace clothsim
