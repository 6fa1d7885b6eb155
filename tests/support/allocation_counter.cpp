/*
 * Counts every allocation made through the global operator new by replacing each form of new with
 * one that bumps a shared atomic counter and calls malloc, and each form of delete with free.
 * Throwing forms go through allocateOrThrow; nothrow forms return null when malloc fails.
 * allocationCount reads the counter.
 */
#include "allocation_counter.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> allocations{0};

void* allocate(std::size_t size) noexcept {
    // The count rises even when malloc then fails.
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would read as failure, so a zero-byte request takes one
    // byte.
    return std::malloc(size == 0 ? 1 : size);
}

void* allocateOrThrow(std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}

}  // namespace

namespace clothsim::test {

std::size_t allocationCount() { return allocations.load(std::memory_order_relaxed); }

}  // namespace clothsim::test

// Every form, so that no block is taken by one allocator and given back to another.
void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
