#pragma once

#include "energy_graph.hpp"
#include "gui.hpp"
#include "lab_panel.hpp"
#include "lesson_panel.hpp"
#include "plane_panel.hpp"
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
    bool changed = false;  // the lab changed a value or its height, or the lessons the session or their place
    ViewArea free;         // the part of the window that the panels leave to the cloth
};

// The studio's panels.
struct Panels {
    LabPanel lab;
    EnergyGraph graph;
    PlanePanel planes;
    LessonPanel lessons;
};

// The studio's panels beside the cloth, each an ImGui window at a fixed place: the scene, its
// numbers and its stability at the top left (a step over its limit in the warning colour), the
// energy graph at the top right, while shown ("P") the planes of stability under it, and the lab
// under them down to the strain legend (while the cells show strain) or the hint, its rows
// scrolling where they need more room, what the last save did
// and a hint at the bottom; while shown ("l"), the lessons under the status, down to the hint, a
// frame around what the step on show points at; in the middle, over the cloth, the alarm of a
// blow-up and the help. The cloth gets the rest of the window: right of the lessons, left of the
// graph, the planes and the lab, between the status and the hint
// (a square across its middle where that is taller than wide). With the panels hidden ("p") only
// the alarm and the help come, and the cloth gets the whole window.
PanelsLaidOut layOutPanels(Gui& gui, Studio& studio, Panels& panels, int width, int height);

}  // namespace clothsim
