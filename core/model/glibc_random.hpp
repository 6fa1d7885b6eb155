#pragma once

#include <array>
#include <cstdint>

namespace clothsim {

// The pseudo-random sequence of the GNU C library's rand() and random(), as a value: an additive
// lagged Fibonacci generator over 31 words, r[k] = r[k - 31] + r[k - 3] (mod 2^32), of which each
// draw returns the top 31 bits. Seeding fills the 31 words from the seed with the minimal standard
// generator w' = 16807 w mod (2^31 - 1) and throws the first 310 results away. A C library
// without this rand() (the browser's) draws from it instead, so the wind is the same everywhere.
class GlibcRandom {
public:
    static constexpr int max = 2147483647;  // RAND_MAX

    // The state of an unseeded process: srand(1).
    GlibcRandom() { seed(1); }
    explicit GlibcRandom(unsigned seedValue) { seed(seedValue); }

    // As srand(seedValue); a seed of 0 counts as 1.
    void seed(unsigned seedValue);
    // As rand(): a number in [0, max].
    int next();

private:
    static constexpr int degree = 31;     // words of state
    static constexpr int separation = 3;  // the shorter lag

    std::array<std::uint32_t, degree> words_{};
    int front_ = separation;  // the word that takes the sum: r[k - 31], becoming r[k]
    int rear_ = 0;            // the word added to it: r[k - 3]
};

}  // namespace clothsim
