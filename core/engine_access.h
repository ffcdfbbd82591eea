// Who may touch the engine, and when: the one rule that keeps the audio
// thread from ever waiting for another thread.
//
// The engine belongs to the audio thread for the whole of a process call.
// Every change made elsewhere is built beforehand (tables into the spare
// ones, filter designs, a copy of the records) and handed to the audio thread
// in the change mailbox, which it empties at the start of every stretch; the
// thread that made the change waits for that, never the audio thread. Only
// while no process call is under way, and none has come for a while or ever
// (or the instrument is suspended), does another thread apply a change itself: it
// claims the engine, and a process call that starts meanwhile finds the claim
// and skips its block (silence) rather than wait. The sample-rate set-up,
// which rebuilds in place and comes while hosts do not process, always
// claims.
//
// Changes are kept apart from each other by the change token: one change at a
// time is built and landed. Threads other than the audio thread queue for it
// (a mutex among themselves, then the token). The audio thread only tries it:
// from a thread that has posted its change and only waits for it to land, it
// takes the token over (landing that change first, as it would have at its
// next stretch); from a thread that is still building one, it cannot, and
// hands its request to that thread through a queue, to be finished there (it
// then acts a block or so later, as a call that raced with another thread's
// may). "The audio thread" is every thread that made one of the latest
// process calls: hosts render on pools of threads.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace corvane {

class EngineAccess {
 public:
  // Audio thread, at the start of a process call: false while another
  // thread holds a claim (skip the block then); true, and the engine is this
  // thread's until leaveProcess.
  bool enterProcess() {
    // Counted even when skipped: a host that keeps calling is not idle, and
    // other threads must go back to waiting for it rather than claim again.
    const int64_t now = nowNanoseconds();
    const int64_t last = lastStart_.load(std::memory_order_relaxed);
    if (last != 0) interval_.store(now - last, std::memory_order_relaxed);
    lastStart_.store(now, std::memory_order_relaxed);
    int expected = kFree;
    return owner_.compare_exchange_strong(expected, kProcess, std::memory_order_acq_rel);
  }
  void leaveProcess() { owner_.store(kFree, std::memory_order_release); }
  bool inProcess() const { return owner_.load(std::memory_order_acquire) == kProcess; }

  // Any thread: the engine to itself while no process call is under way;
  // false when one is. One word decides, so a claim and a block that start
  // together never both give way.
  bool tryClaim() {
    int expected = kFree;
    return owner_.compare_exchange_strong(expected, kClaim, std::memory_order_acq_rel);
  }
  void releaseClaim() { owner_.store(kFree, std::memory_order_release); }
  bool claimed() const { return owner_.load(std::memory_order_acquire) == kClaim; }

  // True when a thread waiting for the audio thread may stop waiting and
  // claim: no block has started for several of the host's block intervals
  // (at least 20 ms, at most a second), or none ever has. A thread that has
  // made no process call yet is not known as the audio thread, and may be
  // one already serving other plug-ins: its changes are made at once, and a
  // first block that starts meanwhile is skipped rather than waited for.
  bool audioIdle() const {
    const int64_t last = lastStart_.load(std::memory_order_relaxed);
    if (last == 0) return true;
    const int64_t interval = interval_.load(std::memory_order_relaxed);
    int64_t patience = 8 * interval;
    const int64_t least = leastPatience_.load(std::memory_order_relaxed);
    if (patience < least) patience = least;
    if (patience > kMostPatience) patience = kMostPatience;
    return nowNanoseconds() - last > patience;
  }

  // The least idleness audioIdle waits for (20 ms). A test that must not see
  // a claim while its audio thread keeps rendering, on a machine busy enough
  // to hold that thread up for longer, asks for more.
  void setLeastPatience(std::chrono::nanoseconds least) {
    leastPatience_.store(least.count(), std::memory_order_relaxed);
  }

  // The change token: free, held by a change being built or landed, or held
  // by one posted to the audio thread and waiting to land.
  // Taken when free; false when another change holds it.
  bool tryTakeToken() { return moveToken(kTokenFree, kTokenBuilding); }
  // Taken from a poster that only waits (the audio thread, or the poster
  // itself when it lands its own change).
  bool tryTakeWaitingToken() { return moveToken(kTokenWaiting, kTokenBuilding); }
  // The holder has posted its change and now only waits.
  void markTokenWaiting() { token_.store(kTokenWaiting, std::memory_order_release); }
  void releaseToken() { token_.store(kTokenFree, std::memory_order_release); }

  // The clock every time here is read from (steady, in nanoseconds).
  static int64_t nowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

 private:
  static constexpr int64_t kLeastPatience = 20'000'000;
  static constexpr int64_t kMostPatience = 1'000'000'000;
  static constexpr int kFree = 0;
  static constexpr int kProcess = 1;
  static constexpr int kClaim = 2;
  static constexpr int kTokenFree = 0;
  static constexpr int kTokenBuilding = 1;
  static constexpr int kTokenWaiting = 2;

  bool moveToken(int from, int to) {
    return token_.compare_exchange_strong(from, to, std::memory_order_acq_rel);
  }

  std::atomic<int> owner_{kFree};
  std::atomic<int> token_{kTokenFree};
  std::atomic<int64_t> lastStart_{0};
  std::atomic<int64_t> interval_{0};
  std::atomic<int64_t> leastPatience_{kLeastPatience};
};

}  // namespace corvane
