#pragma once

#include "model/glibc_random.hpp"

namespace clothsim {

// A pseudo-random integer in [lo, hi]: exactly one draw of the C runtime's rand(), which nothing
// seeds, so every run sees the same sequence; or, given a generator of its own, one draw of that
// (a second cloth beside the programs' draws from one, so that the first draws as it would alone).
// For hi < lo it still draws once and returns lo.
int randomInt(int lo, int hi, GlibcRandom* own = nullptr);

// Rewinds rand() to where an unseeded process starts (srand(1) is that state, by the C standard),
// so a scene built afterwards draws its wind exactly as its program does at start-up. Only a front
// end that starts a scene over within one process needs it.
void restartRandomSequence();

}  // namespace clothsim
