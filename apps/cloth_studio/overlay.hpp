#pragma once

#include "gui.hpp"
#include "studio.hpp"

namespace clothsim {

// The studio's panels over the cloth, each an ImGui window at a fixed place: the scene and its
// numbers at the top left, the energy graph at the top right, what the last save did and a hint at
// the bottom, the strain legend above them at the right while the cells show strain, and in the
// middle the alarm of a blow-up and the help.
void drawPanels(Gui& gui, const Studio& studio, double framesPerSecond);

}  // namespace clothsim
