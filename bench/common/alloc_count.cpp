// Replaces the global operator new family with counting forwards to malloc. Linking this file
// into a benchmark program (it comes along with Allocations()) counts every allocation.
#include "bench/common/alloc_count.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// The atomic's constructor is constexpr, so the count is zero before any static constructor runs;
// those may already call operator new.
std::atomic<uint64_t> g_allocations{0};

void* Allocate(std::size_t size) {
  // Relaxed order is enough, since only the total matters and no other data is published through
  // it.
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would be taken for failure here, so an empty request asks for
  // one byte.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  // posix_memalign rejects alignments below a pointer's size: with 8-byte pointers, 4 is raised to
  // 8 and 64 stays.
  std::size_t a = std::max(sizeof(void*), std::size_t(align));
  void* p = nullptr;
  if (posix_memalign(&p, a, size ? size : 1) != 0) throw std::bad_alloc();
  return p;
}
}  // namespace

namespace rf::bench {
uint64_t Allocations() { return g_allocations.load(std::memory_order_relaxed); }
}  // namespace rf::bench

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// The count rises before malloc is tried, so a request that ends in null is counted too.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
// Every form can end in free, as it takes memory from malloc and posix_memalign alike; the count
// is not lowered.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
