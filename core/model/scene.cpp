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

constexpr std::array<Scene, 7> scenes{
    small("falling_cloth", "fallendes Tuch", heldCorner, noForce, 20),
    small("falling_cloth_air", "fallendes Tuch mit Luftwiderstand", heldCorner, drag(0.01f), 20),
    small("tablecloth", "Tischdecke", smallTable, noForce, 2),
    small("tablecloth_air", "Tischdecke mit Luftwiderstand", smallTable, drag(0.01f), 2),
    large("tablecloth_air_hires", "Tischdecke mit Luftwiderstand    **hohe Auflösung**", largeTable,
          drag(0.2f)),
    small("flag", "Fahne", pole, {ExtraForce::Kind::windRedrawn, 3.0f}, 2),
    large("flag_hires", "Fahne    **hohe Auflösung**", pole, {ExtraForce::Kind::windFixed, 4.0f}),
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
