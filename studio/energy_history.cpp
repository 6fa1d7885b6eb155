/*
 * Keeps a ring of energy samples, each the cloth's energies minus those given to start(), and
 * picks the vertical axis the graph draws them on. start() must come first: it sets the reference
 * that every later record() subtracts, and its own sample is all zero. chooseAxis reads the ring
 * through operator[], oldest first, and EnergyAxis::map and unmap carry energies to and from the
 * symmetric log it may choose.
 */
#include "studio/energy_history.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <vector>

namespace clothsim {

namespace {

using std::numbers::ln10;

// Pointers to members, so chooseAxis can walk all four energies of a sample in one loop.
constexpr std::array<double EnergySample::*, 4> energies = {&EnergySample::kinetic, &EnergySample::gravity,
                                                            &EnergySample::elastic, &EnergySample::total};

EnergySample difference(const ClothStats& now, const ClothStats& reference) {
    EnergySample sample;
    sample.kinetic = now.kinetic - reference.kinetic;
    sample.gravity = now.gravity - reference.gravity;
    sample.elastic = now.elastic - reference.elastic;
    // Summed from the three differences, so the total is always their sum.
    sample.total = sample.kinetic + sample.gravity + sample.elastic;
    return sample;
}

}  // namespace

void EnergyHistory::start(const ClothStats& now) {
    reference_ = now;
    first_ = 0;
    size_ = 0;
    record(now);
}

void EnergyHistory::record(const ClothStats& now) {
    if (size_ < capacity) {
        ring_[(first_ + size_) % capacity] = difference(now, reference_);
        ++size_;
    } else {
        // Full ring: the new sample overwrites the oldest, and the oldest moves one on, e.g.
        // first_ 299 becomes 0.
        ring_[first_] = difference(now, reference_);
        first_ = (first_ + 1) % capacity;
    }
}

double EnergyHistory::lastGrowth() const {
    // Three samples make two steps, since the first sample is the start's.
    if (size_ < 3) return std::numeric_limits<double>::quiet_NaN();
    // Adding the reference back turns each change into the cloth's own kinetic energy before
    // dividing.
    return ((*this)[size_ - 1].kinetic + reference_.kinetic) /
           ((*this)[size_ - 2].kinetic + reference_.kinetic);
}

// log1p and expm1 keep the digits of small changes that 1 + x and 10^m - 1 would lose.
double symmetricLog(double y, double c) { return std::copysign(std::log1p(std::fabs(y) / c) / ln10, y); }

// Undoes symmetricLog: with c = 1, m = 1 gives 10 - 1 = 9, and symmetricLog(9, 1) = log10(10) = 1.
double symmetricExp(double m, double c) { return std::copysign(c * std::expm1(std::fabs(m) * ln10), m); }

double EnergyAxis::map(double energy) const {
    // Qualified because the member flag symmetricLog hides the free function of that name here.
    return symmetricLog ? clothsim::symmetricLog(energy, threshold) : energy;
}

double EnergyAxis::unmap(double mapped) const {
    return symmetricLog ? symmetricExp(mapped, threshold) : mapped;
}

std::string scaleName(const EnergyAxis& axis) {
    if (!axis.symmetricLog) return "scale: linear";
    char text[64];
    std::snprintf(text, sizeof text, "scale: symmetric log, linear to %.3g", axis.threshold);
    return text;
}

EnergyAxis chooseAxis(const EnergyHistory& history, const EnergyHistory* second) {
    std::vector<double> sizes;
    sizes.reserve(energies.size() * history.size() + (second != nullptr ? second->size() : 0));
    // Both start at zero, so the range always takes in zero.
    double smallest = 0.0;
    double largest = 0.0;
    const auto take = [&](double value) {
        if (!std::isfinite(value)) return;
        smallest = std::min(smallest, value);
        largest = std::max(largest, value);
        if (value != 0.0) sizes.push_back(std::fabs(value));
    };
    for (std::size_t k = 0; k < history.size(); ++k) {
        for (const auto energy : energies) take(history[k].*energy);
    }
    if (second != nullptr) {
        for (std::size_t k = 0; k < second->size(); ++k) take((*second)[k].total);
    }
    EnergyAxis axis;
    if (!sizes.empty()) {
        const auto middle = sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2);
        std::nth_element(sizes.begin(), middle, sizes.end());
        const double median = *middle;
        const double biggest = *std::max_element(sizes.begin(), sizes.end());
        // E.g. sizes 1, 2 and 500: the median is 2 and 500 > 200, so the axis turns log with c =
        // 2.
        axis.symmetricLog = biggest > EnergyAxis::logarithmicSpan * median;
        if (axis.symmetricLog) axis.threshold = median;
    }
    // With no spread (every finite value zero, or none finite) the default range -1 to 1 stays.
    if (largest > smallest) {
        axis.low = axis.map(smallest);
        axis.high = axis.map(largest);
    }
    return axis;
}

}  // namespace clothsim
