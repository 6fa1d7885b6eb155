#include "model/scene.hpp"

#include <array>
#include <cstddef>

namespace clothsim {

namespace {

constexpr SpringConstants normalSprings{17.0f, 1.0f, 20.0f, 1.0f};
constexpr SpringConstants stiffSprings{400.0f, 2.0f, 600.0f, 2.0f};

// 11 x 11 particles one unit apart, a tenth of a mass unit for an interior particle.
constexpr ParticleSetup coarse(PinRule pin) { return {1.0f, 0.05f, pin, WindRule::constant}; }
// 70 x 70 particles spanning 7 units (spacing 7/69), mass factor 5/14, random start wind.
constexpr ParticleSetup fine(PinRule pin) { return {0.10144927f, 0.35714287f, pin, WindRule::random}; }

constexpr PinRule heldCorner{PinRule::Kind::lastCorner, 0, 0};
constexpr PinRule smallTable{PinRule::Kind::square, 2, 8};
constexpr PinRule largeTable{PinRule::Kind::square, 11, 58};
constexpr PinRule pole{PinRule::Kind::firstColumn, 0, 0};

// The obstacles, all off: the ground 1 m below the 11 x 11 cloths (at y = 1), 2 m below the
// 70 x 70 ones (y = -5), under their flaps; the sphere's centre under the middle of each cloth, so
// that a radius is all it takes to drape it. Friction of cloth on wood; a thickness of a fiftieth
// of the spacing (11 x 11) and a tenth of it (70 x 70).
constexpr Obstacles coarseObstacles{false, 0.0f, 0.0f, Vector3(5.0f, -1.0f, 5.0f), 0.5f, 0.02f};
constexpr Obstacles fineObstacles{false, -7.0f, 0.0f, Vector3(3.5f, -7.0f, 3.5f), 0.5f, 0.01f};

constexpr ExtraForce noForce{ExtraForce::Kind::none, 0.0f};
constexpr ExtraForce drag(float coefficient) { return {ExtraForce::Kind::airDrag, coefficient}; }

constexpr Scene small(std::string_view name, std::string_view title, PinRule pin, ExtraForce extra,
                      int divisor) {
    return Scene{Scene::Kind::program,
                 name,
                 title,
                 10,
                 10,
                 11,
                 11,
                 420,
                 1.0f,
                 {coarse(pin), normalSprings, extra, coarseObstacles},
                 Vector3(-5.0f, 6.0f, -5.0f),
                 500,
                 500,
                 100,
                 100,
                 divisor,
                 0.1f,
                 0.01f};
}

constexpr Scene large(std::string_view name, std::string_view title, PinRule pin, ExtraForce extra) {
    return Scene{Scene::Kind::program,
                 name,
                 title,
                 7,
                 7,
                 70,
                 70,
                 19182,
                 -5.0f,
                 {fine(pin), stiffSprings, extra, fineObstacles},
                 Vector3(-5.0f, 2.0f, -5.0f),
                 600,
                 600,
                 50,
                 50,
                 2,
                 0.01f,
                 0.016f};
}

// The lab's own scenes: a square cloth of 2 m, 41 x 41 particles 5 cm apart, of 0.2 kg/m^2 (an
// inner particle of 0.5 g), pinned nowhere and dropped onto the ground, and a sphere, which are on.
// Springs stiff enough that the cloth stretches by about 1 % under its own weight, and lightly
// damped. The ground at y = 0; the cloth keeps 1 cm from it, about a fifth of the spacing, and
// slides on it and on the sphere as cotton does on wood.
constexpr PinRule nothingPinned{PinRule::Kind::none, 0, 0};
constexpr SpringConstants labSprings{100.0f, 0.01f, 100.0f, 0.01f};
constexpr ParticleSetup labCloth(float tilt) {
    return {0.05f, 0.00025f, nothingPinned, WindRule::constant, tilt};
}
constexpr Obstacles labObstacles(float sphereRadius, Vector3 sphereCentre, float thickness) {
    return {true, 0.0f, sphereRadius, sphereCentre, 0.8f, thickness};
}

// How the lab scenes step: symplectic Euler in sub-steps short enough for their springs. The
// cloth's fastest motion at rest, 1670 rad/s, holds it to steps of 1.1 ms; the sub-steps are 0.8 ms.
constexpr std::array<SceneSetting, 2> drapeSettings{{{"method", "symplectic-euler"}, {"substeps", "20"}}};
// Where the cloth folds it lies on itself: its particles keep the thickness from each other.
constexpr std::array<SceneSetting, 3> foldSettings{
    {{"method", "symplectic-euler"}, {"substeps", "20"}, {"selfCollision", "1"}}};

constexpr Scene lab(std::string_view name, std::string_view title, float height, float tilt,
                    const Obstacles& obstacles, Vector3 eye, std::span<const SceneSetting> settings) {
    return Scene{Scene::Kind::lab,
                 name,
                 title,
                 2,
                 2,
                 41,
                 41,
                 6480,
                 height,
                 {labCloth(tilt), labSprings, noForce, obstacles},
                 eye,
                 600,
                 600,
                 50,
                 50,
                 2,
                 0.01f,
                 0.016f,
                 settings};
}

constexpr std::array<Scene, 9> scenes{
    small("falling_cloth", "fallendes Tuch", heldCorner, noForce, 20),
    small("falling_cloth_air", "fallendes Tuch mit Luftwiderstand", heldCorner, drag(0.01f), 20),
    small("tablecloth", "Tischdecke", smallTable, noForce, 2),
    small("tablecloth_air", "Tischdecke mit Luftwiderstand", smallTable, drag(0.01f), 2),
    large("tablecloth_air_hires", "Tischdecke mit Luftwiderstand    **hohe Auflösung**", largeTable,
          drag(0.2f)),
    small("flag", "Fahne", pole, {ExtraForce::Kind::windRedrawn, 3.0f}, 2),
    large("flag_hires", "Fahne    **hohe Auflösung**", pole, {ExtraForce::Kind::windFixed, 4.0f}),
    // Released flat a quarter of a metre above a ball of 0.5 m radius that stands on the ground,
    // its middle over the ball's top.
    lab("sphere_drape", "Tuch über einer Kugel", 1.25f, 0.0f,
        labObstacles(0.5f, Vector3(1.0f, 0.5f, 1.0f), 0.01f), Vector3(-0.6f, 3.1f, -0.6f), drapeSettings),
    // Released at a slant of 60 degrees, its lowest row 0.78 m above the ground: it lands edge
    // first, the rows above push the landed ones back, and its lower part folds under the rest. (From
    // a slant much below 60 degrees the rows turn down about the landed ones instead and the cloth
    // lies flat: its springs resist compression as much as stretching.) Its particles keep 4.5 cm,
    // near the spacing, from each other, so that no edge slips between two of them.
    lab("ground_fold", "schräg fallendes Tuch", 1.65f, 60.0f, labObstacles(0.0f, Vector3(), 0.045f),
        Vector3(-1.0f, 3.8f, -1.0f), foldSettings),
};

constexpr bool programsFirst() {
    bool lab = false;
    for (const Scene& scene : scenes) {
        if (scene.kind == Scene::Kind::program && lab) return false;
        lab = lab || scene.kind == Scene::Kind::lab;
    }
    return true;
}
static_assert(programsFirst(), "the programs' scenes come first, in their programs' order");

constexpr std::size_t programCount() {
    std::size_t count = 0;
    for (const Scene& scene : scenes) count += scene.kind == Scene::Kind::program ? 1 : 0;
    return count;
}

}  // namespace

std::span<const Scene> allScenes() { return scenes; }

std::span<const Scene> programScenes() { return std::span<const Scene>(scenes).first(programCount()); }

const Scene* findScene(std::string_view name) {
    for (const Scene& scene : scenes) {
        if (scene.name == name) return &scene;
    }
    return nullptr;
}

}  // namespace clothsim
