#pragma once

#include <span>
#include <string_view>

#include "session/scene_state.hpp"

namespace clothsim {

struct KeyResult {
    bool redraw = false;  // false only for keys that are not bound
    float step = 0.0f;    // the time step taken, in seconds; 0 when the key took none
};

// Applies one key press exactly as the programs do: "h" "H" "u" "U" "n" "N" move particle (0, 0)
// by 0.1 along y, x or z (pinned or not) and step with the move time step; "s" steps with the
// scene's key step; "w" and "W" switch to outlines and back; "x" "X" "y" "Y" "z" "Z" move the eye
// by 0.1. Every other key is ignored. Each step is advance() with the stepping's method and
// sub-steps.
KeyResult applyKey(SceneState& state, unsigned char key);

// What a bound key does, in words, for help texts and manual pages.
struct KeyMeaning {
    char key;
    std::string_view action;
};

// The keys applyKey binds, each once, in the order help texts list them.
std::span<const KeyMeaning> keyMeanings();

}  // namespace clothsim
