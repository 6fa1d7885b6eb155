#include "session/resolution.hpp"

#include <optional>
#include <utility>

#include "model/random.hpp"

namespace clothsim {

namespace {

// Sum of the mass weights of an n x n grid: the four corners 1 + 2 + 2 + 1, the 2 (n - 2) inner
// particles of the first and last row 3 each, the n (n - 2) particles of the other rows 6 each.
double massWeightSum(int n) { return 6.0 * (static_cast<double>(n) * n - n - 1); }

// lo (n - 1) / (n0 - 1) rounded to the nearest whole number, halves up.
int scaled(int lo, int n, int n0) { return (2 * lo * (n - 1) + (n0 - 1)) / (2 * (n0 - 1)); }

}  // namespace

Scene atResolution(const Scene& scene, int n) {
    const int n0 = scene.rows;
    if (n == n0) return scene;
    Scene grid = scene;
    ParticleSetup& setup = grid.parameters.setup;
    grid.rows = n;
    grid.columns = n;
    grid.springCount = springCountFor(n, n);
    const double extent = static_cast<double>(scene.parameters.setup.spacing) * (n0 - 1);
    setup.spacing = static_cast<float>(extent / (n - 1));
    setup.massFactor =
        static_cast<float>(scene.parameters.setup.massFactor * massWeightSum(n0) / massWeightSum(n));
    const double share = static_cast<double>(n0) * n0 / (static_cast<double>(n) * n);
    ExtraForce& extra = grid.parameters.extraForce;
    if (extra.kind == ExtraForce::Kind::airDrag) extra.constant = static_cast<float>(extra.constant * share);
    extra.windShare = static_cast<float>(share);
    if (setup.pin.kind == PinRule::Kind::square) {
        setup.pin.lo = scaled(scene.parameters.setup.pin.lo, n, n0);
        setup.pin.hi = (n - 1) - setup.pin.lo;
    }
    return grid;
}

void changeResolution(SceneState& state, int n) {
    if (n == state.rows()) return;
    const Scene& scene = *state.scene;
    const Forces forces = state.forces();
    const SpringConstants springs = state.springs();
    const Obstacles obstacles = state.obstacles();  // in metres, as the cloth's side: kept as they are
    const Scene own = atResolution(scene, state.rows());
    const std::optional<float> setMass = state.massFactor() == own.parameters.setup.massFactor
                                             ? std::nullopt
                                             : std::optional<float>(state.massFactor());
    const bool ownDrag = forces.dragCoefficient == Forces::of(own.parameters.extraForce).dragCoefficient;
    GlibcRandom* const random = state.random();
    if (random != nullptr) {
        random->seed(1);
    } else {
        restartRandomSequence();
    }
    state.rebuild(atResolution(scene, n), random);
    Forces kept = forces;
    kept.windShare = state.forces().windShare;  // the scene's own at the new grid
    if (ownDrag) kept.dragCoefficient = state.forces().dragCoefficient;
    state.setForces(kept);
    state.setSprings(springs);
    state.setObstacles(obstacles);
    if (setMass) state.setMassFactor(*setMass);
}

}  // namespace clothsim
