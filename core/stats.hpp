#pragma once

#include "cloth.hpp"

namespace clothsim {

// How much energy the cloth holds and how far it is stretched; sums are taken in double.
struct ClothStats {
    double kinetic = 0.0;    // sum of m v^2 / 2
    double gravity = 0.0;    // sum of m g y, relative to y = 0
    double elastic = 0.0;    // sum over the springs of k (L - L0)^2 / 2
    double maxStrain = 0.0;  // largest (L - L0) / L0 (0 without springs); NaN if any strain is NaN
    int nonfinite = 0;       // particles with a position coordinate that is not finite
};

ClothStats measure(const Cloth& cloth);

}  // namespace clothsim
