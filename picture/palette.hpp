#pragma once

#include <vector>

#include "picture/cells.hpp"

namespace clothsim {

// Strains from 0 (relaxed) to fullStrain (strongly stretched) run from blue through yellow to red;
// compressed cells are relaxed, stronger strains and NaN (a broken cloth) are fully red.
constexpr float fullStrain = 0.5f;

CellColour strainColour(float strain);

// The second cloth of a comparison, drawn as the lines of its grid over the first and as its curve
// in the energy graph: a magenta that none of the strain colours, the grid colours, the background
// nor the graph's other curves come near.
constexpr CellColour secondClothColour{1.0f, 0.2f, 1.0f};

// The strain colour of every cell of the cloth, row by row, into buffers the caller keeps (so a
// frame allocates nothing once they have grown to the grid).
void strainColours(const Cloth& cloth, std::vector<float>& strains, std::vector<CellColour>& colours);
void strainColours(const FastCloth& cloth, std::vector<float>& strains, std::vector<CellColour>& colours);

}  // namespace clothsim
