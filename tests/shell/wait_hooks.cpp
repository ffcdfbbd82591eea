// Interposed blocking calls for the shell test program; see wait_hooks.h.
#include "wait_hooks.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC announces its sanitizers with these macros, clang through __has_feature in the branch below;
// a value set in either place keeps the Linux test further down from switching the hooks on.
#define CORVANE_WAIT_HOOKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define CORVANE_WAIT_HOOKS 0
#endif
#endif
#if !defined(CORVANE_WAIT_HOOKS) && defined(__linux__)
#define CORVANE_WAIT_HOOKS 1
#endif
#ifndef CORVANE_WAIT_HOOKS
// The macro needs a value on every platform, because waitHooksActive() uses it in an ordinary
// expression, where an undefined name would not compile.
#define CORVANE_WAIT_HOOKS 0
#endif

#if CORVANE_WAIT_HOOKS
#include <dlfcn.h>
#include <linux/futex.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/epoll.h>
#include <sys/select.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#endif

namespace corvane::testing {

namespace {
// Plain thread-locals: they need no allocation and no lock to exist.
thread_local int64_t tCounts[kWaitCallKinds] = {};

// Indexed by the value of WaitCall, so the order must follow the enumerators; a new kind needs a
// name here and a larger kWaitCallKinds.
const char* const kNames[kWaitCallKinds] = {"yield",     "sleep", "mutex", "rwlock", "condition",
                                            "semaphore", "futex", "join",  "spin",   "poll"};
}  // namespace

// Touches only the calling thread's array, so a plain increment is enough and other threads' calls
// never show up in a test's counts.
void countWaitCall(WaitCall kind) { ++tCounts[static_cast<int>(kind)]; }

bool waitHooksActive() { return CORVANE_WAIT_HOOKS != 0; }

int64_t WaitCounts::total() const {
  int64_t sum = 0;
  for (int64_t n : byKind) sum += n;
  return sum;
}

std::string WaitCounts::describe() const {
  std::string text;
  for (int k = 0; k < kWaitCallKinds; ++k) {
    // Kinds that were not called are left out, so an empty text at the end means that nothing was
    // counted.
    if (byKind[k] == 0) continue;
    if (!text.empty()) text += ", ";
    text += std::to_string(byKind[k]) + " " + kNames[k];
  }
  return text.empty() ? "none" : text;
}

// The counters only grow, so no entry is negative as long as both snapshots come from one thread
// and `later` was taken second.
WaitCounts operator-(const WaitCounts& later, const WaitCounts& earlier) {
  WaitCounts difference;
  for (int k = 0; k < kWaitCallKinds; ++k)
    difference.byKind[k] = later.byKind[k] - earlier.byKind[k];
  return difference;
}

// Returns a copy, so calls made afterwards do not alter a snapshot already taken; WaitCallCounter
// relies on this for its starting point.
WaitCounts waitCallsOnThisThread() {
  WaitCounts now;
  for (int k = 0; k < kWaitCallKinds; ++k) now.byKind[k] = tCounts[k];
  return now;
}

}  // namespace corvane::testing

