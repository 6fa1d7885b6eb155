#pragma once

namespace clothsim {

// The OpenGL state every view of the cloth starts from, set once in a fresh context: clear colour
// (0.8, 0.8, 0.9, 0), depth test, viewport (0, 0, width, height), a 60-degree perspective with
// aspect ratio 1.0 whatever the viewport's shape, near plane 0.1f (the float, widened) and far plane
// 1000, and the model-view matrix left current and set to the identity. The polygon mode is left
// at OpenGL's default, filled on both faces.
void setFixedGlState(int viewportWidth, int viewportHeight);

// Loads the projection of every view, with this aspect ratio (width / height), and leaves the
// model-view matrix current. The programs keep 1.0 whatever their window's shape.
void setPerspective(double aspect);

}  // namespace clothsim
