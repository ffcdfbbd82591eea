// Counting the calls that can block or sleep the calling thread, as the
// allocation hooks count heap calls: the test program interposes the C
// library's yields, sleeps, locks, condition and semaphore waits, joins,
// polls and futex waits (syscall(SYS_futex), which C++20 atomic waits use),
// forwards each to the real function and counts it on the thread that made
// it. Linux only, and not in the sanitizer builds, whose runtimes interpose
// the same functions: there waitHooksActive() is false and the tests skip.
//
// Calls the C library makes inside itself (the allocator's own locks) do not
// pass through here; the allocation hooks cover the allocator.
#pragma once

#include <cstdint>
#include <string>

namespace corvane::testing {

enum class WaitCall : int {
  yield,      // sched_yield
  sleep,      // nanosleep, clock_nanosleep, usleep, sleep
  mutex,      // pthread_mutex_lock, _timedlock, _clocklock
  rwlock,     // pthread_rwlock_rdlock, _wrlock and their timed forms
  condition,  // pthread_cond_wait, _timedwait, _clockwait
  semaphore,  // sem_wait, sem_timedwait, sem_clockwait
  futex,      // syscall(SYS_futex) that waits or locks
  join,       // pthread_join
  spin,       // pthread_spin_lock
  poll,       // poll, ppoll, select, pselect, epoll_wait
};
constexpr int kWaitCallKinds = 10;

bool waitHooksActive();

struct WaitCounts {
  int64_t byKind[kWaitCallKinds] = {};
  int64_t total() const;
  int64_t of(WaitCall kind) const { return byKind[static_cast<int>(kind)]; }
  // "2 yield, 1 sleep", or "none".
  std::string describe() const;
};
WaitCounts operator-(const WaitCounts& later, const WaitCounts& earlier);

// Every counted call this thread has made since it started.
WaitCounts waitCallsOnThisThread();

// The calls this thread makes while it lives (made and read on one thread).
class WaitCallCounter {
 public:
  WaitCallCounter() : start_(waitCallsOnThisThread()) {}
  WaitCounts counts() const { return waitCallsOnThisThread() - start_; }

 private:
  WaitCounts start_;
};

}  // namespace corvane::testing
