// The pool runs every part of a job exactly once, part 0 on the caller, and refuses a job of more
// parts than it has threads.
#include "model/worker_pool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace clothsim {
namespace {

class WorkerPoolOf : public ::testing::TestWithParam<int> {};

// Every part count from 0 (one part) to the pool's threads, each part once; the caller's thread
// runs part 0.
TEST_P(WorkerPoolOf, RunsEveryPartOnceUpToItsThreads) {
    WorkerPool pool(GetParam());
    ASSERT_EQ(pool.threads(), GetParam());
    for (int parts = 0; parts <= pool.threads(); ++parts) {
        std::vector<std::atomic<int>> runs(static_cast<std::size_t>(std::max(parts, 1)));
        std::thread::id first;
        pool.run(parts, [&](int part) {
            if (part == 0) first = std::this_thread::get_id();
            runs[static_cast<std::size_t>(part)].fetch_add(1);
        });
        for (int part = 0; part < std::max(parts, 1); ++part)
            EXPECT_EQ(runs[part].load(), 1) << parts << " parts";
        EXPECT_EQ(first, std::this_thread::get_id()) << parts << " parts";
    }
}

// A thousand jobs back to back, of every size the pool takes in turn: each part of each job runs
// once, and the job is done when run returns.
TEST_P(WorkerPoolOf, RunsAThousandJobsBackToBack) {
    WorkerPool pool(GetParam());
    std::vector<std::atomic<int>> runs(static_cast<std::size_t>(pool.threads()));
    for (int job = 0; job < 1000; ++job) {
        const int parts = 1 + job % pool.threads();
        for (auto& count : runs) count.store(0);
        pool.run(parts, [&](int part) { runs[static_cast<std::size_t>(part)].fetch_add(1); });
        for (int part = 0; part < pool.threads(); ++part)
            ASSERT_EQ(runs[static_cast<std::size_t>(part)].load(), part < parts ? 1 : 0) << "job " << job;
    }
}

// A part more than the threads would wait for ever: the pool says so, runs nothing, and takes the
// next job as before.
TEST_P(WorkerPoolOf, RefusesMorePartsThanThreads) {
    WorkerPool pool(GetParam());
    std::atomic<int> ran{0};
    const int parts = pool.threads() + 1;
    try {
        pool.run(parts, [&](int) { ran.fetch_add(1); });
        ADD_FAILURE() << "no exception for " << parts << " parts";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), "WorkerPool::run: " + std::to_string(parts) + " parts on " +
                                             std::to_string(pool.threads()) + " threads");
    }
    EXPECT_EQ(ran.load(), 0);
    pool.run(pool.threads(), [&](int) { ran.fetch_add(1); });
    EXPECT_EQ(ran.load(), pool.threads());
}

INSTANTIATE_TEST_SUITE_P(Threads, WorkerPoolOf, ::testing::Values(1, 2, 4),
                         [](const auto& info) { return std::to_string(info.param) + "Threads"; });

}  // namespace
}  // namespace clothsim
