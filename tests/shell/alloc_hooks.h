// Counting (and, on request, failing) heap allocations made on the calling
// thread: operator new everywhere, and on Linux the C allocator too. The hooks
// replace the process's allocator, which the sanitizer builds own, so there
// they are absent and the tests that need them skip.
#pragma once

#include <cstdint>

namespace corvane::testing {

// False in sanitizer builds, where the allocator cannot be replaced.
bool allocationHooksActive();
// Whether the C allocator (malloc and friends) is counted as well.
bool cAllocatorCounted();

// Counts allocations and frees on this thread from now on.
void startCountingAllocations();
struct AllocationCounts {
  int64_t allocations;
  int64_t frees;
  int64_t locks;  // pthread_mutex_lock calls (Linux only: tests/shell/wait_hooks.h)
};
AllocationCounts stopCountingAllocations();

// The nth counted allocation from now (1 = the next one) fails: operator new
// throws, the nothrow forms and malloc return null. 0 disables.
void failNthAllocation(int64_t n);
// How many counted allocations have been made since counting started.
int64_t allocationsSoFar();

}  // namespace corvane::testing
