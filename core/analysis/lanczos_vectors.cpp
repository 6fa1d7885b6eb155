/*
 * Carries out LanczosVectors's passes. Each pass cuts the n coordinates into blocks of `block`,
 * and overBlocks hands consecutive runs of blocks to the parts that prepare chose. Every block
 * writes its own sums into partials_, and addUp then adds them in block order, so a result does
 * not depend on how many parts ran. prepare must come before any pass, because it sets n_, the
 * pool and parts_. The dot kernels keep eight lane sums and join them through total's fixed tree,
 * so the vector width never changes a bit of the result.
 */
#include "analysis/lanczos_vectors.hpp"

#include <algorithm>
#include <array>

#include "analysis/every_width.hpp"
#include "analysis/vector_sums.hpp"

namespace clothsim {

namespace {

constexpr size_t lanes = 8;
// A part of a pass or a product gets at least this many blocks: below that, threads cost more
// than they save.
constexpr size_t minimumBlocksPerPart = 8;

using Lanes = std::array<double, lanes>;

// The lanes are joined in this fixed pairwise order; any other order could change the last bit.
double total(const Lanes& s) { return ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7])); }

CLOTHSIM_EVERY_WIDTH
double floatDot(const float* __restrict b, const double* __restrict r, size_t count) {
    Lanes s{};
    size_t k = 0;
    for (; k + lanes <= count; k += lanes) {
        for (size_t l = 0; l < lanes; ++l) s[l] += static_cast<double>(b[k + l]) * r[k + l];
    }
    // The count % 8 leftover products all go into lane 0 after the main loop: with count 11, each
    // lane takes one product and lane 0 then takes three more.
    for (; k < count; ++k) s[0] += static_cast<double>(b[k]) * r[k];
    return total(s);
}

CLOTHSIM_EVERY_WIDTH
double floatsDot(const float* __restrict a, const float* __restrict b, size_t count) {
    Lanes s{};
    size_t k = 0;
    for (; k + lanes <= count; k += lanes) {
        for (size_t l = 0; l < lanes; ++l)
            s[l] += static_cast<double>(a[k + l]) * static_cast<double>(b[k + l]);
    }
    for (; k < count; ++k) s[0] += static_cast<double>(a[k]) * static_cast<double>(b[k]);
    return total(s);
}

// r += c b
CLOTHSIM_EVERY_WIDTH
void addScaled(double* __restrict r, double c, const float* __restrict b, size_t count) {
    CLOTHSIM_INDEPENDENT
    for (size_t k = 0; k < count; ++k) r[k] += c * static_cast<double>(b[k]);
}

CLOTHSIM_EVERY_WIDTH
void storeScaled(float* __restrict b, const double* __restrict r, double scale, size_t count) {
    CLOTHSIM_INDEPENDENT
    for (size_t k = 0; k < count; ++k) b[k] = static_cast<float>(r[k] * scale);
}

}  // namespace

void LanczosVectors::prepare(size_t n, size_t count, WorkerPool* pool) {
    n_ = n;
    pool_ = pool;
    values_.resize(n * count);
    // Parts are capped so each one gets at least eight blocks. For n = 100000 there are 49 blocks,
    // so at most 6 parts; below 16 blocks there is a single part.
    const size_t most = std::max<size_t>(1, blocks() / minimumBlocksPerPart);
    parts_ =
        pool == nullptr ? 1 : static_cast<int>(std::min<size_t>(static_cast<size_t>(pool->threads()), most));
}

template <typename Work>
void LanczosVectors::overBlocks(const Work& work) {
    const size_t all = blocks();
    const auto parts = static_cast<size_t>(parts_);
    inParts([&](int part) {
        const auto p = static_cast<size_t>(part);
        // Part p takes blocks all*p/parts up to all*(p+1)/parts. With 49 blocks and 6 parts, part
        // 0 gets blocks 0 to 7.
        for (size_t b = all * p / parts; b < all * (p + 1) / parts; ++b) {
            // Only the last block can be short: its length is n_ minus its start.
            work(b, b * block, std::min(block, n_ - b * block));
        }
    });
}

void LanczosVectors::addUp(size_t width, std::span<double> into) const {
    // Only the first `width` entries of `into` are cleared and filled, so `into` must hold at
    // least that many.
    std::fill_n(into.begin(), width, 0.0);
    for (size_t b = 0; b < blocks(); ++b) {
        for (size_t w = 0; w < width; ++w) into[w] += partials_[b * width + w];
    }
}

void LanczosVectors::store(size_t slot, std::span<const double> r, double scale) {
    overBlocks([&](size_t, size_t start, size_t length) {
        storeScaled(&values_[slot * n_ + start], &r[start], scale, length);
    });
}

void LanczosVectors::dots(size_t latest, std::span<const double> x, std::span<const double> y,
                          std::span<double> into) {
    const size_t width = 3 * (latest + 1);
    // Each block writes only its own `width` slots, so parts running on different threads never
    // write the same element.
    partials_.resize(blocks() * width);
    overBlocks([&](size_t b, size_t start, size_t length) {
        const float* q = &values_[latest * n_ + start];
        for (size_t i = 0; i <= latest; ++i) {
            const float* v = &values_[i * n_ + start];
            double* out = &partials_[b * width + 3 * i];
            out[0] = floatDot(v, &x[start], length);
            out[1] = floatDot(v, &y[start], length);
            out[2] = floatsDot(v, q, length);
        }
    });
    addUp(width, into);
}

void LanczosVectors::dots(std::span<const double> r, size_t first, std::span<double> into) {
    const size_t width = into.size();
    partials_.resize(blocks() * width);
    overBlocks([&](size_t b, size_t start, size_t length) {
        for (size_t i = 0; i < width; ++i) {
            partials_[b * width + i] = floatDot(&values_[(first + i) * n_ + start], &r[start], length);
        }
    });
    addUp(width, into);
}

double LanczosVectors::subtract(std::span<double> r, std::span<const double> c, size_t first) {
    partials_.resize(blocks());
    overBlocks([&](size_t b, size_t start, size_t length) {
        for (size_t i = 0; i < c.size(); ++i)
            addScaled(&r[start], -c[i], &values_[(first + i) * n_ + start], length);
        // The squared norm is taken in the same pass, right after this block's subtraction, while
        // the block is still in the cache.
        partials_[b] = rowDot(&r[start], &r[start], length);
    });
    double squares = 0.0;
    addUp(1, {&squares, 1});
    return squares;
}

double LanczosVectors::dot(std::span<const double> a, std::span<const double> b) {
    partials_.resize(blocks());
    overBlocks([&](size_t block, size_t start, size_t length) {
        partials_[block] = rowDot(&a[start], &b[start], length);
    });
    double sum = 0.0;
    addUp(1, {&sum, 1});
    return sum;
}

size_t LanczosVectors::bytes() const {
    // Counts capacity rather than size, so storage kept from a larger earlier prepare is included.
    return values_.capacity() * sizeof(float) + partials_.capacity() * sizeof(double);
}

}  // namespace clothsim
