#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "draw.hpp"

namespace clothsim {

// Flat 2-D drawing over the scene, in window pixels with (0, 0) at the top-left corner, with
// GLUT's 9 x 15 bitmap font (ISO 8859-1). Everything drawn between begin and end lies on top of
// the cloth; end restores the camera's matrices and the depth test for the next frame.
class Overlay {
public:
    static constexpr int charWidth = 9;
    static constexpr int lineHeight = 17;
    static constexpr int padding = 8;

    Overlay(int width, int height);  // begins
    ~Overlay();                      // ends
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }

    void rectangle(int x, int y, int w, int h, CellColour colour) const;
    // One line of UTF-8 text, its top-left corner at (x, y).
    void text(int x, int y, std::string_view utf8, CellColour colour) const;
    // Lines on a panel that fits them, its top-left corner at (x, y).
    void panel(int x, int y, const std::vector<std::string>& lines, CellColour background,
               CellColour ink) const;

    static int textWidth(std::string_view utf8);
    static int panelWidth(const std::vector<std::string>& lines);
    static int panelHeight(const std::vector<std::string>& lines);

private:
    int width_;
    int height_;
};

}  // namespace clothsim
