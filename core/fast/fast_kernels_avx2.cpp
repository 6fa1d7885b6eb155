// The fast step's row kernels for AVX2: eight floats a vector.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fast/fast_kernels.hpp"

#define CLOTHSIM_KERNEL_SET avx2
#define CLOTHSIM_KERNEL_NAME "avx2"
// Only the kernels below are compiled for the wider set: the headers above keep the baseline, so
// no inline function that another file shares is ever built with instructions a machine may lack.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#include "fast/fast_kernels.inc"
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
