#include "model/glibc_random.hpp"

namespace clothsim {

void GlibcRandom::seed(unsigned seedValue) {
    if (seedValue == 0) seedValue = 1;
    constexpr std::int64_t modulus = 2147483647;  // 2^31 - 1
    constexpr std::int64_t multiplier = 16807;
    // Schrage's factorisation of the modulus, modulus = multiplier * quotient + remainder, keeps
    // every product below 2^31; the sequence is the plain w' = 16807 w mod (2^31 - 1).
    constexpr std::int64_t quotient = modulus / multiplier;   // 127773
    constexpr std::int64_t remainder = modulus % multiplier;  // 2836
    // The words are signed 32-bit ones: a seed of 2^31 or more starts from a negative word.
    std::int32_t word = static_cast<std::int32_t>(seedValue);
    words_[0] = seedValue;
    for (int k = 1; k < degree; ++k) {
        const std::int64_t wide = word;
        word = static_cast<std::int32_t>(multiplier * (wide % quotient) - remainder * (wide / quotient));
        if (word < 0) word += static_cast<std::int32_t>(modulus);
        words_[k] = static_cast<std::uint32_t>(word);
    }
    front_ = separation;
    rear_ = 0;
    for (int k = 0; k < 10 * degree; ++k) next();
}

int GlibcRandom::next() {
    words_[front_] += words_[rear_];
    const std::uint32_t sum = words_[front_];
    front_ = front_ + 1 == degree ? 0 : front_ + 1;
    rear_ = rear_ + 1 == degree ? 0 : rear_ + 1;
    return static_cast<int>(sum >> 1);
}

}  // namespace clothsim
