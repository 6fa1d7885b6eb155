#pragma once

#include "cells.hpp"

namespace clothsim {

// Strains from 0 (relaxed) to fullStrain (strongly stretched) run from blue through yellow to red;
// compressed cells are relaxed, stronger strains and NaN (a broken cloth) are fully red.
constexpr float fullStrain = 0.5f;

CellColour strainColour(float strain);

}  // namespace clothsim
