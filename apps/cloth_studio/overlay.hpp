#pragma once

#include "energy_graph.hpp"
#include "gui.hpp"
#include "lab_panel.hpp"
#include "studio/studio.hpp"

namespace clothsim {

// Where the panels leave the cloth its view: a rectangle of window pixels, (0, 0) the window's
// top-left corner.
struct ViewArea {
    int x = 0;
    int y = 0;
    int width = 1;
    int height = 1;
};

// What the panels did in one frame.
struct PanelsLaidOut {
    bool changed = false;  // the lab changed a value
    ViewArea free;         // the part of the window that the panels leave to the cloth
};

// The studio's panels beside the cloth, each an ImGui window at a fixed place: the scene, its
// numbers and its stability at the top left (a step over its limit in the warning colour), the
// energy graph at the top right and the lab under it, the strain legend under the lab while the
// cells show strain, what the last save did and a hint at the bottom; in the middle, over the
// cloth, the alarm of a blow-up and the help. The cloth gets the rest of the window. With the
// panels hidden ("p") only the alarm and the help come, and the cloth gets the whole window.
PanelsLaidOut layOutPanels(Gui& gui, Studio& studio, LabPanel& lab, EnergyGraph& graph, int width,
                           int height);

}  // namespace clothsim
