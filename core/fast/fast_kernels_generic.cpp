// The fast step's row kernels for any machine: vector code where the compiler's target has it
// (WebAssembly SIMD for the page), plain code elsewhere.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fast/fast_kernels.hpp"

#define CLOTHSIM_KERNEL_SET generic
#define CLOTHSIM_KERNEL_NAME "generic"
#include "fast/fast_kernels.inc"
