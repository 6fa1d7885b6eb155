#pragma once

namespace clothsim {

// A pseudo-random integer in [lo, hi]: exactly one draw of the C runtime's rand(), which nothing
// seeds, so every run sees the same sequence. For hi < lo it still draws once and returns lo.
int randomInt(int lo, int hi);

// Rewinds rand() to where an unseeded process starts (srand(1) is that state, by the C standard),
// so a scene built afterwards draws its wind exactly as its program does at start-up. Only a front
// end that starts a scene over within one process needs it.
void restartRandomSequence();

}  // namespace clothsim
