#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "analysis/stats.hpp"

namespace clothsim {

// The cloth's energies after one step, each minus its value at the scene's start: gravitational
// energy falls below zero as the cloth sinks, kinetic and elastic energy grow from zero as it
// moves and stretches; the total is their sum.
struct EnergySample {
    double kinetic = 0.0;
    double gravity = 0.0;
    double elastic = 0.0;
    double total = 0.0;
};

// The energies of the last `capacity` steps, oldest first, for the studio's graph. A fixed ring:
// recording a step never allocates.
class EnergyHistory {
public:
    static constexpr std::size_t capacity = 300;

    // Forgets every step; `now` becomes the reference and the first sample (all zero).
    void start(const ClothStats& now);
    // Appends `now` minus the reference, dropping the oldest sample once the ring is full.
    void record(const ClothStats& now);

    std::size_t size() const { return size_; }
    const EnergySample& operator[](std::size_t k) const { return ring_[(first_ + k) % capacity]; }
    // What the samples are measured from: the cloth's numbers at the start.
    const ClothStats& reference() const { return reference_; }
    // The kinetic energy after the last step over that after the step before (each the cloth's
    // own, not the change since the start): how much the last step grew the motion. NaN before two
    // steps.
    double lastGrowth() const;

private:
    ClothStats reference_;
    std::array<EnergySample, capacity> ring_{};
    std::size_t first_ = 0;  // where the oldest sample sits
    std::size_t size_ = 0;
};

// sign(y) log10(1 + |y| / c): odd and increasing, y / (c ln 10) near zero and log10(|y| / c) far
// out, so one axis shows both small changes and energies many decades larger.
double symmetricLog(double y, double c);
// Its inverse, sign(m) c (10^|m| - 1).
double symmetricExp(double m, double c);

// How the graph's vertical axis maps energies onto a line: linear while the samples' sizes lie
// within a hundredfold, otherwise the symmetric log with its linear part as wide as the median
// size of a change, so that the ordinary changes stay readable and a blow-up climbs by decades.
struct EnergyAxis {
    static constexpr double logarithmicSpan = 100.0;  // largest over median size that turns log on

    bool symmetricLog = false;
    double threshold = 1.0;  // c of the symmetric log, in energy units
    // The range of mapped values that holds every finite sample and zero.
    double low = -1.0;
    double high = 1.0;

    double map(double energy) const;
    double unmap(double mapped) const;  // the energy that maps to `mapped`
};

// The axis's scale as the graph names it: "scale: linear", "scale: symmetric log, linear to 0.25".
std::string scaleName(const EnergyAxis& axis);

// The axis for the history's finite samples (a cloth that blew up leaves NaN and infinities
// behind, which the graph leaves out), and the total energies of a second cloth's history when
// one is given.
EnergyAxis chooseAxis(const EnergyHistory& history, const EnergyHistory* second = nullptr);

}  // namespace clothsim