#if CORVANE_WAIT_HOOKS
namespace {

using corvane::testing::countWaitCall;
using corvane::testing::WaitCall;

// The next definition of a function, looked up once. Each cache is constant
// initialised, so no guard that could itself take a lock stands in front.
void* next(std::atomic<void*>& cache, const char* name) {
  // Two threads may both find the cache empty and look the name up; both then store the same
  // address, so no lock is needed.
  void* found = cache.load(std::memory_order_acquire);
  if (found == nullptr) {
    // RTLD_NEXT searches only the objects after this one, which finds the C library's function; an
    // ordinary lookup could return the hook itself and recurse without end.
    found = dlsym(RTLD_NEXT, name);
    cache.store(found, std::memory_order_release);
  }
  return found;
}

// Forwards a call to the next definition of the function it is named after,
// counting it as `kind` first.
#define CORVANE_FORWARD(kind, name, ...)         \
  static std::atomic<void*> real##name{nullptr}; \
  countWaitCall(kind);                           \
  return reinterpret_cast<decltype(&::name)>(next(real##name, #name))(__VA_ARGS__)

// The mask strips flags such as FUTEX_PRIVATE_FLAG, so a private wait matches the same case as a
// shared one. Wakes fall through to the default and are not counted.
bool futexWaits(long operation) {
  switch (operation & FUTEX_CMD_MASK) {
    case FUTEX_WAIT:
    case FUTEX_WAIT_BITSET:
    case FUTEX_LOCK_PI:
    case FUTEX_WAIT_REQUEUE_PI:
#ifdef FUTEX_LOCK_PI2
    // Not all kernel headers define this command, hence the guard.
    case FUTEX_LOCK_PI2:
#endif
      return true;
    default:
      return false;
  }
}

}  // namespace

extern "C" {

// The hooks carry the library's own names and C linkage, so the program's calls resolve here
// first. Counting comes before forwarding, so a call that fails or blocks for long is counted too.
int sched_yield() noexcept { CORVANE_FORWARD(WaitCall::yield, sched_yield); }

// This and the other hooks without noexcept are cancellation points: glibc cancels a thread by
// unwinding its stack, and a noexcept frame in the way would end the program.
int nanosleep(const timespec* wanted, timespec* left) {
  CORVANE_FORWARD(WaitCall::sleep, nanosleep, wanted, left);
}
int clock_nanosleep(clockid_t clock, int flags, const timespec* wanted, timespec* left) {
  CORVANE_FORWARD(WaitCall::sleep, clock_nanosleep, clock, flags, wanted, left);
}
int usleep(useconds_t microseconds) { CORVANE_FORWARD(WaitCall::sleep, usleep, microseconds); }
unsigned int sleep(unsigned int seconds) { CORVANE_FORWARD(WaitCall::sleep, sleep, seconds); }

// A count means that the call was made, not that the thread had to wait: an uncontended lock
// counts as well. The try forms return at once and are not hooked.
int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept {
  CORVANE_FORWARD(WaitCall::mutex, pthread_mutex_lock, mutex);
}
int pthread_mutex_timedlock(pthread_mutex_t* mutex, const timespec* until) noexcept {
  CORVANE_FORWARD(WaitCall::mutex, pthread_mutex_timedlock, mutex, until);
}
int pthread_mutex_clocklock(pthread_mutex_t* mutex, clockid_t clock,
                            const timespec* until) noexcept {
  CORVANE_FORWARD(WaitCall::mutex, pthread_mutex_clocklock, mutex, clock, until);
}

int pthread_rwlock_rdlock(pthread_rwlock_t* lock) noexcept {
  CORVANE_FORWARD(WaitCall::rwlock, pthread_rwlock_rdlock, lock);
}
int pthread_rwlock_wrlock(pthread_rwlock_t* lock) noexcept {
  CORVANE_FORWARD(WaitCall::rwlock, pthread_rwlock_wrlock, lock);
}
int pthread_rwlock_timedrdlock(pthread_rwlock_t* lock, const timespec* until) noexcept {
  CORVANE_FORWARD(WaitCall::rwlock, pthread_rwlock_timedrdlock, lock, until);
}
int pthread_rwlock_timedwrlock(pthread_rwlock_t* lock, const timespec* until) noexcept {
  CORVANE_FORWARD(WaitCall::rwlock, pthread_rwlock_timedwrlock, lock, until);
}

int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex) {
  CORVANE_FORWARD(WaitCall::condition, pthread_cond_wait, condition, mutex);
}
int pthread_cond_timedwait(pthread_cond_t* condition, pthread_mutex_t* mutex,
                           const timespec* until) {
  CORVANE_FORWARD(WaitCall::condition, pthread_cond_timedwait, condition, mutex, until);
}
// libstdc++ can use this form for waits against the steady clock, such as
// condition_variable::wait_for, which the timedwait hook alone would miss.
int pthread_cond_clockwait(pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock,
                           const timespec* until) {
  CORVANE_FORWARD(WaitCall::condition, pthread_cond_clockwait, condition, mutex, clock, until);
}

int sem_wait(sem_t* semaphore) { CORVANE_FORWARD(WaitCall::semaphore, sem_wait, semaphore); }
int sem_timedwait(sem_t* semaphore, const timespec* until) {
  CORVANE_FORWARD(WaitCall::semaphore, sem_timedwait, semaphore, until);
}
int sem_clockwait(sem_t* semaphore, clockid_t clock, const timespec* until) {
  CORVANE_FORWARD(WaitCall::semaphore, sem_clockwait, semaphore, clock, until);
}

int pthread_join(pthread_t thread, void** result) {
  CORVANE_FORWARD(WaitCall::join, pthread_join, thread, result);
}
int pthread_spin_lock(pthread_spinlock_t* lock) noexcept {
  CORVANE_FORWARD(WaitCall::spin, pthread_spin_lock, lock);
}

// Calls with a zero timeout are counted too, although they return at once.
int poll(pollfd* fds, nfds_t count, int timeout) {
  CORVANE_FORWARD(WaitCall::poll, poll, fds, count, timeout);
}
int ppoll(pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask) {
  CORVANE_FORWARD(WaitCall::poll, ppoll, fds, count, timeout, mask);
}
int select(int count, fd_set* reads, fd_set* writes, fd_set* errors, timeval* timeout) {
  CORVANE_FORWARD(WaitCall::poll, select, count, reads, writes, errors, timeout);
}
int pselect(int count, fd_set* reads, fd_set* writes, fd_set* errors, const timespec* timeout,
            const sigset_t* mask) {
  CORVANE_FORWARD(WaitCall::poll, pselect, count, reads, writes, errors, timeout, mask);
}
int epoll_wait(int epoll, epoll_event* events, int count, int timeout) {
  CORVANE_FORWARD(WaitCall::poll, epoll_wait, epoll, events, count, timeout);
}

// C++20 atomic waits and other futex users come through here; so may any
// system call, and only the waiting ones are counted.
long syscall(long number, ...) noexcept {
  va_list arguments;
  va_start(arguments, number);
  // A Linux system call takes at most six arguments, so six are read and passed on whatever the
  // number is.
  long a[6];
  for (long& argument : a) argument = va_arg(arguments, long);
  va_end(arguments);
  // For a futex call a[0] is the address and a[1] the operation. The number is tested first
  // because a[1] means something else in other system calls.
  if (number == SYS_futex && futexWaits(a[1])) countWaitCall(WaitCall::futex);
  if (number == SYS_sched_yield) countWaitCall(WaitCall::yield);
  if (number == SYS_nanosleep || number == SYS_clock_nanosleep) countWaitCall(WaitCall::sleep);
  // Forwarded by hand, because CORVANE_FORWARD counts whatever passes through it and most system
  // calls must go through uncounted.
  static std::atomic<void*> realSyscall{nullptr};
  return reinterpret_cast<decltype(&::syscall)>(next(realSyscall, "syscall"))(
      number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

}  // extern "C"
#endif
