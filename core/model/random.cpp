#include "model/random.hpp"

#include <cstdlib>

#ifdef CLOTHSIM_GLIBC_RANDOM
#include "model/glibc_random.hpp"
#endif

namespace clothsim {

namespace {

#ifdef CLOTHSIM_GLIBC_RANDOM
// The process's one sequence, as the C library keeps rand()'s.
GlibcRandom& sequence() {
    static GlibcRandom generator;
    return generator;
}
int draw() { return sequence().next(); }
void rewind() { sequence().seed(1); }
#else
int draw() { return std::rand(); }
void rewind() { std::srand(1); }
#endif

}  // namespace

int randomInt(int lo, int hi, GlibcRandom* own) {
    const long long r = std::llabs(static_cast<long long>(own != nullptr ? own->next() : draw()));
    if (hi < lo) return lo;
    // Wide arithmetic: hi - lo + 1 must not overflow for extreme bounds.
    const long long span = static_cast<long long>(hi) - lo + 1;
    const long long v = lo + r % span;
    return static_cast<int>(v > hi ? hi : v);
}

void restartRandomSequence() { rewind(); }

}  // namespace clothsim
