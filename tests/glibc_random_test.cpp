// GlibcRandom against the C library's own rand() of this (GNU) system: the same numbers, draw for
// draw, from the unseeded start and after every reseeding.

#include "model/glibc_random.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string_view>

#include "core_test_helpers.hpp"

namespace clothsim {
namespace {

// The first draws of the unseeded sequence: what every program on a GNU system prints for rand()
// without srand.
TEST(GlibcRandom, StartsWithTheWellKnownUnseededDraws) {
    GlibcRandom generator;
    EXPECT_EQ(generator.next(), 1804289383);
    EXPECT_EQ(generator.next(), 846930886);
    EXPECT_EQ(generator.next(), 1681692777);
}

struct SeedCase {
    std::string_view name;
    unsigned seed;
    long draws;
    friend void PrintTo(const SeedCase& c, std::ostream* os) { *os << c.name; }
};

class GlibcRandomSeeded : public ::testing::TestWithParam<SeedCase> {};

TEST_P(GlibcRandomSeeded, DrawsWhatRandDraws) {
    const SeedCase& c = GetParam();
    GlibcRandom generator(c.seed);
    std::srand(c.seed);
    for (long n = 0; n < c.draws; ++n) {
        const int expected = std::rand();
        ASSERT_EQ(generator.next(), expected) << "draw " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, GlibcRandomSeeded,
    ::testing::Values(
        // The unseeded state, far enough for a long run of flag_hires (9800 + 4900 draws a step).
        SeedCase{"One", 1, 5'000'000},
        // srand(0) is srand(1).
        SeedCase{"Zero", 0, 10'000}, SeedCase{"Small", 42, 10'000},
        SeedCase{"LargestSigned", INT_MAX, 10'000},
        // Seeds of 2^31 and more start from a negative 32-bit word.
        SeedCase{"SignBit", 0x80000000u, 10'000}, SeedCase{"LargestUnsigned", UINT_MAX, 10'000}),
    test::CaseName{});

// Reseeding in the middle of a sequence starts it over, as srand(1) rewinds rand(): the front end
// that starts a scene over relies on it.
TEST(GlibcRandom, ReseedingRestartsTheSequence) {
    GlibcRandom generator;
    std::srand(1);
    for (const long before : {0L, 1L, 30L, 31L, 344L, 123'457L}) {
        for (long n = 0; n < before; ++n) {
            generator.next();
            std::rand();
        }
        generator.seed(1);
        std::srand(1);
        for (int n = 0; n < 1000; ++n) {
            const int expected = std::rand();
            ASSERT_EQ(generator.next(), expected) << "draw " << n << " after " << before << " and a reseed";
        }
    }
}

}  // namespace
}  // namespace clothsim
