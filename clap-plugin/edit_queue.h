// The editor's edits on their way to the host: the user-interface thread puts
// each note (begin, value, end) in, and the next process or flush call takes
// them out and pushes them as CLAP events. One writer, one reader, no lock.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace corvane {

enum class EditKind : uint8_t { begin, value, end };

struct Edit {
  EditKind kind;
  int32_t index;  // the parameter's index
  float value;
};

// Enough for seconds of dragging between two blocks. When a host neither
// processes nor flushes for longer, values are dropped before the room for
// begins and ends runs out, so every begun gesture still ends.
constexpr uint32_t kEditQueueSize = 1024;
constexpr uint32_t kRoomKeptForGestures = 64;

class EditQueue {
 public:
  // The writer; false when the edit was dropped.
  bool put(const Edit& edit) {
    const uint32_t head = head_.load(std::memory_order_relaxed);
    const uint32_t used = head - tail_.load(std::memory_order_acquire);
    const uint32_t limit =
        edit.kind == EditKind::value ? kEditQueueSize - kRoomKeptForGestures : kEditQueueSize;
    if (used >= limit) return false;
    slots_[head % kEditQueueSize] = edit;
    head_.store(head + 1, std::memory_order_release);
    return true;
  }
  // The reader: the oldest edit, or false when there is none.
  bool peek(Edit& edit) const {
    const uint32_t tail = tail_.load(std::memory_order_relaxed);
    if (tail == head_.load(std::memory_order_acquire)) return false;
    edit = slots_[tail % kEditQueueSize];
    return true;
  }
  void drop() { tail_.store(tail_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }
  bool empty() const {
    return tail_.load(std::memory_order_relaxed) == head_.load(std::memory_order_acquire);
  }

 private:
  std::array<Edit, kEditQueueSize> slots_{};
  std::atomic<uint32_t> head_{0};
  std::atomic<uint32_t> tail_{0};
};

}  // namespace corvane
