// A bounded queue of fixed-size entries that never waits: a push or a pop
// that finds the queue full or empty says so at once, and one that races with
// another only tries again after that other has moved on. It carries the
// requests the audio thread makes while another thread is mid-change to the
// thread that finishes them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace corvane {

template <typename Entry, size_t kCapacity>
class HandoverQueue {
  static_assert(kCapacity >= 2 && (kCapacity & (kCapacity - 1)) == 0, "a power of two");

 public:
  HandoverQueue() {
    for (size_t k = 0; k < kCapacity; ++k) cells_[k].turn.store(k, std::memory_order_relaxed);
  }

  // False when the queue is full.
  bool push(const Entry& entry) {
    size_t position = tail_.load(std::memory_order_relaxed);
    for (;;) {
      Cell& cell = cells_[position & (kCapacity - 1)];
      const size_t turn = cell.turn.load(std::memory_order_acquire);
      const auto lag = static_cast<std::ptrdiff_t>(turn) - static_cast<std::ptrdiff_t>(position);
      if (lag == 0) {
        if (tail_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
          cell.entry = entry;
          cell.turn.store(position + 1, std::memory_order_release);
          return true;
        }
      } else if (lag < 0) {
        return false;
      } else {
        position = tail_.load(std::memory_order_relaxed);
      }
    }
  }

  // False when the queue is empty.
  bool pop(Entry& entry) {
    size_t position = head_.load(std::memory_order_relaxed);
    for (;;) {
      Cell& cell = cells_[position & (kCapacity - 1)];
      const size_t turn = cell.turn.load(std::memory_order_acquire);
      const auto lag =
          static_cast<std::ptrdiff_t>(turn) - static_cast<std::ptrdiff_t>(position + 1);
      if (lag == 0) {
        if (head_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
          entry = cell.entry;
          cell.turn.store(position + kCapacity, std::memory_order_release);
          return true;
        }
      } else if (lag < 0) {
        return false;
      } else {
        position = head_.load(std::memory_order_relaxed);
      }
    }
  }

  bool empty() const {
    const size_t position = head_.load(std::memory_order_acquire);
    return cells_[position & (kCapacity - 1)].turn.load(std::memory_order_acquire) != position + 1;
  }

 private:
  struct Cell {
    std::atomic<size_t> turn;
    Entry entry;
  };
  Cell cells_[kCapacity];
  std::atomic<size_t> head_{0};
  std::atomic<size_t> tail_{0};
};

}  // namespace corvane
