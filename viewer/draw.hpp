#pragma once

#include <span>

#include "cells.hpp"
#include "cloth.hpp"

namespace clothsim {

// Draws one frame into the current OpenGL context: clears colour and depth, looks from `eye` at
// (width / divisor, height, depth / divisor) with +y up (integer division), then every grid cell
// as one flat polygon in its grid colour (gridColour). The projection, the
// polygon mode and the buffer swap are the caller's.
void drawCloth(const Cloth& cloth, float eyeX, float eyeY, float eyeZ, int lookAtDivisor);

// The same with the colour of cell (i, j) taken from colours[i * (columns - 1) + j] instead;
// `colours` holds one colour for each of the (rows - 1) x (columns - 1) cells.
void drawCloth(const Cloth& cloth, float eyeX, float eyeY, float eyeZ, int lookAtDivisor,
               std::span<const CellColour> colours);

}  // namespace clothsim
