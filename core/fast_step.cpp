/*
 * Runs the fast cloth's method steps on the kernel set chosen for the machine, spreading the
 * grid's rows over a worker pool. fastAdvance prepares the workspace for the grid, draws the wind
 * once and runs the method's substeps. Each method step goes through forcesThen, which computes
 * springs and forces band by band and hands every finished row to the method's row kernel. eachRow
 * spreads passes that need no forces, such as the RK4 start and end. The spring-row buffers and
 * the Verlet and RK4 fields live in FastWorkspace, and prepare must size them before any step.
 */
#include "fast_step.hpp"

#include <algorithm>
#include <utility>

namespace clothsim {

#if defined(__x86_64__)
namespace avx512 {
extern const FastKernels kernels;
}
namespace avx2 {
extern const FastKernels kernels;
}
namespace sse2 {
extern const FastKernels kernels;
}
#else
namespace generic {
extern const FastKernels kernels;
}
#endif

namespace {

// Lists the kernel sets this CPU runs, widest first, so front() is the preferred one. AVX-512 is
// listed only when all four checked extensions are present, SSE2 is always listed on x86-64, and
// other machines get only the generic set.
std::vector<const FastKernels*> detectKernels() {
#if defined(__x86_64__)
    std::vector<const FastKernels*> found;
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw")) {
        found.push_back(&avx512::kernels);
    }
    if (__builtin_cpu_supports("avx2")) found.push_back(&avx2::kernels);
    found.push_back(&sse2::kernels);
    return found;
#else
    return {&generic::kernels};
#endif
}

// Rows [first, last) of the grid, the share of one of `bands` threads.
struct Band {
    int first;
    int last;
};

// Integer division gives leftover rows to later bands, with no gap or overlap: 10 rows over 3
// bands give [0,3), [3,6) and [6,10).
Band bandOf(int rows, int band, int bands) { return {rows * band / bands, rows * (band + 1) / bands}; }

// Every particle's force, as Cloth::computeForces makes it, and update(row) on every row once its
// forces are complete. Each thread takes a band of rows and works down it: the springs of a row,
// the forces of its particles, their update. A row's update moves its particles, so the rows at
// the edges of a band, whose positions the neighbouring band's springs read, are updated only
// after every band is done.
template <typename Update>
void forcesThen(FastCloth& cloth, FastWorkspace& w, Update&& update) {
    const FastKernels& k = *w.kernels;
    const int bands = w.threadsFor(cloth);
    const auto work = [&](int band) {
        const Band b = bandOf(cloth.rows, band, bands);
        // Each band alternates two buffers. After each row they swap, so the row just computed
        // becomes the `above` that the next row's sum reads.
        SpringRow* above = &w.springRows[static_cast<std::size_t>(band)][0];
        SpringRow* own = &w.springRows[static_cast<std::size_t>(band)][1];
        // A band that does not start at the top first computes the springs of the row above it,
        // the previous band's last row. Its first row's sum then has both neighbours.
        if (b.first > 0) k.springRow(cloth, b.first - 1, *above, false);
        for (int i = b.first; i < b.last; ++i) {
            k.springRow(cloth, i, *own, true);
            // Row 0 has no row above it, hence the null.
            k.sumRow(cloth, i, i > 0 ? above : nullptr, *own);
            if (bands == 1 || (i != b.first && i != b.last - 1)) update(i);
            std::swap(above, own);
        }
    };
    if (bands == 1) {
        work(0);
        return;
    }
    w.pool->run(bands, work);
    // The edge rows are moved here on the caller's thread once pool->run has returned, so no band
    // still reads them. The check keeps a band whose first and last rows are the same from
    // updating that row twice.
    for (int band = 0; band < bands; ++band) {
        const Band b = bandOf(cloth.rows, band, bands);
        update(b.first);
        if (b.last - 1 != b.first) update(b.last - 1);
    }
}

// update(row) for every row, spread over the threads.
template <typename Update>
void eachRow(const FastCloth& cloth, FastWorkspace& w, Update&& update) {
    const int bands = w.threadsFor(cloth);
    const auto work = [&](int band) {
        const Band b = bandOf(cloth.rows, band, bands);
        for (int i = b.first; i < b.last; ++i) update(i);
    };
    if (bands == 1) {
        work(0);
    } else {
        w.pool->run(bands, work);
    }
}

}  // namespace

std::span<const FastKernels* const> availableKernels() {
    static const std::vector<const FastKernels*> kernels = detectKernels();
    return kernels;
}

