#include "fast/fast_step.hpp"

#include <algorithm>
#include <cmath>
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

Band bandOf(int rows, int band, int bands) { return {rows * band / bands, rows * (band + 1) / bands}; }

// One pass over the springs, for the forces or for implicit Euler's system: each thread takes a
// band of rows and works down it, springs(r, row, own) for the springs from row r into a spring
// row (own: row r is the band's; the row above a band is another's, its springs are computed for
// their share of the band's first row), then sum(i, above, own) for row i's particles, then
// update(i). An update moves particles, so the rows at the edges of a band, whose positions the
// neighbouring band's springs read, are updated only after every band is done.
template <typename Springs, typename Sum, typename Update>
void springPass(const FastCloth& cloth, FastWorkspace& w, Springs&& springs, Sum&& sum, Update&& update) {
    const int bands = w.threadsFor(cloth);
    const auto work = [&](int band) {
        const Band b = bandOf(cloth.rows, band, bands);
        SpringRow* above = &w.springRows[static_cast<std::size_t>(band)][0];
        SpringRow* own = &w.springRows[static_cast<std::size_t>(band)][1];
        if (b.first > 0) springs(b.first - 1, *above, false);
        for (int i = b.first; i < b.last; ++i) {
            springs(i, *own, true);
            sum(i, i > 0 ? above : nullptr, *own);
            if (bands == 1 || (i != b.first && i != b.last - 1)) update(i);
            std::swap(above, own);
        }
    };
    if (bands == 1) {
        work(0);
        return;
    }
    w.pool->run(bands, work);
    for (int band = 0; band < bands; ++band) {
        const Band b = bandOf(cloth.rows, band, bands);
        update(b.first);
        if (b.last - 1 != b.first) update(b.last - 1);
    }
}

