#pragma once

#include "gui.hpp"
#include "picture/plane_picture.hpp"
#include "studio/studio.hpp"

namespace clothsim {

// The plane of stability that holds the method in use, as every front end shows it
// (studio/planes_view.hpp), or both side by side: in each, the region of the method in use filled and the
// other methods' outlined, a line at every decade, the cloth's motions as points, those the step lets grow in
// the warning colour, the axes' labels and over it the method shaded, with "(estimate)" where the points are
// estimates; under them, while the figures on show are of another cloth (and no point is drawn), how far the
// analysis of the cloth on screen has come, and while contact is on, that the linearisation leaves
// it out. A click on the plot shows both planes, and another the one in use alone.
class PlanePanel {
public:
    // The panel's width and height, the same whatever the planes show, twice as wide with both.
    float width() const;
    float height() const;
    // Draws it as a panel with its top-right corner at `topRight`; returns the panel's bottom edge.
    float draw(Gui& gui, const Studio& studio, ImVec2 topRight);

private:
    float halfWidth() const;
    PlaneMargins margins() const;
    float plotsHeight() const;

    bool both_ = false;
};

}  // namespace clothsim
