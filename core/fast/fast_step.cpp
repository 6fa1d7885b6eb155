#include "fast/fast_step.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "methods/substeps.hpp"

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

// The particles of row i, one at a time by the reference's own function: the same floats, and
// rows commute, since contact reads and writes a particle alone.
std::size_t rowStartOf(const FastCloth& cloth, int i) {
    return static_cast<std::size_t>(i) * static_cast<std::size_t>(cloth.columns);
}

// Contact in one of XPBD's sweeps, as xpbdStep takes it after the springs.
void contactMovedRow(FastCloth& cloth, FastXpbd& xpbd, int i) {
    const std::size_t at = rowStartOf(cloth, i);
    for (std::size_t k = at; k < at + static_cast<std::size_t>(cloth.columns); ++k) {
        if (cloth.pinned[k] != 0) continue;
        Vector3 x = cloth.position.at(k);
        Vector3 moved = xpbd.moved.at(k);
        resolveContactMoved(cloth.obstacles, x, moved);
        cloth.position.set(k, x);
        xpbd.moved.set(k, moved);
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

// In XPBD's pass, contact is one more operation of every sweep, after the eight classes: the
// particles of one row.
constexpr std::size_t contactOperation = springClasses.size();

// The rows an operation spans beyond the one it starts in: 0 along a row and for contact, 1 down
// or across.
constexpr int spanOf(std::size_t k) {
    return k == contactOperation || springClasses[k].direction == right ? 0 : 1;
}

// When class k reaches a row, after the first: each class lags its predecessor by the rows it spans.
constexpr std::array<int, springClasses.size()> classLags() {
    std::array<int, springClasses.size()> lags{};
    for (std::size_t k = 1; k < lags.size(); ++k) lags[k] = lags[k - 1] + spanOf(k);
    return lags;
}

// XPBD's sweeps, and in the last sub-step the measurements of the residuals before and after the
// last sweep, as the slots of one pass down the rows. An operation is the springs of class k from
// row r in one slot. Two that share a particle must come in the reference's order, slot by slot
// and class by class; the others commute, since each reads and writes its springs' ends and
// multipliers alone. The pass takes operation (slot, k, r) at time r + delay(slot, k), and within
// a time slot by slot and class by class: a class lags the one before it by the rows it spans, so
// it reaches a row only once the classes before it have left it, and each slot lags the one
// before it by one more than the last class's lag, so it starts on a row only once the slot before
// has left it. Every particle is then worked on while it is in the cache, instead of once for
// every class of every sweep. Contact, when there is any, takes a sweep's row once the last class
// has left it, a period after the first reached it, at the same time as the next slot's first
// class but before it. A pass may take only some of the slots, [first, end): self-collision, which
// may join any particle to any other, follows a sweep only once the whole sweep is done, so with it
// every slot is a pass of its own.
struct XpbdPipeline {
    static constexpr std::array<int, springClasses.size()> lags = classLags();
    static constexpr int period = lags.back() + 1;

    int sweeps;
    bool measure;
    bool contact;
    int first = 0;  // the slots of this pass
    int end = slots();

    int slots() const { return measure ? sweeps + 2 : sweeps; }
    // The slots that measure: before the last sweep, and after it.
    bool measures(int slot) const { return measure && (slot == sweeps - 1 || slot == sweeps + 1); }
    int delay(int slot, std::size_t k) const {
        return (k == contactOperation ? period : lags[k]) + period * (slot - first);
    }
    int longest() const {
        const int last = delay(end - 1, lags.size() - 1);
        return contact ? std::max(last, delay(end - 1, contactOperation)) : last;
    }
};

// Whether springs of class k start in row r.
bool startsIn(const FastCloth& cloth, SpringClass k, int r) {
    if (k.direction == right) return r >= 0 && r < cloth.rows;
    return r >= 0 && r < cloth.rows - 1 && r % 2 == k.parity;
}

// The operations of the pipeline that `include` takes, at times [from, to), on one thread.
template <typename Include>
void runPipeline(FastCloth& cloth, FastWorkspace& w, const XpbdPipeline& pipeline,
                 const std::array<ClassConstants, springClasses.size()>& constants, int from, int to,
                 int thread, Include&& include) {
    FastXpbd& x = w.xpbd;
    const auto t = static_cast<std::size_t>(thread);
    for (int time = from; time < to; ++time) {
        for (int slot = pipeline.first; slot < pipeline.end; ++slot) {
            for (std::size_t k = 0; k < springClasses.size(); ++k) {
                const SpringClass c = springClasses[k];
                const ClassConstants& q = constants[k];
                const int r = time - pipeline.delay(slot, k);
                if (!q.constraint || !startsIn(cloth, c, r) || !include(slot, k, r)) continue;
                if (!pipeline.measures(slot)) {
                    w.kernels->xpbdSweepRow(cloth, x, c, r, q.stiffness, q.damping);
                    continue;
                }
                // As largestResidual: no residual where k h^2 rounds to 0.
                const float row = q.stiffness == 0.0f
                                      ? 0.0f
                                      : w.kernels->xpbdResidualRow(cloth, x, c, r, q.stiffness, q.damping,
                                                                   x.residualRows[t].data());
                float& largest = x.largest[t][slot == pipeline.sweeps - 1 ? 0 : 1];
                largest = largerKeepingNaN(largest, row);
            }
            const int r = time - pipeline.delay(slot, contactOperation);
            if (pipeline.contact && !pipeline.measures(slot) && r >= 0 && r < cloth.rows &&
                include(slot, contactOperation, r)) {
                contactMovedRow(cloth, x, r);
            }
        }
    }
}

// The pipeline on the threads. Each thread first takes, in its band of rows, the operations whose
// every predecessor lies in the band too: those at least delay(slot, k) rows from a neighbouring
// band (the time they lag the pass is as many rows as their predecessors can reach across). The
// operations left, near the bands' edges, follow on one thread, in the pipeline's order. A band
// leaves up to longest() rows at each edge to that thread, so it asks for as many times the
// particles of a force pass.
void runPass(FastCloth& cloth, FastWorkspace& w, const XpbdPipeline& pipeline,
             const std::array<ClassConstants, springClasses.size()>& constants) {
    const int bands = w.threadsFor(cloth, pipeline.longest());
    const auto inside = [&](int band, int slot, std::size_t k, int r) {
        const Band b = bandOf(cloth.rows, band, bands);
        const int delay = pipeline.delay(slot, k);
        const int last = r + spanOf(k);
        return r >= b.first && last < b.last && (b.first == 0 || r >= b.first + delay) &&
               (b.last == cloth.rows || last + delay < b.last);
    };
    const int end = cloth.rows + pipeline.longest();
    if (bands == 1) {
        runPipeline(cloth, w, pipeline, constants, 0, end, 0, [](int, std::size_t, int) { return true; });
    } else {
        w.pool->run(bands, [&](int band) {
            const Band b = bandOf(cloth.rows, band, bands);
            runPipeline(cloth, w, pipeline, constants, b.first, b.last + pipeline.longest(), band,
                        [&](int slot, std::size_t k, int r) { return inside(band, slot, k, r); });
        });
        runPipeline(cloth, w, pipeline, constants, 0, end, 0, [&](int slot, std::size_t k, int r) {
            int band = 0;
            while (bandOf(cloth.rows, band, bands).last <= r) ++band;
            return !inside(band, slot, k, r);
        });
    }
}

// Self-collision of the fast cloth, as resolveSelfCollision takes it on the reference's copy: the
// particles shared among the threads of a force pass.
void selfCollide(FastCloth& cloth, FastWorkspace& w, Field3& motion, ContactMotion kind) {
    const ParticleArrays arrays{cloth.position.x.data(),
                                cloth.position.y.data(),
                                cloth.position.z.data(),
                                motion.x.data(),
                                motion.y.data(),
                                motion.z.data(),
                                cloth.inverseMass.data(),
                                cloth.rows,
                                cloth.columns,
                                cloth.spacing};
    resolveSelfCollision(w.selfCollision, arrays, cloth.obstacles, kind, w.threadsFor(cloth),
                         [&](int parts, const auto& work) {
                             if (parts == 1) {
                                 work(0);
                             } else {
                                 w.pool->run(parts, work);
                             }
                         });
}

// XPBD's sweeps: the whole pipeline in one pass, or with self-collision a pass for each slot, and
// after each sweep the cloth against itself.
void xpbdSweeps(FastCloth& cloth, FastWorkspace& w, const XpbdPipeline& pipeline, float h) {
    std::array<ClassConstants, springClasses.size()> constants{};
    for (std::size_t k = 0; k < springClasses.size(); ++k)
        constants[k] = constantsOf(cloth, springClasses[k], h);
    for (auto& largest : w.xpbd.largest) largest = {0.0f, 0.0f};
    if (!SelfCollision::wanted(cloth.obstacles)) {
        runPass(cloth, w, pipeline, constants);
    } else {
        for (int slot = 0; slot < pipeline.slots(); ++slot) {
            XpbdPipeline one = pipeline;
            one.first = slot;
            one.end = slot + 1;
            runPass(cloth, w, one, constants);
            if (pipeline.measures(slot)) continue;
            selfCollide(cloth, w, w.xpbd.moved, ContactMotion::moved);
            // As xpbdStep: the obstacles again after the cloth against itself.
            if (cloth.obstacles.any()) eachRow(cloth, w, [&](int r) { contactMovedRow(cloth, w.xpbd, r); });
        }
    }
    FastXpbd& x = w.xpbd;
    x.residualBefore = x.residual = 0.0f;
    for (const auto& largest : x.largest) {
        x.residualBefore = largerKeepingNaN(x.residualBefore, largest[0]);
        x.residual = largerKeepingNaN(x.residual, largest[1]);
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
        for (Field3& f : *side) {
            for (std::vector<float>* v : {&f.x, &f.y, &f.z}) *v = std::vector<float>(n, -0.0f);
        }
    }
}

void FastWorkspace::prepare(const FastCloth& cloth) {
    prepareGrid(cloth);
    for (const MethodName& name : methodNames) sizeFor(cloth, name.method);
}

void FastWorkspace::prepare(const FastCloth& cloth, Method method) {
    prepareGrid(cloth);
    sizeFor(cloth, method);
}

void FastWorkspace::prepareGrid(const FastCloth& cloth) {
    const auto threads = static_cast<std::size_t>(pool != nullptr ? pool->threads() : 1);
    if (springRows.size() != threads || columns_ != cloth.columns) {
        springRows.resize(threads);
        for (auto& pair : springRows) {
            for (SpringRow& row : pair) row.prepare(cloth.columns);
        }
        xpbd.residualRows.assign(threads, std::vector<float>(static_cast<std::size_t>(cloth.columns)));
        xpbd.largest.assign(threads, {0.0f, 0.0f});
    }
    // Among as many threads as the grid gains from, as a step shares it.
    if (SelfCollision::wanted(cloth.obstacles)) {
        selfCollision.prepare(cloth.size(), cloth.columns, threadsFor(cloth), cloth.obstacles, cloth.spacing);
    }
    if (rows_ != cloth.rows || columns_ != cloth.columns) {
        // Another grid: every method's memory is given back, and sized again for the method in use.
        rows_ = cloth.rows;
        columns_ = cloth.columns;
        verlet = FastVerletHistory();
        rk4 = FastRk4Stages();
        const SolveReport report = implicit.report;
        implicit = FastImplicit();
        implicit.report = report;
        xpbd.moved = Field3();
        for (auto& lambda : xpbd.lambda) lambda = std::vector<float>();
    }
}

void FastWorkspace::sizeFor(const FastCloth& cloth, Method method) {
    // Only the method's own memory: symplectic and explicit Euler need none.
    const std::size_t n = cloth.size();
    switch (method) {
        case Method::symplecticEuler:
        case Method::explicitEuler: break;
        case Method::verlet:
            if (verlet.displacement.x.size() == n) break;
            for (Field3* f : {&verlet.displacement, &verlet.leftPosition, &verlet.leftVelocity}) f->assign(n);
            verlet.step = 0.0f;  // no history yet
            break;
        case Method::rk4:
            if (rk4.startPosition.x.size() == n) break;
            for (Field3* f : {&rk4.startPosition, &rk4.startVelocity, &rk4.positionSum, &rk4.velocitySum})
                f->assign(n);
            break;
        case Method::implicitEuler:
            if (implicit.rhs.x.size() == n) break;
            for (Field3* f : {&implicit.dragDirection, &implicit.rhs, &implicit.dv, &implicit.residual,
                              &implicit.direction, &implicit.product}) {
                f->assign(n);
            }
            implicit.drag = std::vector<float>(n);
            for (Field3& f : implicit.springDirection) f.assign(n);
            for (auto& g : implicit.geometric) g = std::vector<float>(n);
            implicit.blockSums = std::vector<double>((n + reductionBlock - 1) / reductionBlock);
            break;
        case Method::xpbd:
            if (xpbd.moved.x.size() == n) break;
            xpbd.moved.assign(n);
            for (auto& lambda : xpbd.lambda) lambda = std::vector<float>(n);
            break;
    }
}

int FastWorkspace::threadsFor(const FastCloth& cloth, int share) const {
    if (pool == nullptr) return 1;
    const auto particles = static_cast<long long>(cloth.size());
    const long long wanted = std::max(1LL, particles / (static_cast<long long>(particlesPerThread) * share));
    // Every band needs two rows of its own, so that its edge rows are not another band's.
    const long long most =
        std::min(static_cast<long long>(pool->threads()), static_cast<long long>(cloth.rows / 2));
    return static_cast<int>(std::max(1LL, std::min(wanted, most)));
}

namespace {

// The steps of the force-based methods, each with its last update of a row followed, where
// `contact` is set, by the row's contact with the ground and the sphere, while the row is in the
// cache: as the reference's contact after the whole step, since contact reads and writes each
// particle alone, and no later work of the step reads a row once its last update is done.
void symplecticEuler(FastCloth& cloth, float h, FastWorkspace& w, bool contact) {
    const FastKernels& k = *w.kernels;
    forcesThen(cloth, w, [&](int i) {
        k.symplecticRow(cloth, i, h);
        if (contact) k.contactRow(cloth, i);
    });
}

void explicitEuler(FastCloth& cloth, float h, FastWorkspace& w, bool contact) {
    const FastKernels& k = *w.kernels;
    forcesThen(cloth, w, [&](int i) {
        k.explicitRow(cloth, i, h);
        if (contact) k.contactRow(cloth, i);
    });
}

void verlet(FastCloth& cloth, float h, FastWorkspace& w, bool contact) {
    const FastKernels& k = *w.kernels;
    const bool sameStep = h == w.verlet.step;
    forcesThen(cloth, w, [&](int i) {
        k.verletRow(cloth, i, h, w.verlet, sameStep);
        if (contact) k.contactRow(cloth, i);
    });
    w.verlet.step = h;
}

void rk4(FastCloth& cloth, float h, FastWorkspace& w, bool contact) {
    const FastKernels& k = *w.kernels;
    eachRow(cloth, w, [&](int i) { k.rk4StartRow(cloth, i, w.rk4); });
    for (const Rk4Stage& stage : rk4Stages(h)) {
        forcesThen(cloth, w, [&](int i) { k.rk4StageRow(cloth, i, w.rk4, stage); });
    }
    eachRow(cloth, w, [&](int i) {
        k.rk4EndRow(cloth, i, w.rk4, h);
        if (contact) k.contactRow(cloth, i);
    });
}

void implicitEuler(FastCloth& cloth, float h, FastWorkspace& w, bool contact) {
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
    eachRow(cloth, w, [&](int i) {
        k.implicitEndRow(cloth, i, s, h);
        if (contact) k.contactRow(cloth, i);
    });
}

}  // namespace

void fastSymplecticEulerStep(FastCloth& cloth, float h, FastWorkspace& w) {
    symplecticEuler(cloth, h, w, false);
}

void fastExplicitEulerStep(FastCloth& cloth, float h, FastWorkspace& w) { explicitEuler(cloth, h, w, false); }

void fastVerletStep(FastCloth& cloth, float h, FastWorkspace& w) { verlet(cloth, h, w, false); }

void fastRk4Step(FastCloth& cloth, float h, FastWorkspace& w) { rk4(cloth, h, w, false); }

void fastImplicitEulerStep(FastCloth& cloth, float h, FastWorkspace& w) { implicitEuler(cloth, h, w, false); }

void fastXpbdStep(FastCloth& cloth, float h, int iterations, FastWorkspace& w, bool measure) {
    const FastKernels& k = *w.kernels;
    eachRow(cloth, w, [&](int i) { k.xpbdPredictRow(cloth, i, h, w.xpbd); });
    // Contact is resolved inside each sweep, after the springs, as in xpbdStep: here as one more
    // operation of each sweep's slot, lagging the last class by a row.
    xpbdSweeps(cloth, w, {iterations, measure, cloth.obstacles.any()}, h);
    eachRow(cloth, w, [&](int i) { k.xpbdVelocityRow(cloth, i, h, w.xpbd); });
}

namespace {

// The fast path's sub-steps (see stepInSubsteps). Contact with the obstacles is fused into each
// method's last pass over the rows, so what follows a sub-step here is self-collision and the
// obstacles again.
struct FastPath {
    FastCloth& cloth;
    FastWorkspace& w;
    bool anyObstacle = cloth.obstacles.any();

    void drawWind() { cloth.drawWind(); }
    void subStep(Method method, float h, int sweeps, bool last) {
        switch (method) {
            case Method::symplecticEuler: symplecticEuler(cloth, h, w, anyObstacle); break;
            case Method::explicitEuler: explicitEuler(cloth, h, w, anyObstacle); break;
            case Method::verlet: verlet(cloth, h, w, anyObstacle); break;
            case Method::rk4: rk4(cloth, h, w, anyObstacle); break;
            case Method::implicitEuler: implicitEuler(cloth, h, w, anyObstacle); break;
            case Method::xpbd: fastXpbdStep(cloth, h, sweeps, w, last); break;
        }
    }
    const SolveReport& solve() const { return w.implicit.report; }
    const FastXpbd& xpbd() const { return w.xpbd; }
    void contact() {
        if (!SelfCollision::wanted(cloth.obstacles)) return;
        selfCollide(cloth, w, cloth.velocity, ContactMotion::velocity);
        if (anyObstacle) eachRow(cloth, w, [&](int r) { w.kernels->contactRow(cloth, r); });
    }
};

}  // namespace

void fastAdvance(FastCloth& cloth, float dt, Method method, int substeps, FastWorkspace& w,
                 int xpbdIterations) {
    w.prepare(cloth, method);
    FastPath path{cloth, w};
    stepInSubsteps(path, dt, method, substeps, xpbdIterations, w.report);
}

}  // namespace clothsim
