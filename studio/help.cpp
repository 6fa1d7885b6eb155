#include "studio/help.hpp"

#include "model/scene.hpp"

namespace clothsim {

std::vector<std::string> helpLines(std::string_view escape) {
    std::vector<std::string> lines = {
        "The keys of the seven programs",
        "  s            one time step",
        "  h / H        move corner (0, 0) up / down by 0.1, then step",
        "  u / U        move it along +x / -x, then step",
        "  n / N        move it along +z / -z, then step",
        "  x X y Y z Z  move the eye by 0.1 along x, y, z",
        "  w / W        outlines / filled cells",
        "The studio",
        "  space        play / pause (one step of \"s\" per frame)",
        "  r            reset the scene",
    };
    const auto scenes = allScenes();
    for (size_t k = 0; k < scenes.size(); ++k) {
        lines.push_back("  " + std::to_string(k + 1) + "            " + std::string(scenes[k].name));
    }
    lines.insert(lines.end(), {
                                  "  c            colours: grid / strain",
                                  "  p            hide / show the panels",
                                  "  l            lessons: show / hide their panel",
                                  "  k            save the presses as a clothsim script",
                                  "  ?            this help",
                                  "  Escape       " + std::string(escape),
                                  "The mouse",
                                  "  left drag    grab the nearest particle and move it",
                                  "  right drag   orbit the camera",
                                  "  wheel        zoom",
                                  "The lab",
                                  "  slider       change a number, by decades where it spans them",
                                  "  text field   type a number; Enter sets it",
                                  "  scene        back to the scene's own value",
                              });
    return lines;
}

}  // namespace clothsim
