#pragma once

#include "cloth.hpp"

namespace clothsim {

// Draws one frame into the current OpenGL context: clears colour and depth, looks from `eye` at
// (width / divisor, height, depth / divisor) with +y up (integer division), then every grid cell
// as one flat polygon, red growing with the column and green with the row. The projection, the
// polygon mode and the buffer swap are the caller's.
void drawCloth(const Cloth& cloth, float eyeX, float eyeY, float eyeZ, int lookAtDivisor);

}  // namespace clothsim
