// The stability CSV as written, in memory.
#include "io/csv.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace clothsim {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

std::string stabilityCsv(const Stability& stability, const Stepping& stepping, bool contact = false) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    writeStabilityCsv(out, stability, stepping, contact);
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

// Six digits; "inf" for no limit with a ratio of 0, "0" for no stable step with a ratio of "inf";
// the ratios take the step each sub-step actually makes; the last column says which limits are
// estimates.
TEST(StabilityCsv, SpellsOutTheLimitsAndDividesTheStepsTaken) {
    Stability stability;
    stability.omegaMax = 50.51549;
    stability.dampingMax = 138.9524;
    stability.criticalStep = {0.0128734, 0.0, 0.00697369, 0.0237647, infinity, infinity};
    stability.accuracy = {Accuracy::exact,    Accuracy::mayBeHigh, Accuracy::exact,
                          Accuracy::estimate, Accuracy::exact,     Accuracy::exact};
    const Stepping stepping{0.01f, 0.1f, 2};
    EXPECT_EQ(stabilityCsv(stability, stepping),
              "method,omega_max,damping_max,critical_step,key_ratio,move_ratio,estimate\n"
              "symplectic-euler,50.5155,138.952,0.0128734,0.388398,3.88398,no\n"
              "explicit-euler,50.5155,138.952,0,inf,inf,may-be-high\n"
              "verlet,50.5155,138.952,0.00697369,0.716981,7.16981,no\n"
              "rk4,50.5155,138.952,0.0237647,0.210396,2.10396,yes\n"
              "implicit-euler,50.5155,138.952,inf,0,0,no\n"
              "xpbd,50.5155,138.952,inf,0,0,no\n");
}

// While contact is on, the same lines and a comment after them that says the analysis leaves it out.
TEST(StabilityCsv, EndsWithANoteWhileContactIsOn) {
    Stability stability;
    stability.omegaMax = 50.51549;
    stability.dampingMax = 138.9524;
    stability.criticalStep = {0.0128734, 0.0, 0.00697369, 0.0237647, infinity, infinity};
    const Stepping stepping{0.01f, 0.1f, 1};
    EXPECT_EQ(
        stabilityCsv(stability, stepping, true),
        stabilityCsv(stability, stepping) +
            "# contact is not in the linearisation: the limits are those of the cloth in free flight\n");
}

TEST(StabilityCsv, OfABrokenClothIsNaN) {
    Stability stability;
    stability.omegaMax = stability.dampingMax = std::numeric_limits<double>::quiet_NaN();
    stability.criticalStep.fill(-std::numeric_limits<double>::quiet_NaN());
    const std::string text = stabilityCsv(stability, Stepping{0.01f, 0.1f, 1});
    EXPECT_NE(text.find("\nrk4,nan,nan,nan,nan,nan,no\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace clothsim
