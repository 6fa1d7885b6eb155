#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "model/worker_pool.hpp"

namespace clothsim {

// The stability analysis's Lanczos vectors b_0, b_1, ... of n coordinates each, in float (4 n
// bytes a vector), and the passes over them, each in double.
//
// A pass goes through the coordinates a block of 2048 at a time, so that a block of every vector
// stays in the cache while the pass goes through the vectors. A sum over the coordinates is the sum
// of the blocks' sums, in block order, and a block's sum is taken in 8 interleaved partial sums
// added up in a fixed order: the sums go as fast as vector instructions allow, and every number
// comes out the same to the last bit at every vector width and on any number of threads (a pool's
// threads take consecutive runs of blocks, and the blocks' sums are added up afterwards).
class LanczosVectors {
public:
    static constexpr size_t block = 2048;

    // Room for `count` vectors of n coordinates; a pool runs the passes on its threads (none: the
    // calling thread). Keeps the storage when it is large enough.
    void prepare(size_t n, size_t count, WorkerPool* pool);

    size_t coordinates() const { return n_; }
    // How many parts a pass or a product of this size is split into.
    int parts() const { return parts_; }
    WorkerPool* pool() const { return pool_; }
    std::span<const float> operator[](size_t i) const { return {&values_[i * n_], n_}; }

    // b_slot = r * scale, rounded to float.
    void store(size_t slot, std::span<const double> r, double scale);

    // For i <= latest: (b_i . x, b_i . y, b_i . b_latest) into into[3 i], [3 i + 1], [3 i + 2].
    void dots(size_t latest, std::span<const double> x, std::span<const double> y, std::span<double> into);
    // into[i] = b_(first + i) . r
    void dots(std::span<const double> r, size_t first, std::span<double> into);
    // r -= sum_i c[i] b_(first + i); returns |r|^2 after.
    double subtract(std::span<double> r, std::span<const double> c, size_t first);
    // a . b, summed the same way.
    double dot(std::span<const double> a, std::span<const double> b);
    // Bytes held.
    size_t bytes() const;

    // Runs work(part) for part = 0 ... parts() - 1, on the pool's threads when there is one.
    template <typename Work>
    void inParts(const Work& work) {
        if (pool_ == nullptr || parts_ == 1) {
            work(0);
        } else {
            pool_->run(parts_, work);
        }
    }

private:
    size_t blocks() const { return (n_ + block - 1) / block; }
    // work(first, last) over consecutive runs of blocks, one a part.
    template <typename Work>
    void overBlocks(const Work& work);
    // The blocks' sums, `width` a block, added up in block order into `into`.
    void addUp(size_t width, std::span<double> into) const;

    size_t n_ = 0;
    int parts_ = 1;
    WorkerPool* pool_ = nullptr;
    std::vector<float> values_;
    std::vector<double> partials_;  // per block
};

}  // namespace clothsim
