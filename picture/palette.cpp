/*
 * Turns cell strains into colours: strainColour blends three fixed colours along the strain, and
 * strainColours has measureCellStrains fill the caller's strain buffer for either kind of cloth,
 * then resizes the colour buffer to the same length and fills it cell by cell.
 */
#include "picture/palette.hpp"

#include <algorithm>
#include <cmath>

#include "session/measure.hpp"

namespace clothsim {

namespace {

constexpr CellColour relaxed{0.15f, 0.35f, 0.85f};
constexpr CellColour halfway{0.95f, 0.85f, 0.2f};
constexpr CellColour stretched{0.95f, 0.1f, 0.1f};

CellColour mix(CellColour a, CellColour b, float t) {
    return {a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t, a.blue + (b.blue - a.blue) * t};
}

}  // namespace

CellColour strainColour(float strain) {
    if (std::isnan(strain) || strain >= fullStrain) return stretched;
    const float t = std::max(strain / fullStrain, 0.0f);
    // Negative strains clamp to t = 0, the relaxed colour. Each half of the range is its own
    // linear blend: strain 0.125 gives t 0.25 and mix(relaxed, halfway, 0.5), while strain 0.375
    // gives t 0.75 and mix(halfway, stretched, 0.5).
    return t < 0.5f ? mix(relaxed, halfway, t * 2.0f) : mix(halfway, stretched, t * 2.0f - 1.0f);
}

namespace {

template <typename AnyCloth>
void strainColoursOf(const AnyCloth& cloth, std::vector<float>& strains, std::vector<CellColour>& colours) {
    measureCellStrains(cloth, strains);
    colours.resize(strains.size());
    for (size_t k = 0; k < strains.size(); ++k) colours[k] = strainColour(strains[k]);
}

}  // namespace

void strainColours(const Cloth& cloth, std::vector<float>& strains, std::vector<CellColour>& colours) {
    strainColoursOf(cloth, strains, colours);
}

void strainColours(const FastCloth& cloth, std::vector<float>& strains, std::vector<CellColour>& colours) {
    strainColoursOf(cloth, strains, colours);
}

}  // namespace clothsim
