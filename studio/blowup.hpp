#pragma once

#include <array>
#include <optional>

#include "analysis/stats.hpp"
#include "model/cloth.hpp"
#include "session/scene_state.hpp"

namespace clothsim {

// Why the watch thinks the explicit step has lost control of the cloth.
struct BlowUp {
    enum class Kind {
        notFinite,       // a coordinate is no longer a finite number
        energyExplodes,  // kinetic plus elastic energy grew a hundredfold within a few steps
    };
    Kind kind = Kind::notFinite;
    // The first energy of the steps looked back on that stands above rounding (energyExplodes);
    // 0 when every one of them was rounding noise, a cloth at rest.
    double from = 0.0;
    double to = 0.0;  // energy now
};

// Watches the energy of a cloth from step to step for the signs of a step that is too long for
// its springs: a coordinate that is no longer finite, or kinetic plus elastic energy that grows a
// hundredfold within the last few steps and ends above the energy it would take to lift the whole
// cloth by its own width (below that, a hundredfold is only a cloth starting to move).
class BlowUpWatch {
public:
    static constexpr int window = 5;  // steps looked back
    static constexpr double growth = 100.0;

    // Starts watching `cloth` from its present measurements `now`.
    BlowUpWatch(const Cloth& cloth, const ClothStats& now);
    // The scene's cloth, in its newest form (SceneState::read).
    BlowUpWatch(const SceneState& state, const ClothStats& now);

    // After each step, with the cloth's measurements; a blow-up is reported once, then the watch
    // stays quiet until start().
    std::optional<BlowUp> afterStep(const ClothStats& stats);
    // Forgets the history, so that growth is measured from this energy on: at the start of a
    // scene, and whenever something other than a step (a hand) moved the cloth.
    void start(const ClothStats& stats);

private:
    BlowUpWatch(double floor, const ClothStats& now);

    double floor_;
    double noise_;  // rounding's share of the floor: energies below it are a cloth at rest
    std::array<double, window> recent_{};  // energies of the last steps, oldest overwritten first
    int next_ = 0;
    int count_ = 0;
    bool reported_ = false;
};

}  // namespace clothsim
