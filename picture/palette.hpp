#pragma once

#include <vector>

#include "picture/cells.hpp"

namespace clothsim {

// Strains from 0 (relaxed) to fullStrain (strongly stretched) run from blue through yellow to red;
// compressed cells are relaxed, stronger strains and NaN (a broken cloth) are fully red.
constexpr float fullStrain = 0.5f;

CellColour strainColour(float strain);

// The strain colour of every cell of the cloth, row by row, into buffers the caller keeps (so a
// frame allocates nothing once they have grown to the grid).
void strainColours(const Cloth& cloth, std::vector<float>& strains, std::vector<CellColour>& colours);
void strainColours(const FastCloth& cloth, std::vector<float>& strains, std::vector<CellColour>& colours);

}  // namespace clothsim
