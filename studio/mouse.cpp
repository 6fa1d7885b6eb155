/*
 * Turns the mouse into studio calls. A left press grabs the nearest particle and records the plane
 * and offset that move uses later. A right press records where an orbit starts. move drags the
 * held particle or, failing that, orbits.
 */
#include "studio/mouse.hpp"

namespace clothsim {

void StudioMouse::press(Studio& studio, Button button, WindowPoint cursor, int width, int height) {
    if (button == Button::right) {
        orbitFrom_ = cursor;
        return;
    }
    const View view = View::of(studio.state(), width, height);
    const std::optional<GridIndex> particle = nearestParticle(studio.state(), view, cursor, grabRadius);
    if (!particle) return;
    grabPlane_ = studio.state().position(particle->i, particle->j);
    const std::optional<Vector3> under = view.onFacingPlane(cursor, grabPlane_);
    // When the cursor's ray misses the plane, the offset is zero and the particle follows the
    // point under the cursor.
    grabOffset_ = under ? grabPlane_ - *under : Vector3();
    studio.grab(*particle);
}

void StudioMouse::release(Studio& studio, Button button) {
    if (button == Button::right) {
        orbitFrom_.reset();
    } else {
        studio.release();
    }
}

void StudioMouse::move(Studio& studio, WindowPoint cursor, int width, int height) {
    if (studio.held()) {
        const View view = View::of(studio.state(), width, height);
        if (const std::optional<Vector3> under = view.onFacingPlane(cursor, grabPlane_))
            studio.moveHand(*under + grabOffset_);
    } else if (orbitFrom_) {
        studio.orbit(-(cursor.x - orbitFrom_->x) * orbitPerPixel, (cursor.y - orbitFrom_->y) * orbitPerPixel);
        // The start moves on, so each call orbits only by the pixels since the last.
        orbitFrom_ = cursor;
    }
}

void StudioMouse::wheel(Studio& studio, bool closer) {
    studio.zoom(closer ? zoomPerNotch : 1.0 / zoomPerNotch);
}

}  // namespace clothsim
