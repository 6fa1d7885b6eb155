/*
 * Builds the manual page shared by the windowed scene programs from the scene table and the key
 * table. Each scene becomes a name, a synopsis line and an entry whose text aboutScene composes
 * from the scene's window, grid size, pin rule, extra force and time steps. pinsOf and forceOf
 * turn the pin and force kinds into phrases. number prints floats in %g's short form.
 */
#include "programs_page.hpp"

#include <cstdio>
#include <string>

#include "model/scene.hpp"
#include "session/keys.hpp"

namespace clothsim {

namespace {

// A float of the scene table as C prints it with %g: "0.01", "0.016".
std::string number(double value) {
    // %g drops trailing zeros, so 0.0100 prints as 0.01. 32 bytes hold any text %g makes from a
    // double.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string pinsOf(const Scene& scene) {
    const PinRule& pin = scene.parameters.setup.pin;
    switch (pin.kind) {
        case PinRule::Kind::lastCorner:
            // The last corner is particle (rows - 1, columns - 1): an 11 x 11 cloth gives (10,
            // 10).
            return "held at one corner, particle (" + std::to_string(scene.rows - 1) + ", " +
                   std::to_string(scene.columns - 1) + ")";
        case PinRule::Kind::square: {
            // lo and hi bound the square inclusively: lo 3 and hi 7 give a 5 x 5 square.
            const std::string side = std::to_string(pin.hi - pin.lo + 1);
            return "lying on a " + side + " x " + side + " square of pinned particles";
        }
        case PinRule::Kind::firstColumn: return "held along one edge, the pole";
        case PinRule::Kind::none: return "held nowhere";
    }
    // Reached only for a kind outside the enumerators; the phrase is then empty.
    return {};
}

std::string forceOf(const Scene& scene) {
    const ExtraForce& extra = scene.parameters.extraForce;
    // The wind phrases show the constant cut to a whole number, so 3.7 shows as 3. Air drag prints
    // it with number() instead.
    const std::string strength = std::to_string(static_cast<int>(extra.constant));
    switch (extra.kind) {
        case ExtraForce::Kind::none: return "no force but gravity and the springs";
        case ExtraForce::Kind::airDrag:
            return "air drag of " + number(extra.constant) + " times the speed squared";
        case ExtraForce::Kind::windRedrawn:
            return "wind, redrawn for every particle at every step, times a random factor of 0 to " +
                   strength;
        case ExtraForce::Kind::windFixed:
            return "a wind of its own for every particle, times a random factor of 0 to " + strength +
                   " drawn at every step";
    }
    return {};
}

std::string aboutScene(const Scene& scene) {
    return "window title \"" + std::string(scene.title) + "\", " + std::to_string(scene.windowWidth) + " x " +
           std::to_string(scene.windowHeight) + " pixels at (" + std::to_string(scene.windowX) + ", " +
           std::to_string(scene.windowY) + "). A cloth of " + std::to_string(scene.rows) + " x " +
           std::to_string(scene.columns) + " particles " + pinsOf(scene) + "; " + forceOf(scene) +
           ". The key s steps " + number(scene.keyStep) + " s, a corner move " + number(scene.moveStep) +
           " s.";
}

}  // namespace

HelpPage programsHelp() {
    HelpPage page;
    page.title = "clothsim-programs";
    // One name and one synopsis line per scene, in the order of the scene table.
    for (const Scene& scene : programScenes()) {
        page.names.push_back("clothsim-" + std::string(scene.name));
        page.synopsis.push_back("clothsim-" + std::string(scene.name) + " [GLUT options]");
    }
    page.summary = "the cloth scenes, one window each";
    page.description = {
        "Each program opens one window and shows one cloth: a grid of point masses joined by damped springs "
        "along both grid lines and across both diagonals of every cell, pulled down by gravity and advanced "
        "by an explicit (semi-implicit Euler) time step. The cloth never moves by itself: each press of a "
        "stepping key advances it by one step. Every run is the same: the random numbers of the wind come "
        "from the C library's rand, which is never seeded.",
        "cloth_studio(1) shows every scene in one window, with play and the mouse; clothsim(1) runs them "
        "without a window.",
    };

    HelpSection& programs = page.sections.emplace_back(HelpSection{"Programs"});
    for (const Scene& scene : programScenes())
        programs.entry("clothsim-" + std::string(scene.name), "", aboutScene(scene));

    HelpSection& keys = page.sections.emplace_back(HelpSection{"Keys"});
    for (const KeyMeaning& meaning : keyMeanings())
        keys.entry(std::string(1, meaning.key), "", std::string(meaning.action));
    keys.paragraph(
        "Keys are case-sensitive; every other key does nothing. The corner move ignores pins: in the flags, "
        "particle (0, 0) sits on the pole and stays wherever the keys put it. After a corner move the "
        "11 x 11 scenes step ten times the key step, more than the springs' dampers allow: a few presses "
        "blow the cloth up (clothsim --stability tells why).");

    page.sections.emplace_back(HelpSection{"Options"})
        .paragraph(
            "The command line goes to GLUT unchanged (-display, -geometry, ...), but the window's size and "
            "position are always the program's own. Without a display, or with -display naming no running "
            "server, freeglut says it failed to open the display and the program ends with status 1. Close "
            "the window to quit.");
    return page;
}

}  // namespace clothsim
