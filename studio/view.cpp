#include "studio/view.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "picture/camera.hpp"

namespace clothsim {

namespace {

using Triple = View::Triple;

Triple triple(Vector3 v) { return {v.x, v.y, v.z}; }
Triple operator-(Triple a, Triple b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Triple operator+(Triple a, Triple b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Triple operator*(Triple a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(Triple a, Triple b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Triple cross(Triple a, Triple b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Triple unit(const Triple& a) { return a * (1.0 / std::sqrt(dot(a, a))); }

constexpr double minDistance = 0.5;
constexpr double maxDistance = 500.0;
constexpr double maxElevation = 89.0 * std::numbers::pi / 180.0;

void storeEye(SceneState& state, Triple eye) {
    state.eyeX = static_cast<float>(eye.x);
    state.eyeY = static_cast<float>(eye.y);
    state.eyeZ = static_cast<float>(eye.z);
}

Triple eyeOf(const SceneState& state) { return {state.eyeX, state.eyeY, state.eyeZ}; }

Triple centreOf(const SceneState& state) {
    return triple(
        state.read([&](const auto& cloth) { return lookAtCentre(cloth, state.scene->lookAtDivisor); }));
}

}  // namespace

View::View(Vector3 eye, Vector3 centre, int width, int height)
    : eye_(triple(eye)),
      forward_(unit(triple(centre) - eye_)),
      focal_(1.0 / std::tan(fieldOfViewDegrees / 2.0 * std::numbers::pi / 180.0)),
      aspect_(static_cast<double>(std::max(width, 1)) / std::max(height, 1)),
      width_(std::max(width, 1)),
      height_(std::max(height, 1)) {
    // gluLookAt's side vector is forward x up. Looking straight up or down it has no direction and
    // OpenGL draws nothing useful; +x then keeps these numbers finite.
    const Triple side = cross(forward_, {0.0, 1.0, 0.0});
    side_ = dot(side, side) > 1e-24 ? unit(side) : Triple{1.0, 0.0, 0.0};
    up_ = cross(side_, forward_);
}

View View::of(const SceneState& state, int width, int height) {
    return View(Vector3(state.eyeX, state.eyeY, state.eyeZ), state.read([&](const auto& cloth) {
        return lookAtCentre(cloth, state.scene->lookAtDivisor);
    }),
                width, height);
}

std::optional<WindowPoint> View::project(Vector3 point) const {
    const Triple d = triple(point) - eye_;
    const double depth = dot(d, forward_);
    if (!(depth > nearPlane)) return std::nullopt;
    const double ndcX = focal_ / aspect_ * dot(d, side_) / depth;
    const double ndcY = focal_ * dot(d, up_) / depth;
    return WindowPoint{(ndcX + 1.0) * width_ / 2.0, (1.0 - ndcY) * height_ / 2.0};
}

std::optional<Vector3> View::onFacingPlane(WindowPoint cursor, Vector3 through) const {
    // The ray from the eye through the cursor, and the plane through `through` with normal forward.
    const double ndcX = 2.0 * cursor.x / width_ - 1.0;
    const double ndcY = 1.0 - 2.0 * cursor.y / height_;
    const Triple ray = forward_ + side_ * (ndcX * aspect_ / focal_) + up_ * (ndcY / focal_);
    // The ray is one unit long along the line of sight, so it reaches the plane at its distance.
    const double distance = dot(triple(through) - eye_, forward_);
    if (!(distance > 0.0)) return std::nullopt;
    const Triple hit = eye_ + ray * distance;
    return Vector3(static_cast<float>(hit.x), static_cast<float>(hit.y), static_cast<float>(hit.z));
}

std::array<float, 16> View::clipMatrix() const {
    // Eye space has x along side, y along up and z against forward, from the eye. The perspective
    // scales x by focal / aspect and y by focal, maps z to (far + near) / (near - far) z +
    // 2 far near / (near - far), and makes w = -z, the depth along the line of sight.
    const double depthScale = (farPlane + nearPlane) / (nearPlane - farPlane);
    const double depthShift = 2.0 * farPlane * nearPlane / (nearPlane - farPlane);
    const Triple rows[4] = {side_ * (focal_ / aspect_), up_ * focal_, forward_ * -depthScale, forward_};
    const double shifts[4] = {0.0, 0.0, depthShift, 0.0};
    std::array<float, 16> m{};
    for (int row = 0; row < 4; ++row) {
        m[0 + row] = static_cast<float>(rows[row].x);
        m[4 + row] = static_cast<float>(rows[row].y);
        m[8 + row] = static_cast<float>(rows[row].z);
        m[12 + row] = static_cast<float>(shifts[row] - dot(rows[row], eye_));
    }
    return m;
}

std::optional<GridIndex> nearestParticle(const SceneState& state, const View& view, WindowPoint cursor,
                                         double radius) {
    std::optional<GridIndex> nearest;
    double best = radius * radius;
    for (int i = 0; i < state.rows(); ++i) {
        for (int j = 0; j < state.columns(); ++j) {
            const std::optional<WindowPoint> at = view.project(state.position(i, j));
            if (!at) continue;
            const double dx = at->x - cursor.x;
            const double dy = at->y - cursor.y;
            const double squared = dx * dx + dy * dy;
            if (squared <= best) {
                best = squared;
                nearest = GridIndex{i, j};
            }
        }
    }
    return nearest;
}

void orbitEye(SceneState& state, double right, double up) {
    const Triple centre = centreOf(state);
    const Triple offset = eyeOf(state) - centre;
    const double distance = std::sqrt(dot(offset, offset));
    if (!(distance > 0.0)) return;
    const double azimuth = std::atan2(offset.z, offset.x) + right;
    const double elevation =
        std::clamp(std::asin(std::clamp(offset.y / distance, -1.0, 1.0)) + up, -maxElevation, maxElevation);
    const double flat = distance * std::cos(elevation);
    storeEye(state, centre + Triple{flat * std::cos(azimuth), distance * std::sin(elevation),
                                    flat * std::sin(azimuth)});
}

void zoomEye(SceneState& state, double factor) {
    const Triple centre = centreOf(state);
    const Triple offset = eyeOf(state) - centre;
    const double distance = std::sqrt(dot(offset, offset));
    if (!(distance > 0.0) || !(factor > 0.0)) return;
    const double wanted = std::clamp(distance * factor, minDistance, maxDistance);
    storeEye(state, centre + offset * (wanted / distance));
}

}  // namespace clothsim
