#pragma once

namespace clothsim {

// A pseudo-random integer in [lo, hi]: exactly one draw of the C runtime's rand(), which nothing
// seeds, so every run sees the same sequence. For hi < lo it still draws once and returns lo.
int randomInt(int lo, int hi);

}  // namespace clothsim
