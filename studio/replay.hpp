#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "io/script.hpp"
#include "studio/studio.hpp"

namespace clothsim {

// A clothsim script pressed into a studio session as if it were typed: each key through
// Studio::key (the studio's own keys too), each setting through Studio::set. It runs in slices, so
// that a front end can draw between them, show how far it got and stop it; meanwhile the session
// analyses the cloth's stability not after every press but once, when the replay ends.
class Replay {
public:
    // With a scene, that scene is opened afresh first (as its key opens it), then the script pressed.
    Replay(Studio& studio, Script script, const Scene* scene = nullptr);
    ~Replay();
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;

    // Presses up to `presses` more keys (a setting counts as one). False once the script is done,
    // stopped or stopped by a setting the session refused.
    bool advance(std::int64_t presses);
    // Presses the rest at once.
    void finish();
    // Stops here: what was pressed stays pressed.
    void stop();

    bool running() const { return !ended_; }
    const Studio& studio() const { return studio_; }
    std::int64_t pressed() const { return pressed_; }  // keys and settings taken so far
    std::int64_t total() const { return total_; }      // keys and settings of the whole script
    // Why a setting was refused (the session's notice); empty when none was.
    const std::string& fault() const { return fault_; }

private:
    void end();

    Studio& studio_;
    Script script_;
    std::size_t item_ = 0;            // the script item under way
    std::int64_t pressedInItem_ = 0;  // presses of it already made
    std::int64_t pressed_ = 0;
    std::int64_t total_ = 0;
    bool ended_ = false;
    std::string fault_;
};

}  // namespace clothsim
