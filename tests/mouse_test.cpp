// The mouse over a studio session: the hand drags the particle under the cursor in the plane that
// faces the camera, a right drag orbits, the wheel zooms.
#include "studio/mouse.hpp"

#include <gtest/gtest.h>

#include "core_test_helpers.hpp"
#include "picture/camera.hpp"

namespace clothsim {
namespace {

constexpr int width = 900;
constexpr int height = 700;

using Button = StudioMouse::Button;

Vector3 eyeOf(const SceneState& state) { return Vector3(state.eyeX, state.eyeY, state.eyeZ); }

WindowPoint shown(const Studio& studio, GridIndex particle) {
    const View view = View::of(studio.state(), width, height);
    return *view.project(test::at(studio.state().cloth(), particle.i, particle.j).position);
}

// Grabbed a few pixels off, the particle follows the cursor and keeps that offset on screen, and
// its distance along the line of sight.
TEST(StudioMouse, DragsTheNearestParticleInThePlaneFacingTheCamera) {
    Studio studio(*findScene("tablecloth"));
    StudioMouse mouse;
    const GridIndex corner{0, 0};
    const WindowPoint start = shown(studio, corner);
    const Vector3 forward =
        lookAtCentre(studio.state().cloth(), studio.state().scene->lookAtDivisor) - eyeOf(studio.state());
    const float depth =
        (test::at(studio.state().cloth(), 0, 0).position - eyeOf(studio.state())).dot(forward);

    mouse.press(studio, Button::left, {start.x + 5, start.y - 3}, width, height);
    ASSERT_EQ(studio.held(), std::optional(corner));
    mouse.move(studio, {start.x + 65, start.y + 37}, width, height);
    const WindowPoint now = shown(studio, corner);
    EXPECT_NEAR(now.x, start.x + 60, 1e-2);
    EXPECT_NEAR(now.y, start.y + 40, 1e-2);
    const Vector3 moved = test::at(studio.state().cloth(), 0, 0).position;
    EXPECT_NEAR((moved - eyeOf(studio.state())).dot(forward), depth, 1e-3f * depth);

    mouse.release(studio, Button::left);
    EXPECT_FALSE(studio.held());
    mouse.move(studio, {10, 10}, width, height);
    EXPECT_PRED_FORMAT2(test::vectorsEqual, test::at(studio.state().cloth(), 0, 0).position, moved);
}

TEST(StudioMouse, GrabsNothingFarFromTheCloth) {
    Studio studio(*findScene("tablecloth"));
    const std::vector<unsigned char> before = test::snapshot(studio.state().cloth());
    const Vector3 eye = eyeOf(studio.state());
    StudioMouse mouse;
    mouse.press(studio, Button::left, {3, 3}, width, height);
    mouse.move(studio, {300, 300}, width, height);
    EXPECT_FALSE(studio.held());
    EXPECT_TRUE(test::sameBytes(test::snapshot(studio.state().cloth()), before));
    EXPECT_PRED_FORMAT2(test::vectorsEqual, eyeOf(studio.state()), eye);
}

// A right drag turns the eye by 0.01 radians per pixel: to the left as the cursor goes right, up as
// it goes down; step by step, as the cursor moves.
TEST(StudioMouse, OrbitsWithTheRightButton) {
    Studio studio(*findScene("flag"));
    SceneState expected(*findScene("flag"));
    StudioMouse mouse;
    mouse.press(studio, Button::right, {100, 100}, width, height);
    mouse.move(studio, {130, 90}, width, height);
    mouse.move(studio, {120, 140}, width, height);
    mouse.release(studio, Button::right);
    mouse.move(studio, {500, 500}, width, height);
    orbitEye(expected, -30 * 0.01, -10 * 0.01);
    orbitEye(expected, 10 * 0.01, 50 * 0.01);
    EXPECT_PRED_FORMAT2(test::vectorsEqual, eyeOf(studio.state()), eyeOf(expected));
    EXPECT_FALSE(studio.held());
}

TEST(StudioMouse, ZoomsByATenthPerNotch) {
    Studio studio(*findScene("tablecloth"));
    const Vector3 centre = lookAtCentre(studio.state().cloth(), studio.state().scene->lookAtDivisor);
    const float before = (eyeOf(studio.state()) - centre).length();
    StudioMouse::wheel(studio, true);
    EXPECT_NEAR((eyeOf(studio.state()) - centre).length(), before * 0.9f, 1e-4f);
    StudioMouse::wheel(studio, false);
    StudioMouse::wheel(studio, false);
    EXPECT_NEAR((eyeOf(studio.state()) - centre).length(), before / 0.9f, 1e-4f);
}

}  // namespace
}  // namespace clothsim
