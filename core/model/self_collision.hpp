#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "model/contact.hpp"
#include "model/spatial_hash.hpp"
#include "model/vector3.hpp"

namespace clothsim {

class Cloth;

// The cloth's particles as arrays in grid order (particle (i, j) at i * columns + j): their
// positions, what contact changes besides (the velocity, or XPBD's change of position in the step)
// and their inverse masses, 0 for a pinned particle. The reference copies its particles into such
// arrays; the fast path's are its own.
struct ParticleArrays {
    float* x = nullptr;
    float* y = nullptr;
    float* z = nullptr;
    float* u = nullptr;  // the velocity's x, or the change of position's
    float* v = nullptr;
    float* w = nullptr;
    const float* inverseMass = nullptr;
    int rows = 0;
    int columns = 0;
    float spacing = 0.0f;  // of the grid in the start pose (m)

    std::size_t size() const { return static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns); }
};

// What the arrays u, v, w hold: the velocity (a method that carries velocities), or the change of
// position in the step, x - x_n (XPBD, whose velocity will be that change over h).
enum class ContactMotion { velocity, moved };

// Self-collision: the cloth's particles keep `thickness` from each other, as from the ground.
//
// Two particles closer than the thickness that are not neighbours in the grid (their rest distance,
// spacing times the distance of their grid indices, is more than the thickness: neighbours that
// close are held by the springs, and stand closer at rest) are pushed apart along the line between
// them to the thickness, each by its share of the inverse masses, w_a / (w_a + w_b): a pinned
// particle never moves, and two pinned ones stay as they are. A particle that lies on the ground
// or the sphere (at the thickness from it, or closer) counts as pinned against one that does not:
// the surface holds it, and the other particle takes the whole correction, so that a layer lying
// on another is not pushed into the ground. Their relative velocity along that
// line loses its approaching part, and friction takes at most mu times that normal change from
// their relative sliding velocity, shared the same way, as the ground's contact does it
// (model/contact.hpp). XPBD's change of position takes only as much of the push-out as stops the
// approach, as resolveContactMoved has it: a push-out is no bounce. Two particles on one point have
// no line between them: the one of lower index goes down (-y), the other up.
//
// Pairs are found through a spatial hash (model/spatial_hash.hpp) of cells a little wider than the
// reach of a search: each particle lists the particles within that reach that are not its grid
// neighbours, in increasing order of their numbers. They are resolved by Jacobi passes: every free
// particle sums the corrections of the listed particles nearer than the thickness, in that order,
// over the number of its pairs (so that a particle lying on two others is not pushed twice as far
// as it should, nor loses its approach twice), and then all particles move at once. Each particle
// writes only itself, so the particles can be shared among threads in any way, to the same floats.
// A pass can leave overlaps where it pushed a particle into a third; passes follow until the
// largest overlap a pass found was at most `tolerance` times the thickness, or no pair was found, or
// after `mostPasses` passes.
//
// The lists are `rebuilt` for every pass, within the thickness itself; or `kept` (Verlet's
// neighbour lists): listed within a reach a quarter wider than the thickness, and kept from one
// pass, and one step, to the next while no two particles can have come nearer to each other by
// that quarter since. Every particle's moves since the lists were made lie in a box; no two moves
// differ by more than its diagonal, so a cloth that only falls or slides as a whole keeps its
// lists. A pair nearer than the thickness is listed either way, in the same order: both give the
// same floats.
//
// Making the lists costs in proportion to the particles, times how many stand within a cell's
// reach of each one: on a flat cloth, about (reach / spacing)^2 of its grid neighbours. A pass over
// kept lists costs in proportion to the particles that list partners and the partners they list.
class SelfCollision {
public:
    static constexpr int mostPasses = 32;
    static constexpr float tolerance = 1e-3f;
    // A cell's side over the reach: a little wider, so that rounding never puts two particles
    // closer than the reach two cells apart.
    static constexpr double cellOverReach = 1.0 + 1.0 / 1024.0;

    enum class Lists { rebuilt, kept };
    // The reach of kept lists over the thickness.
    static constexpr float keptReach = 1.25f;

    // What one Jacobi pass found, over the particles of one part or of all.
    struct Pass {
        std::size_t pairs = 0;        // each pair counted once for each free particle in it
        float largestOverlap = 0.0f;  // m: the thickness less the distance, at most
    };

    explicit SelfCollision(Lists lists = Lists::rebuilt) : keeps_(lists == Lists::kept) {}

    // Whether these obstacles ask for it: self-collision on, with a thickness above 0.
    static bool wanted(const Obstacles& obstacles) {
        return obstacles.selfCollision && obstacles.thickness > 0.0f;
    }

    // Sizes everything for n particles in rows of `columns`, shared among `parts` parts;
    // allocates only when n or the columns changed, or when there are more parts than ever before.
    // A change of the particles, parts, thickness or spacing drops kept lists.
    void prepare(std::size_t n, int columns, int parts, const Obstacles& obstacles, float spacing);

    // The stages of one pass, each over the particles [first, last) of one part. With kept lists,
    // first how far the particles moved since the lists were made: all of them in the first pass
    // of a resolve (`whole`), only those the last pass moved in the others (then listsHold, on one
    // thread). To make the lists: placing the particles in the hash (then sort, on one thread) and
    // listing each one's partners. Then gathering the correction of each particle that lists any,
    // and applying them. The parts of a pass must be those its lists were made with.
    void measure(const ParticleArrays& p, std::size_t first, std::size_t last, int part, bool whole);
    bool listsHold() const;
    bool keepsLists() const { return keeps_; }
    void place(const ParticleArrays& p, std::size_t first, std::size_t last);
    void sort(const ParticleArrays& p) {
        hash_.sort(p.x, p.y, p.z);
        listed_ = keeps_;  // the list stage that follows makes them
    }
    void list(const ParticleArrays& p, std::size_t first, std::size_t last, int part);
    void gather(const ParticleArrays& p, ContactMotion motion, int part);
    void apply(const ParticleArrays& p, int part) const;
    // The parts' findings of the last gather, together.
    Pass found() const;

