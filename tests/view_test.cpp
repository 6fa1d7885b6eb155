// The studio's camera maths: where the window shows a point, which particle the cursor picks, the
// plane the hand moves in, and orbit and zoom around the scene's centre.
#include "studio/view.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

#include "core_test_helpers.hpp"
#include "picture/camera.hpp"

namespace clothsim {
namespace {

using test::at;

double distance(Vector3 a, Vector3 b) { return static_cast<double>((a - b).length()); }

struct ViewCase {
    const char* name;
    Vector3 eye;
    Vector3 centre;
    int width;
    int height;
    friend void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }
};

class ViewProjection : public ::testing::TestWithParam<ViewCase> {};

TEST_P(ViewProjection, PutsTheCentreInTheMiddle) {
    const ViewCase& c = GetParam();
    const auto middle = View(c.eye, c.centre, c.width, c.height).project(c.centre);
    ASSERT_TRUE(middle);
    EXPECT_NEAR(middle->x, c.width / 2.0, 1e-9);
    EXPECT_NEAR(middle->y, c.height / 2.0, 1e-9);
}

// A 60-degree view, the same in every direction: a point 30 degrees off the line of sight lies half
// the window's height from the middle, whichever way it lies off and whatever the window's shape.
TEST_P(ViewProjection, SeesThirtyDegreesAroundTheLineOfSight) {
    const ViewCase& c = GetParam();
    const View view(c.eye, c.centre, c.width, c.height);
    const double d = distance(c.eye, c.centre);
    const Vector3 forward = (c.centre - c.eye) / static_cast<float>(d);
    const float off = static_cast<float>(d * std::tan(std::numbers::pi / 6.0));
    for (const Vector3& axis : {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), Vector3(1, 2, -3)}) {
        Vector3 across = axis - forward * axis.dot(forward);  // square to the line of sight
        if (across.length() < 0.1f) continue;
        across = across / across.length();
        const auto seen = view.project(c.centre + across * off);
        ASSERT_TRUE(seen);
        EXPECT_NEAR(std::hypot(seen->x - c.width / 2.0, seen->y - c.height / 2.0), c.height / 2.0, 1e-3);
    }
}

TEST_P(ViewProjection, HidesWhatLiesBehindTheEye) {
    const ViewCase& c = GetParam();
    const View view(c.eye, c.centre, c.width, c.height);
    EXPECT_FALSE(view.project(c.eye - (c.centre - c.eye)));
    EXPECT_FALSE(view.project(c.eye));
}

// The hand's plane faces the camera: the point under the cursor projects back to the cursor and
// lies as far along the line of sight as the particle it passes through.
TEST_P(ViewProjection, FindsTheCursorOnThePlaneFacingTheCamera) {
    const ViewCase& c = GetParam();
    const View view(c.eye, c.centre, c.width, c.height);
    const Vector3 through = c.centre + Vector3(0.5f, -0.25f, 1.0f);
    const Vector3 forward = (c.centre - c.eye) / static_cast<float>(distance(c.eye, c.centre));
    for (const WindowPoint cursor : {WindowPoint{10, 20}, WindowPoint{c.width / 2.0, c.height - 5.0},
                                     WindowPoint{c.width - 1.0, c.height / 3.0}}) {
        const auto point = view.onFacingPlane(cursor, through);
        ASSERT_TRUE(point);
        EXPECT_NEAR((*point - through).dot(forward), 0.0, 1e-4);
        const auto back = view.project(*point);
        ASSERT_TRUE(back);
        EXPECT_NEAR(back->x, cursor.x, 1e-3);
        EXPECT_NEAR(back->y, cursor.y, 1e-3);
    }
    EXPECT_FALSE(view.onFacingPlane({1, 1}, c.eye - (c.centre - c.eye))) << "a plane behind the eye";
}

// The matrix a graphics card is handed, applied as OpenGL applies it: clip coordinates, divided by
// w, then the viewport. It puts points where project() does and spans the depth range from the
// near plane (-1) to the far plane (+1).
struct Clipped {
    WindowPoint window;
    double depth;  // normalised device z
};

Clipped throughMatrix(const std::array<float, 16>& m, Vector3 p, int width, int height) {
    double clip[4];
    for (int row = 0; row < 4; ++row) {
        clip[row] = m[0 + row] * static_cast<double>(p.x) + m[4 + row] * static_cast<double>(p.y) +
                    m[8 + row] * static_cast<double>(p.z) + m[12 + row];
    }
    return {{(clip[0] / clip[3] + 1.0) * width / 2.0, (1.0 - clip[1] / clip[3]) * height / 2.0},
            clip[2] / clip[3]};
}

TEST_P(ViewProjection, ClipMatrixPutsPointsWhereProjectDoes) {
    const ViewCase& c = GetParam();
    const View view(c.eye, c.centre, c.width, c.height);
    const std::array<float, 16> matrix = view.clipMatrix();
    for (const Vector3& offset :
         {Vector3(0, 0, 0), Vector3(1, 2, -3), Vector3(-4, 0.5f, 2), Vector3(3, -3, 3)}) {
        const Vector3 point = c.centre + offset;
        const auto expected = view.project(point);
        ASSERT_TRUE(expected);
        const Clipped seen = throughMatrix(matrix, point, c.width, c.height);
        EXPECT_NEAR(seen.window.x, expected->x, 1e-3);
        EXPECT_NEAR(seen.window.y, expected->y, 1e-3);
        EXPECT_GT(seen.depth, -1.0);
        EXPECT_LT(seen.depth, 1.0);
    }
}

