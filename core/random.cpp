#include "random.hpp"

#include <cstdlib>

namespace clothsim {

int randomInt(int lo, int hi) {
    const long long r = std::llabs(static_cast<long long>(std::rand()));
    if (hi < lo) return lo;
    // Wide arithmetic: hi - lo + 1 must not overflow for extreme bounds.
    const long long span = static_cast<long long>(hi) - lo + 1;
    const long long v = lo + r % span;
    return static_cast<int>(v > hi ? hi : v);
}

void restartRandomSequence() { std::srand(1); }

}  // namespace clothsim
