/*
 * Builds the planes' pictures, which plane holds the method, the analysing note and the contact
 * note from the studio. While the first cloth's figures are stale, its pictures keep only their
 * regions. The second cloth is drawn alongside only while its own figures are current.
 */
#include "studio/planes_view.hpp"

namespace clothsim {

namespace {

// The plane without the points of figures that are another cloth's: its regions alone.
PlanePicture pictureOf(const StabilityPlane& plane, bool stale, const PlaneFrame& frame, int labelEvery,
                       const StabilityPlane* second) {
    // Stale figures are drawn from a copy with its points emptied, so the studio's own planes keep
    // theirs.
    if (!stale) return planePicture(plane, frame, labelEvery, second);
    StabilityPlane regions = plane;
    regions.points.clear();
    regions.exact = true;  // no point, so none that is an estimate
    return planePicture(regions, frame, labelEvery, second);
}

}  // namespace

std::string planesAnalysingNote(const Studio& studio) {
    const bool first = studio.stabilityStale();
    const bool second = studio.stabilityStale(1);
    if (!first && !second) return "";
    // For example, with only the second cloth stale the note names "the second cloth as it is
    // now".
    const char* cloths = !second ? "the cloth as it is now"
                         : first ? "both cloths as they are now"
                                 : "the second cloth as it is now";
    return analysingNote(studio, cloths);
}

bool planesPairsInUse(const Studio& studio) { return studio.planes().pairs.methodInUse; }

PlanesView planesView(const Studio& studio, const PlanesLayout& layout, int labelEvery) {
    const StabilityPlanes& planes = studio.planes();
    // planesOf(1) is null while the studio is not comparing, so nothing is drawn alongside.
    const StabilityPlanes* second = studio.stabilityStale(1) ? nullptr : studio.planesOf(1);
    const bool stale = studio.stabilityStale();
    return {
        pictureOf(planes.eigenvalues, stale, layout.eigenvalues, labelEvery,
                  second != nullptr ? &second->eigenvalues : nullptr),
        pictureOf(planes.pairs, stale, layout.pairs, labelEvery,
                  second != nullptr ? &second->pairs : nullptr),
        planesPairsInUse(studio),
        planesAnalysingNote(studio),
        planes.contact ? std::string(contactLeftOut) : "",
    };
}

}  // namespace clothsim
