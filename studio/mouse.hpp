#pragma once

#include <optional>

#include "model/vector3.hpp"
#include "studio/studio.hpp"
#include "studio/view.hpp"

namespace clothsim {

// What the mouse does to a studio session in a view of width x height pixels, for every front end
// alike: a left drag grabs the particle that appears nearest to the cursor, within grabRadius
// pixels, and moves it in the plane through it that faces the camera, the cursor keeping its
// distance from the particle on that plane; a right drag orbits the camera around the scene's
// centre; each notch of the wheel zooms.
class StudioMouse {
public:
    static constexpr double grabRadius = 40.0;     // pixels
    static constexpr double orbitPerPixel = 0.01;  // radians
    static constexpr double zoomPerNotch = 0.9;    // factor of the eye's distance, per notch closer

    enum class Button { left, right };

    void press(Studio& studio, Button button, WindowPoint cursor, int width, int height);
    void release(Studio& studio, Button button);
    void move(Studio& studio, WindowPoint cursor, int width, int height);
    // One notch of the wheel, towards the scene or away from it.
    static void wheel(Studio& studio, bool closer);

private:
    Vector3 grabPlane_;   // where the plane the hand moves in passes
    Vector3 grabOffset_;  // from the point under the cursor to the particle, on that plane
    std::optional<WindowPoint> orbitFrom_;
};

}  // namespace clothsim
