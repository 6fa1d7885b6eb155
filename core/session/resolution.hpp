#pragma once

#include "model/scene.hpp"
#include "session/scene_state.hpp"

namespace clothsim {

// The scene's record with its cloth at n x n particles (n >= 2). At the scene's own grid (n0 x n0)
// it is the record itself. At any other the cloth keeps its extent, its pinned square the share of
// the cloth it covers, and the cloth its total mass:
//
//   spacing    = spacing0 (n0 - 1) / (n - 1)               in double, rounded once to float
//   lo, hi     = round(lo0 (n - 1) / (n0 - 1)), (n - 1) - lo   the square stays centred
//   massFactor = massFactor0 W(n0) / W(n)                   in double, rounded once to float
//   dragCoefficient = dragCoefficient0 n0^2 / n^2           in double, rounded once to float
//   windShare  = n0^2 / n^2                                 in double, rounded once to float
//
// with W(n) = 6 (n^2 - n - 1) the sum of the mass weights of an n x n grid (corners 1 or 2, the
// inner particles of the first and last row 3, all others 6). The air drag and the wind act on
// each particle, so a cloth of n^2 particles that moves as one body would feel n^2 / n0^2 times
// the scene's: each particle takes that share less, and the cloth feels the same. The wind's
// random draw keeps its bounds (windStrength), so the sequence of draws is the same. A square
// lattice's tension per unit width is k times its strain whatever the spacing, so the spring
// constants stay; so do the height, the camera, the window and the steps. A pole (the first
// column) and a held corner (the last particle) follow the grid by themselves.
Scene atResolution(const Scene& scene, int n);

// Starts the scene over at n x n particles: the cloth rebuilt at rest at that grid with its random
// sequence (the process's, or the cloth's own) rewound, as when a program starts, so that what happens from
// here is the same whatever came before. What the lab changed stays in effect: the stepping, the spring
// constants, gravity and wind strength, and a mass factor or drag coefficient that is not the scene's own
// (each is kept as it is, the value of every particle at the new grid; the scene's own value follows the
// grid). The eye and the drawing mode stay. Nothing happens when the cloth already has n x n
// particles.
void changeResolution(SceneState& state, int n);

}  // namespace clothsim
