#pragma once

#include <cstdint>
#include <cstdio>

#include "analysis/stability.hpp"
#include "analysis/stats.hpp"
#include "model/cloth.hpp"
#include "session/scene_state.hpp"

namespace clothsim {

// The particle state: a header, then one line per particle, row by row. Floats carry 9
// significant digits, enough to read back the same float.
void writeStateCsv(std::FILE* out, const Cloth& cloth);

void writeStatsHeader(std::FILE* out);
void writeStatsLine(std::FILE* out, std::int64_t press, unsigned char key, double time,
                    const ClothStats& stats);

// The stability analysis, one line per method in methodNames order:
// method,omega_max,damping_max,critical_step,key_ratio,move_ratio,estimate. The ratios divide the step
// each key actually takes (its step over the sub-steps) by the critical step; estimate is yes or no
// (Stability::estimate). Six significant digits;
// "inf" where there is no limit (and a ratio of 0), "0" where no step is stable (and a ratio of
// "inf"), "nan" for a cloth that is no longer finite. While contact is on, a last line, a comment,
// says that the analysis leaves it out.
void writeStabilityCsv(std::FILE* out, const Stability& stability, const Stepping& stepping,
                       bool contact = false);

// That note, without the comment's "# ".
inline constexpr const char* contactNote =
    "contact is not in the linearisation: the limits are those of the cloth in free flight";

}  // namespace clothsim
