// Prints what the GUI tests expect of one windowed program, taken from its scene record, as one
// JSON object: the title as the hex of its UTF-8 bytes, the window's size and position, the eye
// start, the look-at centre, the grid and every particle's start position, row by row.
#include <cstdio>
#include <string_view>

#include "model/scene.hpp"
#include "picture/camera.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gui_scene_info SCENE\n");
        return 2;
    }
    const clothsim::Scene* scene = clothsim::findScene(argv[1]);
    if (scene == nullptr) {
        std::fprintf(stderr, "gui_scene_info: no scene named %s\n", argv[1]);
        return 2;
    }
    const clothsim::Cloth cloth = scene->makeCloth();
    const clothsim::Vector3 centre = clothsim::lookAtCentre(cloth, scene->lookAtDivisor);
    std::printf("{\"name\": \"%.*s\", \"title_utf8_hex\": \"", static_cast<int>(scene->name.size()),
                scene->name.data());
    for (const char c : scene->title) std::printf("%02x", static_cast<unsigned char>(c));
    std::printf("\", \"window\": [%d, %d, %d, %d]", scene->windowWidth, scene->windowHeight, scene->windowX,
                scene->windowY);
    std::printf(", \"eye\": [%.9g, %.9g, %.9g]", static_cast<double>(scene->eyeStart.x),
                static_cast<double>(scene->eyeStart.y), static_cast<double>(scene->eyeStart.z));
    std::printf(", \"centre\": [%.9g, %.9g, %.9g]", static_cast<double>(centre.x),
                static_cast<double>(centre.y), static_cast<double>(centre.z));
    std::printf(", \"rows\": %d, \"columns\": %d, \"positions\": [", cloth.rows, cloth.columns);
    for (int i = 0; i < cloth.rows; ++i) {
        for (int j = 0; j < cloth.columns; ++j) {
            const clothsim::Vector3& p = cloth.particles[i][j].position;
            std::printf("%s[%.9g, %.9g, %.9g]", (i == 0 && j == 0) ? "" : ", ", static_cast<double>(p.x),
                        static_cast<double>(p.y), static_cast<double>(p.z));
        }
    }
    std::printf("]}\n");
    return 0;
}
