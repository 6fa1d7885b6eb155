#pragma once

#include "cloth.hpp"
#include "vector3.hpp"

namespace clothsim {

// The point every view of the cloth looks at: (width / divisor, height, depth / divisor). The
// divisions are whole-number ones, so a 7-unit cloth halved is looked at from x = 3, not 3.5, and
// a 10-unit one divided by 20 from x = 0.
inline Vector3 lookAtCentre(const Cloth& cloth, int divisor) {
    const int x = cloth.width / divisor;
    const int z = cloth.depth / divisor;
    return Vector3(static_cast<float>(x), cloth.height, static_cast<float>(z));
}

}  // namespace clothsim
