#pragma once

#include <span>
#include <string_view>

#include "model/cloth.hpp"

namespace clothsim {

// Every number in which one program differs from another, in one place. Programs, the driver,
// tests and benchmarks all read the scenes from here.
struct Scene {
    std::string_view name;   // the program's name, e.g. "tablecloth"
    std::string_view title;  // window title, UTF-8
    // The six grid arguments of the cloth.
    int width;
    int depth;
    int rows;
    int columns;
    int springCount;
    float height;
    ClothParameters parameters;
    // Camera and window.
    Vector3 eyeStart;
    int windowWidth;
    int windowHeight;
    int windowX;
    int windowY;
    int lookAtDivisor;  // see lookAtCentre
    // Time steps in seconds.
    float moveStep;  // after a corner move
    float keyStep;   // of the key "s"

    Cloth makeCloth() const { return Cloth(width, depth, rows, columns, springCount, height, parameters); }
};

// The seven scenes, in the order of their program numbers 1 to 7.
std::span<const Scene> allScenes();
// The scene of that name, or nullptr.
const Scene* findScene(std::string_view name);

}  // namespace clothsim
