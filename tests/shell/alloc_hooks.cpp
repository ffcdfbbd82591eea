// Replacement allocator for the shell test program; see alloc_hooks.h.
#include "alloc_hooks.h"

#include <cstdlib>
#include <new>

#include "wait_hooks.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CORVANE_ALLOC_HOOKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// This test is nested because a preprocessor without __has_feature could not parse the call, even
// behind a defined() check on the same line.
#define CORVANE_ALLOC_HOOKS 0
#endif
#endif
#ifndef CORVANE_ALLOC_HOOKS
#define CORVANE_ALLOC_HOOKS 1
#endif

#if CORVANE_ALLOC_HOOKS && defined(__linux__)
#define CORVANE_C_HOOKS 1
extern "C" {
// The C library's own entry points. With malloc replaced below, calling malloc from a hook would
// come straight back to the hook.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);
}
#else
#define CORVANE_C_HOOKS 0
#endif

namespace corvane::testing {
namespace {

// Plain thread-locals: they need no allocation to exist.
thread_local bool tCounting = false;
thread_local int64_t tAllocations = 0;
thread_local int64_t tFrees = 0;
thread_local int64_t tLocksBefore = 0;  // the mutex locks the wait hooks had counted
thread_local int64_t tFailAt = 0;

// True when this allocation is to fail.
bool countAllocation() {
  // Only the allocation whose number equals tFailAt fails, and it is counted too. With tFailAt at
  // 3, the third is refused and the fourth succeeds again.
  if (!tCounting) return false;
  ++tAllocations;
  return tFailAt != 0 && tAllocations == tFailAt;
}

void countFree(void* p) {
  // Freeing null releases nothing, so leaving it out keeps frees comparable with allocations.
  if (tCounting && p) ++tFrees;
}

void* rawAllocate(size_t size) {
#if CORVANE_C_HOOKS
  // Operator new must return a non-null pointer even for size 0, hence the one byte. Going past
  // malloc here also keeps one new from being counted twice.
  return __libc_malloc(size ? size : 1);
#else
  return std::malloc(size ? size : 1);
#endif
}

void rawFree(void* p) {
#if CORVANE_C_HOOKS
  __libc_free(p);
#else
  std::free(p);
#endif
}

}  // namespace

bool allocationHooksActive() { return CORVANE_ALLOC_HOOKS != 0; }
bool cAllocatorCounted() { return CORVANE_C_HOOKS != 0; }

void startCountingAllocations() {
  tAllocations = tFrees = 0;
  // The lock count is a running total, so its value now is subtracted when counting stops.
  tLocksBefore = waitCallsOnThisThread().of(WaitCall::mutex);
  tCounting = true;
}

AllocationCounts stopCountingAllocations() {
  tCounting = false;
  // Disarms a failure that was never reached, so it cannot strike in a later count.
  tFailAt = 0;
  return {tAllocations, tFrees, waitCallsOnThisThread().of(WaitCall::mutex) - tLocksBefore};
}

// The position is stored as an absolute count: with 5 counted so far, n = 2 stores 7. Call it
// after startCountingAllocations(), which sets the count back to zero.
void failNthAllocation(int64_t n) { tFailAt = n == 0 ? 0 : tAllocations + n; }

int64_t allocationsSoFar() { return tAllocations; }

// Entry points used by the replacement functions below.
void* hookedNew(size_t size, bool mayThrow) {
  if (countAllocation()) {
    if (mayThrow) throw std::bad_alloc();
    return nullptr;
  }
  void* p = rawAllocate(size);
  if (!p && mayThrow) throw std::bad_alloc();
  return p;
}

void hookedDelete(void* p) {
  countFree(p);
  rawFree(p);
}

#if CORVANE_C_HOOKS
void* hookedMalloc(size_t size) { return countAllocation() ? nullptr : __libc_malloc(size); }
void* hookedCalloc(size_t count, size_t size) {
  return countAllocation() ? nullptr : __libc_calloc(count, size);
}
void* hookedRealloc(void* p, size_t size) {
  if (!p) return hookedMalloc(size);
  if (size == 0) {
    // Resizing to zero counts as a free, not as an allocation.
    countFree(p);
    return __libc_realloc(p, 0);
  }
  // Any other resize counts as one allocation and no free, even if the block moves. A refused one
  // leaves the old block untouched and still owned by the caller.
  return countAllocation() ? nullptr : __libc_realloc(p, size);
}
#endif

}  // namespace corvane::testing

#if CORVANE_ALLOC_HOOKS
using corvane::testing::hookedDelete;
using corvane::testing::hookedNew;

void* operator new(size_t size) { return hookedNew(size, true); }
void* operator new[](size_t size) { return hookedNew(size, true); }
// The nothrow forms are noexcept, so they ask for null; an exception leaving them would end the
// program.
void* operator new(size_t size, const std::nothrow_t&) noexcept { return hookedNew(size, false); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return hookedNew(size, false); }
void operator delete(void* p) noexcept { hookedDelete(p); }
void operator delete[](void* p) noexcept { hookedDelete(p); }
// The size is ignored, since calls are counted and not bytes.
void operator delete(void* p, size_t) noexcept { hookedDelete(p); }
void operator delete[](void* p, size_t) noexcept { hookedDelete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { hookedDelete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { hookedDelete(p); }
#endif

#if CORVANE_C_HOOKS
extern "C" {
void* malloc(size_t size) noexcept { return corvane::testing::hookedMalloc(size); }
void* calloc(size_t count, size_t size) noexcept {
  return corvane::testing::hookedCalloc(count, size);
}
void* realloc(void* p, size_t size) noexcept { return corvane::testing::hookedRealloc(p, size); }
void free(void* p) noexcept {
  corvane::testing::countFree(p);
  __libc_free(p);
}
}
#endif
