#pragma once

#include <cstddef>

namespace clothsim::test {

// How many times operator new has run in this program so far. Linking allocation_counter.cpp
// replaces the global operator new and delete (every form) with counting ones over malloc/free.
std::size_t allocationCount();

}  // namespace clothsim::test
