// What read-backs answer from: the state a host can read back (the twenty
// records, the current program, the live filters' frequencies) as the engine's
// owner last published it, readable on any thread, the audio thread included,
// without waiting for anyone.
//
// Two copies under a sequence number. The one writer of the moment (whoever
// owns the engine: the audio thread in a block, or a thread that changes state
// while nothing renders) fills the copy readers are not pointed at, then
// advances the sequence. A reader takes the copy the sequence points at and
// reads again only when a writer has finished a whole publication and begun
// the next during its read: a writer that stalls, even mid-publication, never
// holds a reader up. Every word is an atomic, so the copies are never read
// and written in a data race.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/program_record.h"

namespace corvane {

struct HostView {
  ProgramRecord programs[kNumPrograms];
  int32_t currentProgram;
  float highPass;  // the live filters' frequencies
  float lowPass;
};
static_assert(sizeof(HostView) % sizeof(uint32_t) == 0);
static_assert(std::is_trivially_copyable_v<HostView>);

class HostViewCell {
 public:
  // The engine's owner only: makes view the one readers get.
  void publish(const HostView& view);
  // Copies count bytes of the view from offset (a field's offsetof and size)
  // into out, all of one publication, and answers its generation (which
  // changes with every publication); any thread.
  uint32_t read(size_t offset, size_t count, void* out) const;
  // The whole view.
  uint32_t read(HostView& out) const { return read(0, sizeof out, &out); }

 private:
  static constexpr size_t kWords = sizeof(HostView) / sizeof(uint32_t);
  std::atomic<uint32_t> sequence_{0};  // twice the generation, plus one while writing
  std::atomic<uint32_t> words_[2][kWords] = {};
};

}  // namespace corvane
