// The studio's figures: significant digits with their zeros, counted after rounding, powers of ten
// far from the cloth's sizes; energies to the millijoule.
#include "studio/figures.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace clothsim {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(SignificantFigure, KeepsItsDigitsAndTheirZeros) {
    const struct {
        double value;
        int digits;
        const char* shown;
    } cases[] = {
        {0.056, 3, "0.0560"},
        {2.8, 3, "2.80"},
        {2089.6, 3, "2090"},
        {0.0128734, 3, "0.0129"},
        {-3.14159, 4, "-3.142"},
        {12345.678, 4, "12346"},
        {999.96, 4, "1000"},
        {0.99996, 3, "1.00"},
        {9.9996, 4, "10.00"},
        {999999.4, 4, "999999"},
        {999999.7, 4, "1.000e+06"},
        {7.84e-7, 3, "7.84e-07"},
        {0.000123456, 4, "0.0001235"},
        {0.0, 3, "0"},
        {inf, 3, "inf"},
        {-inf, 3, "-inf"},
        {nan, 3, "nan"},
        {-nan, 4, "nan"},
    };
    // Streaming the value names the failing row, since the cases share one test.
    for (const auto& c : cases) EXPECT_EQ(significantFigure(c.value, c.digits), c.shown) << c.value;
}

// Whole joules keep three decimals (106.87149 gives 106.871), small values keep four significant
// digits (0.0288731 gives 0.02887), and six-digit values drop the decimals.
TEST(EnergyFigure, GoesToTheMillijouleWithFourToSixDigits) {
    const struct {
        double value;
        const char* shown;
    } cases[] = {
        {106.87149, "106.871"},   {0.0288731, "0.02887"},
        {24.15312, "24.153"},     {1235.4, "1235.40"},
        {-470.4871, "-470.487"},  {123540.2, "123540"},
        {999.9996, "1000.00"},    {1.172e-12, "1.172e-12"},
        {5.3951e38, "5.395e+38"}, {0.0, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(energyFigure(c.value), c.shown) << c.value;
}

}  // namespace
}  // namespace clothsim
