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
// each key actually takes (its step over the sub-steps) by the critical step; estimate is no, yes or
// may-be-high (Stability::accuracy). Six significant digits;
// "inf" where there is no limit (and a ratio of 0), "0" where no step is stable (and a ratio of
// "inf"), "nan" for a cloth that is no longer finite. Comments follow: while the cloth buckles of
// itself, how fast (bucklingNote); while contact is on, that the analysis leaves it out.
void writeStabilityCsv(std::FILE* out, const Stability& stability, const Stepping& stepping,
                       bool contact = false);

// The motions behind the stability lines, one line per point of the planes of stability
// (analysis/stability_plane.hpp): kind,re,im,omega,gamma, then a column per method in methodNames
// order. A line of kind "eigenvalue" is a Ritz value lambda of the damped linearised cloth (re, im
// in 1/s, one of each complex pair) and |R(h lambda)|, its growth in one sub-step of the key's step
// h under explicit Euler, RK4, implicit Euler and XPBD, taken as implicit Euler's map, which is its
// map on one mode. A line of kind "pair" is a mode (omega in rad/s, gamma in 1/s) of the stability
// lines and the growth of a lone spring with them in one sub-step under symplectic Euler and Verlet.
// Columns that do not apply to a kind are empty. Nine significant digits.
void writeModesCsv(std::FILE* out, const StabilitySpectrum& spectrum, const Stepping& stepping);

// That note, without the comment's "# ".
inline constexpr const char* contactNote =
    "contact is not in the linearisation: the limits are those of the cloth in free flight";

}  // namespace clothsim