// Every particle's force, as Cloth::computeForces makes it, then update(row) on every row.
template <typename Update>
void forcesThen(FastCloth& cloth, FastWorkspace& w, Update&& update) {
    const FastKernels& k = *w.kernels;
    springPass(
        cloth, w, [&](int r, SpringRow& row, bool own) { k.springRow(cloth, r, row, own); },
        [&](int i, const SpringRow* above, const SpringRow& own) { k.sumRow(cloth, i, above, own); }, update);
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

// sum over k of a[k] . b[k] in blockedDot's order (methods/implicit.hpp): each block of
// reductionBlock particles summed in grid order, then the block sums in order. The blocks are the
// threads' to share; four blocks at a time give the processor four independent sums to work on at
// once.
double fastDot(const FastCloth& cloth, const Field3& a, const Field3& b, FastWorkspace& w) {
    const std::size_t n = a.x.size();
    std::vector<double>& sums = w.implicit.blockSums;
    const auto blocks = static_cast<int>(sums.size());
    const auto term = [&](std::size_t k) {
        return double{a.x[k]} * b.x[k] + double{a.y[k]} * b.y[k] + double{a.z[k]} * b.z[k];
    };
    const auto sumBlocks = [&](int first, int last) {
        int block = first;
        for (; block + 4 <= last && static_cast<std::size_t>(block + 4) * reductionBlock <= n; block += 4) {
            const std::size_t start = static_cast<std::size_t>(block) * reductionBlock;
            double s0 = 0.0;
            double s1 = 0.0;
            double s2 = 0.0;
            double s3 = 0.0;
            for (std::size_t k = start; k < start + reductionBlock; ++k) {
                s0 += term(k);
                s1 += term(k + reductionBlock);
                s2 += term(k + 2 * reductionBlock);
                s3 += term(k + 3 * reductionBlock);
            }
            sums[static_cast<std::size_t>(block)] = s0;
            sums[static_cast<std::size_t>(block) + 1] = s1;
            sums[static_cast<std::size_t>(block) + 2] = s2;
            sums[static_cast<std::size_t>(block) + 3] = s3;
        }
        for (; block < last; ++block) {
            const std::size_t start = static_cast<std::size_t>(block) * reductionBlock;
            double s = 0.0;
            for (std::size_t k = start; k < std::min(n, start + reductionBlock); ++k) s += term(k);
            sums[static_cast<std::size_t>(block)] = s;
        }
    };
    const int parts = std::min(w.threadsFor(cloth), blocks);
    if (parts <= 1) {
        sumBlocks(0, blocks);
    } else {
        w.pool->run(parts, [&](int part) { sumBlocks(blocks * part / parts, blocks * (part + 1) / parts); });
    }
    double total = 0.0;
    for (const double s : sums) total += s;
    return total;
}

// work(r, band) for every row r from which springs of class k start, spread over the threads: the
// springs along a row start in every row, the others in every other row but the last. The springs
// of a class share no particle, so the rows may go in any order, on any thread, to the same floats.
template <typename Work>
void eachClassRow(const FastCloth& cloth, FastWorkspace& w, SpringClass k, Work&& work) {
    const bool along = k.direction == right;
    const int first = along ? 0 : k.parity;
    const int stride = along ? 1 : 2;
    const int end = along ? cloth.rows : cloth.rows - 1;
    const int count = end > first ? (end - first + stride - 1) / stride : 0;
    if (count == 0) return;
    const int bands = std::min(w.threadsFor(cloth), count);
    const auto part = [&](int band) {
        const Band b = bandOf(count, band, bands);
        for (int n = b.first; n < b.last; ++n) work(first + stride * n, band);
    };
    if (bands == 1) {
        part(0);
    } else {
        w.pool->run(bands, part);
    }
}

// The constants of a class's springs in an XPBD step: whether they are constraints at all (a
// stiffness of 0 is none), and k h^2 and c h as equationOf forms them.
struct ClassConstants {
    bool constraint;
    float stiffness;
    float damping;
};

ClassConstants constantsOf(const FastCloth& cloth, SpringClass k, float h) {
    const bool across = k.direction == diagonal || k.direction == antidiagonal;
    const float stiffness = across ? cloth.springs.diagonalStiffness : cloth.springs.axisStiffness;
    const float damping = across ? cloth.springs.diagonalDamping : cloth.springs.axisDamping;
    return {stiffness != 0.0f, stiffness * (h * h), damping * h};
}

// The largest residual of the springs (xpbdStep), in metres: each thread keeps the largest of its
// rows, then the threads' are taken together.
float largestResidual(const FastCloth& cloth, FastWorkspace& w, float h) {
    FastXpbd& x = w.xpbd;
    std::fill(x.largest.begin(), x.largest.end(), 0.0f);
    for (const SpringClass& k : springClasses) {
        const ClassConstants q = constantsOf(cloth, k, h);
        if (!q.constraint) continue;
        eachClassRow(cloth, w, k, [&](int r, int band) {
            const auto thread = static_cast<std::size_t>(band);
            const float row = w.kernels->xpbdResidualRow(cloth, x, k, r, q.stiffness, q.damping,
                                                         x.residualRows[thread].data());
            x.largest[thread] = largerKeepingNaN(x.largest[thread], row);
        });
    }
    float largest = 0.0f;
    for (const float band : x.largest) largest = largerKeepingNaN(largest, band);
    return largest;
}

}  // namespace

std::span<const FastKernels* const> availableKernels() {
    static const std::vector<const FastKernels*> kernels = detectKernels();
    return kernels;
}

void SpringRow::prepare(int columns) {
    const auto n = static_cast<std::size_t>(columns) + 2;
    for (auto* side : {&onFirst, &onSecond}) {
        for (Field3& f : *side) {
            for (std::vector<float>* v : {&f.x, &f.y, &f.z}) *v = std::vector<float>(n, -0.0f);
        }
    }
}

