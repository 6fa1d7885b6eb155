#include "studio/blowup.hpp"

#include <algorithm>
#include <limits>

namespace clothsim {

namespace {

// The watch's energy scale uses the programs' gravity whatever the lab sets, so a cloth without
// weight still has a floor that steady motion stays below.
constexpr double standardGravity = Forces{}.gravity;

double energyOf(const ClothStats& stats) { return stats.kinetic + stats.elastic; }

// The cloth's weight in the programs' gravity, times its width: the energy that lifts it by its width.
double floorOf(const Cloth& cloth) {
    double weight = 0.0;
    for (const auto& row : cloth.particles) {
        for (const Particle& p : row) weight += p.mass * standardGravity;
    }
    return weight * cloth.width;
}

double floorOf(const FastCloth& cloth) {
    double weight = 0.0;
    for (const float mass : cloth.mass) weight += mass * standardGravity;
    return weight * cloth.width;
}

}  // namespace

BlowUpWatch::BlowUpWatch(double floor, const ClothStats& now)
    : floor_(floor), noise_(floor * std::numeric_limits<float>::epsilon()) {
    start(now);
}

BlowUpWatch::BlowUpWatch(const Cloth& cloth, const ClothStats& now) : BlowUpWatch(floorOf(cloth), now) {}

BlowUpWatch::BlowUpWatch(const SceneState& state, const ClothStats& now)
    : BlowUpWatch(state.read([](const auto& cloth) { return floorOf(cloth); }), now) {}

void BlowUpWatch::start(const ClothStats& stats) {
    recent_[0] = energyOf(stats);
    next_ = 1 % window;
    count_ = 1;
    reported_ = false;
}

std::optional<BlowUp> BlowUpWatch::afterStep(const ClothStats& stats) {
    const double energy = energyOf(stats);
    std::optional<BlowUp> found;
    if (!reported_) {
        if (stats.nonfinite > 0) {
            found = BlowUp{BlowUp::Kind::notFinite, 0.0, energy};
        } else {
            const double lowest = *std::min_element(recent_.begin(), recent_.begin() + count_);
            if (energy > floor_ && energy > growth * lowest) {
                double from = 0.0;
                for (int k = 0; k < count_ && from == 0.0; ++k) {  // oldest first
                    const double earlier =
                        recent_[static_cast<size_t>((next_ - count_ + k + window) % window)];
                    if (earlier > noise_) from = earlier;
                }
                found = BlowUp{BlowUp::Kind::energyExplodes, from, energy};
            }
        }
        reported_ = found.has_value();
    }
    recent_[static_cast<size_t>(next_)] = energy;
    next_ = (next_ + 1) % window;
    count_ = std::min(count_ + 1, window);
    return found;
}

}  // namespace clothsim
