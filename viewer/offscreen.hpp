#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "model/cloth.hpp"
#include "session/scene_state.hpp"

namespace clothsim {

// A picture read back from OpenGL: 8-bit RGB, rows top to bottom, no padding between rows.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 3 bytes

    const std::uint8_t* at(int x, int y) const {
        return pixels.data() +
               (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
                   3;
    }
};

// No OpenGL context could be made, or drawing into it failed.
struct OffscreenError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Draws the cloth as a program's window does, into an image in memory instead. It uses
// Mesa's software renderer through EGL (a software device, no display and no GPU), so the same
// scene gives the same pixels on every run. The context is made once and keeps the window's fixed
// state (setFixedGlState with the image's size as viewport); every render draws one frame from
// vertex arrays (drawClothArrays: the cloth's ground and sphere when the lab turned them on, then
// the cells as filled triangles or their outlines as lines) and reads it back.
class OffscreenRenderer {
public:
    static constexpr int maxSide = 8192;

    OffscreenRenderer(int width, int height);  // throws OffscreenError; sides 1 to maxSide
    ~OffscreenRenderer();
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }

    RgbImage render(const Cloth& cloth, float eyeX, float eyeY, float eyeZ, int lookAtDivisor,
                    bool wireframe);
    // The state as its scene's program shows it: its eye point, its look-at divisor, its drawing mode.
    RgbImage render(const SceneState& state);
    // Makes the renderer's context current, for drawing of one's own into its picture (a
    // benchmark of the drawing, say); throws OffscreenError.
    void makeCurrent();

private:
    struct Context;
    int width_;
    int height_;
    std::unique_ptr<Context> context_;
};

}  // namespace clothsim
