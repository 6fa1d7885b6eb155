#pragma once

#include <string>

#include "analysis/stability_plane.hpp"
#include "picture/cells.hpp"

namespace clothsim {

// The colours of the planes of stability, the same in every front end: the region of the method
// in use filled, the other methods' regions outlined, the points a step keeps stable and those it
// leaves growing (the warning colour of the stability lines), the decades' grid lines.
struct PlanePalette {
    CellColour ground{0.05f, 0.05f, 0.07f};
    CellColour grid{0.19f, 0.19f, 0.27f};
    CellColour region{0.16f, 0.42f, 0.28f};
    CellColour otherRegion{0.45f, 0.55f, 0.75f};
    CellColour stable{0.95f, 0.95f, 0.95f};
    CellColour growing{1.0f, 0.4f, 0.4f};
    CellColour text{0.75f, 0.75f, 0.8f};
};
inline constexpr PlanePalette planePalette{};

// The two planes side by side as an SVG picture: the plane of h lambda, then that of (h omega,
// h gamma), each with its decades, its regions, its points and its labels.
std::string planesSvg(const StabilityPlane& eigenvalues, const StabilityPlane& pairs);

}  // namespace clothsim