    // The passes taken since it was made, and how many of them made their lists.
    struct Count {
        std::uint64_t passes = 0;
        std::uint64_t listsMade = 0;
    };
    Count count;

    // The reference's copy of its particles, in arrays.
    struct Copy {
        std::vector<float> x, y, z, u, v, w, inverseMass;
        // Sizes the arrays for n particles; allocates only when n changed.
        void prepare(std::size_t n);
    };
    Copy copy;

private:
    // The side of the cells in which the reference looks for pairs, within the thickness.
    double referenceSide() const { return static_cast<double>(thickness_) * cellOverReach; }

    // One part's lists, one after the other, the particles that list any, and what it found.
    struct Part {
        std::vector<std::uint32_t> partners;
        std::vector<std::uint32_t> listing;
        Pass found;
        // With kept lists: the least and the most of the part's moves since the lists were made,
        // along each axis (in double, where the difference of two floats is exact), and its
        // largest coordinate then or since.
        std::array<double, 3> least{}, most{};
        double farthest = 0.0;
    };

    bool keeps_;
    bool listed_ = false;  // kept lists were made for the particles as they are prepared
    SpatialHash hash_;
    Obstacles obstacles_;
    float thickness_ = 0.0f;
    float reach_ = 0.0f;  // of the lists
    float friction_ = 0.0f;
    float spacing_ = 0.0f;
    std::int64_t nearest_ = 0;  // grid neighbours: di^2 + dj^2 at most this
    int columns_ = 0;
    std::vector<std::int32_t> row_, column_;          // every particle's place in the grid
    std::vector<std::uint32_t> first_, last_;         // where its list lies in its part's
    std::vector<float> listedX_, listedY_, listedZ_;  // kept lists: where it was when they were made
    std::vector<std::uint8_t> reachable_;             // kept lists: 1 in a cell of the thickness's hash
    std::vector<float> dx_, dy_, dz_, du_, dv_, dw_;  // a pass's correction of every particle
    std::vector<std::uint8_t> touched_;               // 1 where it has one
    std::vector<Part> parts_;  // as many as ever asked for, the first partsInUse_ in use
    int partsInUse_ = 0;
};

// The particles [first, last) of `parts` equal shares of n: part `part`'s.
constexpr std::size_t shareStart(std::size_t n, int part, int parts) {
    return n * static_cast<std::size_t>(part) / static_cast<std::size_t>(parts);
}

// One Jacobi pass over the particles in the arrays, the first of a resolve or a later one, on parts
// prepared for; what it found. run(parts, work) calls work(0) ... work(parts - 1), on as many
// threads as it likes: the floats are the same.
template <typename Run>
SelfCollision::Pass selfCollisionPass(SelfCollision& s, const ParticleArrays& p, ContactMotion motion,
                                      int parts, bool first, Run&& run) {
    const std::size_t n = p.size();
    const auto shares = [&](auto&& stage) {
        run(parts,
            [&](int part) { stage(shareStart(n, part, parts), shareStart(n, part + 1, parts), part); });
    };
    ++s.count.passes;
    if (s.keepsLists()) {
        shares([&](std::size_t from, std::size_t to, int part) { s.measure(p, from, to, part, first); });
    }
    if (!s.listsHold()) {
        ++s.count.listsMade;
        shares([&](std::size_t from, std::size_t to, int) { s.place(p, from, to); });
        s.sort(p);
        shares([&](std::size_t from, std::size_t to, int part) { s.list(p, from, to, part); });
    }
    run(parts, [&](int part) { s.gather(p, motion, part); });
    const SelfCollision::Pass found = s.found();
    if (found.pairs > 0) run(parts, [&](int part) { s.apply(p, part); });
    return found;
}

// Self-collision of the particles in the arrays, after the ground's and the sphere's contact;
// nothing unless the obstacles ask for it. Passes, as selfCollisionPass takes them.
template <typename Run>
void resolveSelfCollision(SelfCollision& s, const ParticleArrays& p, const Obstacles& obstacles,
                          ContactMotion motion, int parts, Run&& run) {
    if (!SelfCollision::wanted(obstacles)) return;
    s.prepare(p.size(), p.columns, parts, obstacles, p.spacing);
    for (int pass = 0; pass < SelfCollision::mostPasses; ++pass) {
        const SelfCollision::Pass found = selfCollisionPass(s, p, motion, parts, pass == 0, run);
        if (found.pairs == 0 || found.largestOverlap <= SelfCollision::tolerance * obstacles.thickness)
            return;
    }
}

// The reference's sizing for the cloth, with its copy, as its first resolve would size it; nothing
// unless the cloth's obstacles ask for self-collision. A workspace that calls it for a cloth that
// starts with self-collision allocates nothing in the steps.
void prepareSelfCollision(const Cloth& cloth, SelfCollision& s);

// The reference's: the cloth's free particles and their velocities, after a step of a method that
// carries velocities; or, with `moved` (per particle in grid order), XPBD's change of position.
void resolveSelfCollision(Cloth& cloth, SelfCollision& s);
void resolveSelfCollisionMoved(Cloth& cloth, std::span<Vector3> moved, SelfCollision& s);

}  // namespace clothsim