void FastWorkspace::prepare(const FastCloth& cloth) {
    const auto threads = static_cast<std::size_t>(pool != nullptr ? pool->threads() : 1);
    if (springRows.size() != threads || columns_ != cloth.columns) {
        springRows.resize(threads);
        for (auto& pair : springRows) {
            for (SpringRow& row : pair) row.prepare(cloth.columns);
        }
        xpbd.residualRows.assign(threads, std::vector<float>(static_cast<std::size_t>(cloth.columns)));
        xpbd.largest.assign(threads, 0.0f);
    }
    if (rows_ == cloth.rows && columns_ == cloth.columns) return;
    rows_ = cloth.rows;
    columns_ = cloth.columns;
    const std::size_t n = cloth.size();
    for (Field3* f :
         {&verlet.displacement, &verlet.leftPosition, &verlet.leftVelocity, &rk4.startPosition,
          &rk4.startVelocity, &rk4.positionSum, &rk4.velocitySum, &implicit.dragDirection, &implicit.rhs,
          &implicit.dv, &implicit.residual, &implicit.direction, &implicit.product, &xpbd.moved}) {
        f->assign(n);
    }
    for (auto& lambda : xpbd.lambda) lambda = std::vector<float>(n);
    implicit.drag = std::vector<float>(n);
    for (Field3& f : implicit.springDirection) f.assign(n);
    for (auto& g : implicit.geometric) g = std::vector<float>(n);
    implicit.blockSums = std::vector<double>((n + reductionBlock - 1) / reductionBlock);
    verlet.step = 0.0f;
}

int FastWorkspace::threadsFor(const FastCloth& cloth) const {
    if (pool == nullptr) return 1;
    const auto particles = static_cast<long long>(cloth.size());
    const long long wanted = std::max(1LL, particles / particlesPerThread);
    // Every band needs two rows of its own, so that its edge rows are not another band's.
    const long long most =
        std::min(static_cast<long long>(pool->threads()), static_cast<long long>(cloth.rows / 2));
    return static_cast<int>(std::max(1LL, std::min(wanted, most)));
}

void fastSymplecticEulerStep(FastCloth& cloth, float h, FastWorkspace& w) {
    forcesThen(cloth, w, [&](int i) { w.kernels->symplecticRow(cloth, i, h); });
}

void fastExplicitEulerStep(FastCloth& cloth, float h, FastWorkspace& w) {
    forcesThen(cloth, w, [&](int i) { w.kernels->explicitRow(cloth, i, h); });
}

void fastVerletStep(FastCloth& cloth, float h, FastWorkspace& w) {
    const bool sameStep = h == w.verlet.step;
    forcesThen(cloth, w, [&](int i) { w.kernels->verletRow(cloth, i, h, w.verlet, sameStep); });
    w.verlet.step = h;
}

void fastRk4Step(FastCloth& cloth, float h, FastWorkspace& w) {
    const FastKernels& k = *w.kernels;
    eachRow(cloth, w, [&](int i) { k.rk4StartRow(cloth, i, w.rk4); });
    for (const Rk4Stage& stage : rk4Stages(h)) {
        forcesThen(cloth, w, [&](int i) { k.rk4StageRow(cloth, i, w.rk4, stage); });
    }
    eachRow(cloth, w, [&](int i) { k.rk4EndRow(cloth, i, w.rk4, h); });
}

