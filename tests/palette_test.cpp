// The strain colours: relaxed blue, through yellow, to fully stretched red.
#include "picture/palette.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace clothsim {
namespace {

bool same(CellColour a, CellColour b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

TEST(StrainColour, RunsFromRelaxedToStretchedAndStaysThereBeyond) {
    const CellColour relaxed = strainColour(0.0f);
    const CellColour stretched = strainColour(fullStrain);
    EXPECT_GT(relaxed.blue, relaxed.red);
    EXPECT_GT(stretched.red, stretched.blue);
    EXPECT_TRUE(same(strainColour(-0.3f), relaxed)) << "compressed cells are relaxed";
    EXPECT_TRUE(same(strainColour(fullStrain * 7), stretched));
    EXPECT_TRUE(same(strainColour(std::numeric_limits<float>::infinity()), stretched));
    EXPECT_TRUE(same(strainColour(std::numeric_limits<float>::quiet_NaN()), stretched))
        << "broken is stretched";
    // Red never falls and blue never rises as the strain grows.
    CellColour previous = relaxed;
    for (int k = 1; k <= 100; ++k) {
        const CellColour colour = strainColour(fullStrain * static_cast<float>(k) / 100.0f);
        EXPECT_GE(colour.red, previous.red) << k;
        EXPECT_LE(colour.blue, previous.blue) << k;
        previous = colour;
    }
}

}  // namespace
}  // namespace clothsim
