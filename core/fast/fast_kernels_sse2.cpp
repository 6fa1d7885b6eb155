// The fast step's row kernels for SSE2, which every x86-64 has: four floats a vector.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fast/fast_kernels.hpp"

#define CLOTHSIM_KERNEL_SET sse2
#define CLOTHSIM_KERNEL_NAME "sse2"
#include "fast/fast_kernels.inc"
