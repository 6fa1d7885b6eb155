#pragma once

#include "model/cloth.hpp"
#include "model/vector3.hpp"

namespace clothsim {

// The perspective of every view: 60 degrees from the bottom of the picture to its top, the near
// plane at the float 0.1 widened to double (0.10000000149011612), the far plane at 1000.
constexpr double fieldOfViewDegrees = 60.0;
constexpr double nearPlane = static_cast<double>(0.1f);
constexpr double farPlane = 1000.0;

// The point every view of the cloth looks at: (width / divisor, height, depth / divisor). The
// divisions are whole-number ones, so a 7-unit cloth halved is looked at from x = 3, not 3.5, and
// a 10-unit one divided by 20 from x = 0.
// Of a Cloth or its fast copy.
template <typename AnyCloth>
Vector3 lookAtCentre(const AnyCloth& cloth, int divisor) {
    const int x = cloth.width / divisor;
    const int z = cloth.depth / divisor;
    return Vector3(static_cast<float>(x), cloth.height, static_cast<float>(z));
}

}  // namespace clothsim