TEST_P(ViewProjection, ClipMatrixSpansTheDepthFromTheNearToTheFarPlane) {
    const ViewCase& c = GetParam();
    const View view(c.eye, c.centre, c.width, c.height);
    const Vector3 forward = (c.centre - c.eye) / static_cast<float>(distance(c.eye, c.centre));
    const auto at = [&](double depth) {
        return throughMatrix(view.clipMatrix(), c.eye + forward * static_cast<float>(depth), c.width,
                             c.height);
    };
    EXPECT_NEAR(at(nearPlane).depth, -1.0, 1e-4);
    EXPECT_NEAR(at(farPlane).depth, 1.0, 1e-4);
    EXPECT_NEAR(at(farPlane).window.x, c.width / 2.0, 1e-3) << "the line of sight runs through the middle";
    EXPECT_NEAR(at(farPlane).window.y, c.height / 2.0, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewProjection,
                         ::testing::Values(ViewCase{"TableclothWindow", {-5, 6, -5}, {5, 1, 5}, 500, 500},
                                           ViewCase{"WideStudio", {-5, 6, -5}, {5, 1, 5}, 900, 700},
                                           ViewCase{"TallWindow", {-5, 2, -5}, {3, -5, 3}, 300, 800}),
                         [](const auto& info) { return std::string(info.param.name); });

// Looking from (0, 0, 5) at the origin, +x lies to the right and +y up: one unit off at distance 5
// is 1 / tan(30 degrees) / 5 of the half height away, and sideways divided by the aspect too.
TEST(ViewProjection, PutsRightRightAndUpUp) {
    const View view(Vector3(0, 0, 5), Vector3(0, 0, 0), 200, 100);
    const double scale = 1.0 / std::tan(std::numbers::pi / 6.0) / 5.0;
    const auto right = view.project(Vector3(1, 0, 0));
    const auto up = view.project(Vector3(0, 1, 0));
    ASSERT_TRUE(right && up);
    EXPECT_NEAR(right->x, 100.0 + scale / 2.0 * 100.0, 1e-4);
    EXPECT_NEAR(right->y, 50.0, 1e-4);
    EXPECT_NEAR(up->x, 100.0, 1e-4);
    EXPECT_NEAR(up->y, 50.0 - scale * 50.0, 1e-4);
}

TEST(NearestParticle, IsTheOneNearestToTheCursorWithinTheRadius) {
    const Scene& scene = *findScene("tablecloth");
    const SceneState state(scene);
    const Cloth& cloth = state.cloth();
    const View view(scene.eyeStart, lookAtCentre(cloth, scene.lookAtDivisor), 900, 700);
    for (const GridIndex particle : {GridIndex{0, 0}, GridIndex{4, 7}, GridIndex{10, 10}}) {
        const WindowPoint at = *view.project(test::at(cloth, particle.i, particle.j).position);
        EXPECT_EQ(nearestParticle(state, view, {at.x + 3.0, at.y - 2.0}, 40.0), std::optional(particle));
    }
    EXPECT_FALSE(nearestParticle(state, view, {2.0, 2.0}, 40.0))
        << "the top-left corner is far from the cloth";
}

TEST(Orbit, TurnsTheEyeAroundTheCentreAtTheSameDistance) {
    SceneState state(*findScene("tablecloth"));
    const Vector3 centre = lookAtCentre(state.cloth(), state.scene->lookAtDivisor);
    const auto eye = [&state] { return Vector3(state.eyeX, state.eyeY, state.eyeZ); };
    const double before = distance(eye(), centre);

    orbitEye(state, std::numbers::pi, 0.0);  // half a turn: to the other side, as high as before
    EXPECT_NEAR(state.eyeX, 15.0f, 1e-4);
    EXPECT_NEAR(state.eyeY, 6.0f, 1e-4);
    EXPECT_NEAR(state.eyeZ, 15.0f, 1e-4);

    orbitEye(state, 0.3, 10.0);  // far over the top: stops short of straight above
    EXPECT_NEAR(distance(eye(), centre), before, 1e-4);
    const double elevation = std::asin((state.eyeY - centre.y) / before);
    EXPECT_NEAR(elevation, 89.0 * std::numbers::pi / 180.0, 1e-4);
    EXPECT_TRUE(View::of(state, 100, 100).project(centre)) << "the centre stays in view";
}

TEST(Zoom, ScalesTheDistanceWithinItsLimits) {
    SceneState state(*findScene("tablecloth"));
    const Vector3 centre = lookAtCentre(state.cloth(), state.scene->lookAtDivisor);
    const auto eye = [&state] { return Vector3(state.eyeX, state.eyeY, state.eyeZ); };
    const double before = distance(eye(), centre);
    const Vector3 direction = (eye() - centre) / static_cast<float>(before);

    zoomEye(state, 0.5);
    EXPECT_NEAR(distance(eye(), centre), before / 2.0, 1e-4);
    EXPECT_NEAR(((eye() - centre) / static_cast<float>(before / 2.0)).dot(direction), 1.0, 1e-5);
    zoomEye(state, 1e-6);
    EXPECT_NEAR(distance(eye(), centre), 0.5, 1e-5);
    zoomEye(state, 1e9);
    EXPECT_NEAR(distance(eye(), centre), 500.0, 1e-3);
}

}  // namespace
}  // namespace clothsim