void SpringRow::prepare(int columns) {
    const auto n = static_cast<std::size_t>(columns) + 2;
    for (auto* side : {&onFirst, &onSecond}) {
        for (Field3& f : *side) f.assign(n);
    }
}

void FastWorkspace::prepare(const FastCloth& cloth) {
    const auto threads = static_cast<std::size_t>(pool != nullptr ? pool->threads() : 1);
    // The spring buffers depend only on the thread count and the columns. They are checked before
    // the early return below, while columns_ still holds the old width.
    if (springRows.size() != threads || columns_ != cloth.columns) {
        springRows.resize(threads);
        for (auto& pair : springRows) {
            for (SpringRow& row : pair) row.prepare(cloth.columns);
        }
    }
    if (rows_ == cloth.rows && columns_ == cloth.columns) return;
    rows_ = cloth.rows;
    columns_ = cloth.columns;
    const std::size_t n = cloth.size();
    for (Field3* f : {&verlet.displacement, &verlet.leftPosition, &verlet.leftVelocity, &rk4.startPosition,
                      &rk4.startVelocity, &rk4.positionSum, &rk4.velocitySum}) {
        f->assign(n);
    }
    // Zero makes the next Verlet step's sameStep test fail for any nonzero h, so the history
    // assigned above is not read as if it came from the same step size.
    verlet.step = 0.0f;
}

int FastWorkspace::threadsFor(const FastCloth& cloth) const {
    if (pool == nullptr) return 1;
    const auto particles = static_cast<long long>(cloth.size());
    // Example: a 100×100 grid has 10000 particles, which at 2048 each want 4 threads. The pool's
    // thread count and rows/2 can lower that.
    const long long wanted = std::max(1LL, particles / particlesPerThread);
    // Every band needs two rows of its own, so that its edge rows are not another band's.
    return static_cast<int>(
        std::min({wanted, static_cast<long long>(pool->threads()), static_cast<long long>(cloth.rows / 2)}));
}

void fastSymplecticEulerStep(FastCloth& cloth, float h, FastWorkspace& w) {
    forcesThen(cloth, w, [&](int i) { w.kernels->symplecticRow(cloth, i, h); });
}

void fastExplicitEulerStep(FastCloth& cloth, float h, FastWorkspace& w) {
    forcesThen(cloth, w, [&](int i) { w.kernels->explicitRow(cloth, i, h); });
}

void fastVerletStep(FastCloth& cloth, float h, FastWorkspace& w) {
    // Compares this step's h with the one stored by the previous call. The new h is stored only
    // after every row has used the comparison.
    const bool sameStep = h == w.verlet.step;
    forcesThen(cloth, w, [&](int i) { w.kernels->verletRow(cloth, i, h, w.verlet, sameStep); });
    w.verlet.step = h;
}

void fastRk4Step(FastCloth& cloth, float h, FastWorkspace& w) {
    const FastKernels& k = *w.kernels;
    // Pairs the RK4 weights 1, 2, 2, 1 with the step to the next stage's point: h/2, h/2, h, and 0
    // after the fourth stage.
    const std::array<Rk4Stage, 4> stages{{{1.0f, 0.5f * h}, {2.0f, 0.5f * h}, {2.0f, h}, {1.0f, 0.0f}}};
    // The start pass saves the state that every stage works from. The four force passes follow,
    // and the end pass combines them with h.
    eachRow(cloth, w, [&](int i) { k.rk4StartRow(cloth, i, w.rk4); });
    for (const Rk4Stage& stage : stages) {
        forcesThen(cloth, w, [&](int i) { k.rk4StageRow(cloth, i, w.rk4, stage); });
    }
    eachRow(cloth, w, [&](int i) { k.rk4EndRow(cloth, i, w.rk4, h); });
}

void fastAdvance(FastCloth& cloth, float dt, Method method, int substeps, FastWorkspace& w) {
    w.prepare(cloth);
    w.report = StepReport{};
    cloth.drawWind();
    // A substep count below 1 counts as one. For example, dt = 0.02 with 4 substeps steps four
    // times by h = 0.005.
    const int n = std::max(substeps, 1);
    const float h = dt / static_cast<float>(n);
    for (int i = 0; i < n; ++i) {
        switch (method) {
            case Method::symplecticEuler: fastSymplecticEulerStep(cloth, h, w); break;
            case Method::explicitEuler: fastExplicitEulerStep(cloth, h, w); break;
            case Method::verlet: fastVerletStep(cloth, h, w); break;
            case Method::rk4: fastRk4Step(cloth, h, w); break;
            case Method::implicitEuler: break;
        }
    }
}

}  // namespace clothsim
