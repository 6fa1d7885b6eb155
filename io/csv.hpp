#pragma once

#include <cstdint>
#include <cstdio>

#include "cloth.hpp"
#include "stats.hpp"

namespace clothsim {

// The particle state: a header, then one line per particle, row by row. Floats carry 9
// significant digits, enough to read back the same float.
void writeStateCsv(std::FILE* out, const Cloth& cloth);

void writeStatsHeader(std::FILE* out);
void writeStatsLine(std::FILE* out, std::int64_t press, unsigned char key, double time,
                    const ClothStats& stats);

}  // namespace clothsim
