// The fast step's row kernels for AVX-512, eight floats a vector: its masks and compares on 256-bit
// registers. On 512-bit ones the divisions and square roots, which bound the step, go no faster,
// and a row's tail is longer.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fast/fast_kernels.hpp"

#define CLOTHSIM_KERNEL_SET avx512
#define CLOTHSIM_KERNEL_NAME "avx512"
// Only the kernels below are compiled for the wider set: the headers above keep the baseline, so
// no inline function that another file shares is ever built with instructions a machine may lack.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512vl,avx512dq,avx512bw"))), \
                             apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512vl,avx512dq,avx512bw,prefer-vector-width=256")
#endif
#include "fast/fast_kernels.inc"
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
