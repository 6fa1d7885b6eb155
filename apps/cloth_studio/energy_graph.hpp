#pragma once

#include "gui.hpp"
#include "studio/energy_history.hpp"

namespace clothsim {

// The graph's panel is as wide as its plot, a pixel per step, so that the panels beside it know
// where it begins before ImGui has laid it out.
constexpr float energyGraphWidth = static_cast<float>(EnergyHistory::capacity) + 2.0f * Gui::margin;

// The graph of kinetic, gravitational, elastic and total energy over the last steps, each minus
// its value at the start, as a panel with its top-right corner at `topRight`: newest step at the
// right, one pixel per step, the axis linear or a symmetric log as chooseAxis picks it, and named.
// Returns the panel's bottom edge, which does not move.
float drawEnergyGraph(Gui& gui, const EnergyHistory& history, ImVec2 topRight);

}  // namespace clothsim
