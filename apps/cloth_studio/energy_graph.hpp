#pragma once

#include "gui.hpp"
#include "studio/energy_plot.hpp"

namespace clothsim {

// The graph's panel is as wide as its plot, a pixel per step, so that the panels beside it know
// where it begins before ImGui has laid it out.
constexpr float energyGraphWidth = static_cast<float>(EnergyHistory::capacity) + 2.0f * Gui::margin;

// The graph of kinetic, gravitational, elastic and total energy over the last steps, each minus
// its value at the start, as the session lays it out (EnergyPlot): newest step at the right, one
// pixel per step, the axis linear or a symmetric log, and named; while a second cloth is compared,
// its total too, named on a line of its own.
class EnergyGraph {
public:
    // Draws it as a panel with its top-right corner at `topRight`, with the second cloth's history
    // when there is one, and only the last `steps` steps when a lesson looks at them (see
    // EnergyPlot::layOut); returns the panel's bottom edge, which stays where it is (the second
    // cloth's line and the growth line keep their room while empty).
    float draw(Gui& gui, const EnergyHistory& history, const EnergyHistory* second, ImVec2 topRight,
               std::size_t steps = 0);

private:
    EnergyPlot plot_;  // kept from frame to frame, so that a frame allocates nothing
};

}  // namespace clothsim