void fastImplicitEulerStep(FastCloth& cloth, float h, FastWorkspace& w) {
    const FastKernels& k = *w.kernels;
    FastImplicit& s = w.implicit;
    s.h = h;
    const auto nothing = [](int) {};
    forcesThen(cloth, w, nothing);
    // The system at the step's start: the particles' terms and h F, then h^2 df/dx v from the springs.
    springPass(
        cloth, w, [&](int r, SpringRow& row, bool own) { k.lineariseSpringRow(cloth, r, s, row, own); },
        [&](int i, const SpringRow* above, const SpringRow& own) {
            k.lineariseRow(cloth, i, s);
            k.rightHandSideRow(cloth, i, s, above, own);
        },
        nothing);
    // Conjugate gradients from dv = 0, as ImplicitSystem::solve takes them.
    for (std::vector<float>* dv : {&s.dv.x, &s.dv.y, &s.dv.z}) std::fill(dv->begin(), dv->end(), 0.0f);
    s.residual = s.rhs;
    s.direction = s.rhs;
    const double bb = fastDot(cloth, s.rhs, s.rhs, w);
    double rr = bb;
    s.report = SolveReport{};
    const double stop = ImplicitSystem::tolerance * ImplicitSystem::tolerance * bb;
    while (rr > stop && s.report.iterations < ImplicitSystem::iterationCap) {
        springPass(
            cloth, w, [&](int r, SpringRow& row, bool) { k.applySpringRow(cloth, r, s, row); },
            [&](int i, const SpringRow* above, const SpringRow& own) { k.applyRow(cloth, i, s, above, own); },
            nothing);
        const auto alpha = static_cast<float>(rr / fastDot(cloth, s.direction, s.product, w));
        eachRow(cloth, w, [&](int i) { k.cgStepRow(cloth, i, s, alpha); });
        const double next = fastDot(cloth, s.residual, s.residual, w);
        const auto beta = static_cast<float>(next / rr);
        eachRow(cloth, w, [&](int i) { k.cgDirectionRow(cloth, i, s, beta); });
        rr = next;
        ++s.report.iterations;
    }
    s.report.relativeResidual = bb > 0.0 ? std::sqrt(rr / bb) : 0.0;
    s.report.converged = rr <= stop;
    eachRow(cloth, w, [&](int i) { k.implicitEndRow(cloth, i, s, h); });
}

void fastXpbdStep(FastCloth& cloth, float h, int iterations, FastWorkspace& w, bool measure) {
    const FastKernels& k = *w.kernels;
    FastXpbd& x = w.xpbd;
    eachRow(cloth, w, [&](int i) { k.xpbdPredictRow(cloth, i, h, x); });
    for (int sweep = 0; sweep < iterations; ++sweep) {
        if (measure && sweep == iterations - 1) x.residualBefore = largestResidual(cloth, w, h);
        for (const SpringClass& c : springClasses) {
            const ClassConstants q = constantsOf(cloth, c, h);
            if (!q.constraint) continue;
            eachClassRow(cloth, w, c,
                         [&](int r, int) { k.xpbdSweepRow(cloth, x, c, r, q.stiffness, q.damping); });
        }
        // Contact is resolved here, as in xpbdStep.
    }
    if (measure) x.residual = largestResidual(cloth, w, h);
    eachRow(cloth, w, [&](int i) { k.xpbdVelocityRow(cloth, i, h, x); });
}

void fastAdvance(FastCloth& cloth, float dt, Method method, int substeps, FastWorkspace& w,
                 int xpbdIterations) {
    w.prepare(cloth);
    w.report = StepReport{};
    cloth.drawWind();
    const int n = std::max(substeps, 1);
    const float h = dt / static_cast<float>(n);
    for (int i = 0; i < n; ++i) {
        switch (method) {
            case Method::symplecticEuler: fastSymplecticEulerStep(cloth, h, w); break;
            case Method::explicitEuler: fastExplicitEulerStep(cloth, h, w); break;
            case Method::verlet: fastVerletStep(cloth, h, w); break;
            case Method::rk4: fastRk4Step(cloth, h, w); break;
            case Method::implicitEuler: {
                fastImplicitEulerStep(cloth, h, w);
                w.report.solverIterations = std::max(w.report.solverIterations, w.implicit.report.iterations);
                w.report.solverConverged = w.report.solverConverged && w.implicit.report.converged;
                break;
            }
            case Method::xpbd: {
                const bool last = i == n - 1;
                w.report.sweeps = std::max(xpbdIterations, 1);
                fastXpbdStep(cloth, h, w.report.sweeps, w, last);
                if (last) {
                    w.report.constraintResidual = w.xpbd.residual;
                    w.report.residualBefore = w.xpbd.residualBefore;
                }
                break;
            }
        }
    }
}

}  // namespace clothsim
