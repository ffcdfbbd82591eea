// The host view's publication and reads (the protocol is in the header).
#include "core/host_view.h"

#include <algorithm>
#include <cstring>

namespace corvane {

void HostViewCell::publish(const HostView& view) {
  const uint32_t sequence = sequence_.load(std::memory_order_relaxed);
  const uint32_t next = (sequence >> 1) + 1;
  // A release store too: a reader that finds it reads the copy the last
  // publication wrote, which may have been made on another thread, and must
  // see all of that copy's words.
  sequence_.store(2 * next - 1, std::memory_order_release);
  // Each word a release store, so that a reader who sees it sees the odd
  // sequence above too (no fence: ThreadSanitizer models none).
  uint32_t word = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(&view);
  std::atomic<uint32_t>* target = words_[next & 1];
  for (size_t k = 0; k < kWords; ++k) {
    std::memcpy(&word, bytes + k * sizeof word, sizeof word);
    target[k].store(word, std::memory_order_release);
  }
  sequence_.store(2 * next, std::memory_order_release);
}

uint32_t HostViewCell::read(size_t offset, size_t count, void* out) const {
  const size_t first = offset / sizeof(uint32_t);
  const size_t last = (offset + count + sizeof(uint32_t) - 1) / sizeof(uint32_t);
  unsigned char* destination = static_cast<unsigned char*>(out);
  for (;;) {
    const uint32_t before = sequence_.load(std::memory_order_acquire);
    const uint32_t generation = before >> 1;
    const std::atomic<uint32_t>* source = words_[generation & 1];
    for (size_t k = first; k < last; ++k) {
      const uint32_t word = source[k].load(std::memory_order_acquire);
      // The field's part of this word.
      const size_t wordStart = k * sizeof word;
      const size_t from = offset > wordStart ? offset - wordStart : 0;
      const size_t to = std::min(sizeof word, offset + count - wordStart);
      std::memcpy(destination + wordStart + from - offset,
                  reinterpret_cast<const unsigned char*>(&word) + from, to - from);
    }
    const uint32_t after = sequence_.load(std::memory_order_relaxed);
    // The copy read is written again only from the publication after next,
    // which marks itself with the sequence 2 * generation + 3.
    if (after - 2 * generation <= 2) return generation;
  }
}

}  // namespace corvane
