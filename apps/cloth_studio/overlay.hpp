#pragma once

#include "energy_graph.hpp"
#include "gui.hpp"
#include "lab_panel.hpp"
#include "studio/studio.hpp"

namespace clothsim {

// The studio's panels over the cloth, each an ImGui window at a fixed place: the scene, its
// numbers and its stability at the top left (a step over its limit in the warning colour), the
// energy graph at the top right and the lab under it, what the last save did and a hint at the
// bottom, the strain legend above them at the right while the cells show strain, and in the
// middle the alarm of a blow-up and the help. True when the lab changed a value.
bool drawPanels(Gui& gui, Studio& studio, LabPanel& lab, EnergyGraph& graph);

}  // namespace clothsim
