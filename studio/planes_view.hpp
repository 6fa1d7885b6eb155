#pragma once

#include <string>

#include "picture/plane_picture.hpp"
#include "studio/studio.hpp"

namespace clothsim {

// The planes of stability as every front end shows them: the session's planes (Studio::planes,
// and planesOf(1) while it compares) laid out in `layout`, a label at every `labelEvery` decades.
// A cloth's points are those of the figures on show; while those are of another cloth
// (Studio::stabilityStale) its points are left out, the planes keep the
// methods' regions for the steps in effect, the title claims no estimate, and `analysing` says how
// far the analysis of the cloth on screen has come.
struct PlanesView {
    PlanePicture eigenvalues;
    PlanePicture pairs;
    bool pairsInUse = false;  // planesPairsInUse
    std::string analysing;    // empty while no cloth's figures are stale
    std::string contact;      // contactLeftOut while contact is on, else empty
};
PlanesView planesView(const Studio& studio, const PlanesLayout& layout, int labelEvery);

// Whether the plane that holds the method in use, which a front end shows when it shows one, is
// that of (h omega, h gamma), for symplectic Euler and Verlet; that of h lambda holds the others
// (and stands in for XPBD, which has none).
bool planesPairsInUse(const Studio& studio);

// What the planes say while a cloth's figures are stale: "analysing the cloth as it is now: 42 %",
// or the second cloth's, or both cloths'; empty while none are.
std::string planesAnalysingNote(const Studio& studio);

}  // namespace clothsim
