#pragma once
// Heap allocations counted across the whole benchmark program (every operator new of every
// thread), so that a benchmark can state how many a frame makes.
#include <cstdint>

namespace rf::bench {
/// operator new calls since the program started.
uint64_t Allocations();
}  // namespace rf::bench
