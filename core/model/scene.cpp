#include "model/scene.hpp"

#include <array>
#include <cstddef>

namespace clothsim {

namespace {

constexpr SpringConstants normalSprings{
    .axisStiffness = 17.0f, .axisDamping = 1.0f, .diagonalStiffness = 20.0f, .diagonalDamping = 1.0f};
constexpr SpringConstants stiffSprings{
    .axisStiffness = 400.0f, .axisDamping = 2.0f, .diagonalStiffness = 600.0f, .diagonalDamping = 2.0f};

// 11 x 11 particles one unit apart, a tenth of a mass unit for an interior particle.
constexpr ParticleSetup coarse(PinRule pin) {
    return {.spacing = 1.0f, .massFactor = 0.05f, .pin = pin, .wind = WindRule::constant};
}
// 70 x 70 particles spanning 7 units (spacing 7/69), mass factor 5/14, random start wind.
constexpr ParticleSetup fine(PinRule pin) {
    return {.spacing = 0.10144927f, .massFactor = 0.35714287f, .pin = pin, .wind = WindRule::random};
}

constexpr PinRule heldCorner{.kind = PinRule::Kind::lastCorner};
constexpr PinRule smallTable{.kind = PinRule::Kind::square, .lo = 2, .hi = 8};
constexpr PinRule largeTable{.kind = PinRule::Kind::square, .lo = 11, .hi = 58};
constexpr PinRule pole{.kind = PinRule::Kind::firstColumn};

// The obstacles, all off: the ground 1 m below the 11 x 11 cloths (at y = 1), 2 m below the
// 70 x 70 ones (y = -5), under their flaps; the sphere's centre under the middle of each cloth, so
// that a radius is all it takes to drape it. Friction of cloth on wood; a thickness of a fiftieth
// of the spacing (11 x 11) and a tenth of it (70 x 70).
constexpr Obstacles coarseObstacles{.ground = false,
                                    .groundHeight = 0.0f,
                                    .sphereRadius = 0.0f,
                                    .sphereCentre = Vector3(5.0f, -1.0f, 5.0f),
                                    .friction = 0.5f,
                                    .thickness = 0.02f};
constexpr Obstacles fineObstacles{.ground = false,
                                  .groundHeight = -7.0f,
                                  .sphereRadius = 0.0f,
                                  .sphereCentre = Vector3(3.5f, -7.0f, 3.5f),
                                  .friction = 0.5f,
                                  .thickness = 0.01f};

constexpr ExtraForce noForce{.kind = ExtraForce::Kind::none};
constexpr ExtraForce drag(float coefficient) {
    return {.kind = ExtraForce::Kind::airDrag, .constant = coefficient};
}

constexpr Scene small(std::string_view name, std::string_view title, PinRule pin, ExtraForce extra,
                      int divisor) {
    return Scene{.kind = Scene::Kind::program,
                 .name = name,
                 .title = title,
                 .width = 10,
                 .depth = 10,
                 .rows = 11,
                 .columns = 11,
                 .springCount = 420,
                 .height = 1.0f,
                 .parameters = {.setup = coarse(pin),
                                .springs = normalSprings,
                                .extraForce = extra,
                                .obstacles = coarseObstacles},
                 .eyeStart = Vector3(-5.0f, 6.0f, -5.0f),
                 .windowWidth = 500,
                 .windowHeight = 500,
                 .windowX = 100,
                 .windowY = 100,
                 .lookAtDivisor = divisor,
                 .moveStep = 0.1f,
                 .keyStep = 0.01f};
}

constexpr Scene large(std::string_view name, std::string_view title, PinRule pin, ExtraForce extra) {
    return Scene{.kind = Scene::Kind::program,
                 .name = name,
                 .title = title,
                 .width = 7,
                 .depth = 7,
                 .rows = 70,
                 .columns = 70,
                 .springCount = 19182,
                 .height = -5.0f,
                 .parameters = {.setup = fine(pin),
                                .springs = stiffSprings,
                                .extraForce = extra,
                                .obstacles = fineObstacles},
                 .eyeStart = Vector3(-5.0f, 2.0f, -5.0f),
                 .windowWidth = 600,
                 .windowHeight = 600,
                 .windowX = 50,
                 .windowY = 50,
                 .lookAtDivisor = 2,
                 .moveStep = 0.01f,
                 .keyStep = 0.016f};
}

// The lab's own scenes: a square cloth of 2 m, 41 x 41 particles 5 cm apart, of 0.2 kg/m^2 (an
// inner particle of 0.5 g), pinned nowhere and dropped onto the ground, and a sphere, which are on.
// Springs stiff enough that the cloth stretches by about 1 % under its own weight, and lightly
// damped. The ground at y = 0; the cloth keeps 1 cm from it, about a fifth of the spacing, and
// slides on it and on the sphere as cotton does on wood.
constexpr PinRule nothingPinned{.kind = PinRule::Kind::none};
constexpr SpringConstants labSprings{
    .axisStiffness = 100.0f, .axisDamping = 0.01f, .diagonalStiffness = 100.0f, .diagonalDamping = 0.01f};
constexpr ParticleSetup labCloth(float tilt) {
    return {.spacing = 0.05f,
            .massFactor = 0.00025f,
            .pin = nothingPinned,
            .wind = WindRule::constant,
            .tilt = tilt};
}
constexpr Obstacles labObstacles(float sphereRadius, Vector3 sphereCentre, float thickness) {
    return {.ground = true,
            .groundHeight = 0.0f,
            .sphereRadius = sphereRadius,
            .sphereCentre = sphereCentre,
            .friction = 0.8f,
            .thickness = thickness};
}

// How the lab scenes step: symplectic Euler in sub-steps short enough for their springs. The
// cloth's fastest motion at rest, 1670 rad/s, holds it to steps of 1.1 ms; the sub-steps are 0.8 ms.
constexpr std::array<SceneSetting, 2> drapeSettings{{{"method", "symplectic-euler"}, {"substeps", "20"}}};
// Where the cloth folds it lies on itself: its particles keep the thickness from each other.
constexpr std::array<SceneSetting, 3> foldSettings{
    {{"method", "symplectic-euler"}, {"substeps", "20"}, {"selfCollision", "1"}}};

constexpr Scene lab(std::string_view name, std::string_view title, float height, float tilt,
                    const Obstacles& obstacles, Vector3 eye, std::span<const SceneSetting> settings) {
    return Scene{.kind = Scene::Kind::lab,
                 .name = name,
                 .title = title,
                 .width = 2,
                 .depth = 2,
                 .rows = 41,
                 .columns = 41,
                 .springCount = 6480,
                 .height = height,
                 .parameters = {.setup = labCloth(tilt),
                                .springs = labSprings,
                                .extraForce = noForce,
                                .obstacles = obstacles},
                 .eyeStart = eye,
                 .windowWidth = 600,
                 .windowHeight = 600,
                 .windowX = 50,
                 .windowY = 50,
                 .lookAtDivisor = 2,
                 .moveStep = 0.01f,
                 .keyStep = 0.016f,
                 .settings = settings};
}

constexpr std::array<Scene, 9> scenes{
    small("falling_cloth", "fallendes Tuch", heldCorner, noForce, 20),
    small("falling_cloth_air", "fallendes Tuch mit Luftwiderstand", heldCorner, drag(0.01f), 20),
    small("tablecloth", "Tischdecke", smallTable, noForce, 2),
    small("tablecloth_air", "Tischdecke mit Luftwiderstand", smallTable, drag(0.01f), 2),
    large("tablecloth_air_hires", "Tischdecke mit Luftwiderstand    **hohe Auflösung**", largeTable,
          drag(0.2f)),
    small("flag", "Fahne", pole, {.kind = ExtraForce::Kind::windRedrawn, .constant = 3.0f}, 2),
    large("flag_hires", "Fahne    **hohe Auflösung**", pole,
          {.kind = ExtraForce::Kind::windFixed, .constant = 4.0f}),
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
