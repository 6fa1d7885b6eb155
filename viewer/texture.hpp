#pragma once

#include <cstdint>
#include <span>

namespace clothsim {

// A picture handed to OpenGL once, for the panels to draw (ImGui takes its name as a texture id):
// `width` × `height` pixels of red, green, blue and alpha, a byte each, row by row from the top.
// Scaled smoothly; the current context's texture until it is destroyed.
class Texture {
public:
    Texture(int width, int height, std::span<const std::uint8_t> rgba);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    unsigned name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    unsigned name_ = 0;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace clothsim
