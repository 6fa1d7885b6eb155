#include "overlay.hpp"

#include <GL/glut.h>

#include <algorithm>

#include "title.hpp"

namespace clothsim {

Overlay::Overlay(int width, int height) : width_(width), height_(height) {
    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT);
    glDisable(GL_DEPTH_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // y grows downwards, as in window coordinates.
    glOrtho(0.0, width, height, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

Overlay::~Overlay() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

void Overlay::rectangle(int x, int y, int w, int h, CellColour colour) const {
    glColor3f(colour.red, colour.green, colour.blue);
    glRecti(x, y, x + w, y + h);
}

void Overlay::text(int x, int y, std::string_view utf8, CellColour colour) const {
    glColor3f(colour.red, colour.green, colour.blue);
    // The raster position is the baseline's left end; the font reaches 11 pixels above it.
    glRasterPos2i(x, y + 12);
    for (const char c : windowTitle(utf8))
        glutBitmapCharacter(GLUT_BITMAP_9_BY_15, static_cast<unsigned char>(c));
}

void Overlay::panel(int x, int y, const std::vector<std::string>& lines, CellColour background,
                    CellColour ink) const {
    rectangle(x, y, panelWidth(lines), panelHeight(lines), background);
    for (size_t k = 0; k < lines.size(); ++k) {
        text(x + padding, y + padding + static_cast<int>(k) * lineHeight, lines[k], ink);
    }
}

int Overlay::textWidth(std::string_view utf8) {
    return static_cast<int>(windowTitle(utf8).size()) * charWidth;
}

int Overlay::panelWidth(const std::vector<std::string>& lines) {
    int widest = 0;
    for (const std::string& line : lines) widest = std::max(widest, textWidth(line));
    return widest + 2 * padding;
}

int Overlay::panelHeight(const std::vector<std::string>& lines) {
    return static_cast<int>(lines.size()) * lineHeight + 2 * padding;
}

}  // namespace clothsim
