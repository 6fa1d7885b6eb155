#pragma once

#include <span>
#include <string_view>

#include "model/cloth.hpp"

namespace clothsim {

// One of the lab's settings as a script writes it, [NAME=VALUE] (session/parameters.hpp).
struct SceneSetting {
    std::string_view name;
    std::string_view value;
};

// Every number in which one program differs from another, in one place. Programs, the driver,
// tests and benchmarks all read the scenes from here.
struct Scene {
    // The seven scenes are the seven programs'; the lab may have scenes of its own, which no
    // program shows and which the programs' rules (their bytes, their windows) do not bind.
    enum class Kind { program, lab };

    Kind kind;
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
    // The lab's settings the scene starts with, its own values of them: how its steps go (method,
    // substeps, ...) where the programs' one step of symplectic Euler would not hold its cloth.
    // None for the programs' scenes. The session applies them whenever the scene starts
    // (SceneState); none of them may start the scene over (resolution).
    std::span<const SceneSetting> settings{};

    // The scene's cloth at rest; its random numbers from `random`, or from the process's sequence.
    Cloth makeCloth(GlibcRandom* random = nullptr) const {
        return Cloth(width, depth, rows, columns, springCount, height, parameters, random);
    }
};

// Every scene: the seven programs' first, in the order of their program numbers 1 to 7, then the
// lab's own.
std::span<const Scene> allScenes();
// The seven programs' scenes alone, in the same order.
std::span<const Scene> programScenes();
// The scene of that name, or nullptr.
const Scene* findScene(std::string_view name);

}  // namespace clothsim
