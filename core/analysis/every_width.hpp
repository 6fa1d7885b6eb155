#pragma once

// For the analysis's loops over long rows and vectors.
//
// CLOTHSIM_EVERY_WIDTH compiles a function once per vector width of x86-64 (AVX-512, AVX2 and the
// baseline), the widest the machine runs chosen when the program starts. A loop gives the same
// numbers at every width as long as each element is computed by the same operations in the same
// order: no sum across elements but in a fixed number of interleaved partial sums, added up in a
// fixed order; division and square root are exact.
//
// CLOTHSIM_INDEPENDENT tells the compiler that the loop after it reads and writes element j of its
// arrays only (and reads neighbours of it in arrays it does not write), so that it vectorises the
// loop without checking at run time whether the arrays overlap.

#if defined(__x86_64__) && !defined(__EMSCRIPTEN__)
#define CLOTHSIM_EVERY_WIDTH __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define CLOTHSIM_EVERY_WIDTH
#endif

#if defined(__clang__)
// Clang (the web build, the fuzzers) takes no promise here: it reports a loop it was asked to
// vectorise and could not as an error, and its vectoriser is not what the numbers depend on.
#define CLOTHSIM_INDEPENDENT
#else
#define CLOTHSIM_INDEPENDENT _Pragma("GCC ivdep")
#endif
