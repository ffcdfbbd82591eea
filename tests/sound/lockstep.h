// Lockstep: a plug-in on the scalar sound path and one on a fast kernel get
// the same host calls (notes, chords past eight voices, bends, every
// controller, program, parameter and rate changes, records of random wave
// components, blocks of any length) and the same deliberate damage to their
// sound state; after every block their outputs and their whole sound state
// must agree bit for bit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/sound_kernels.h"

namespace corvane::sound {

// The first difference between two engines' sound state, or "" when they
// agree in every bit (tables, voices, envelopes, ramps, filters, rings, programs).
std::string soundStateDifference(const Engine& reference, const Engine& candidate);

class Lockstep {
 public:
  // The candidate runs `kernels`; the reference the scalar kernels.
  Lockstep(const SoundKernels& kernels, uint64_t seed);
  ~Lockstep();
  Lockstep(const Lockstep&) = delete;
  Lockstep& operator=(const Lockstep&) = delete;

  // One random host action on both plug-ins (a render among them most of the
  // time). Returns "" while they agree, else what differs.
  std::string step();
  // Output samples compared so far.
  int64_t samplesCompared() const { return samples_; }
  // Of those, the samples of blocks that began with exactly one sounding
  // voice: what the kernels' single-voice pass renders.
  int64_t soloSamplesCompared() const { return soloSamples_; }

 private:
  struct Pair;
  std::string render(int32_t frames);
  // Damage to voice `voice`, or to any one of them when it is negative.
  void damage(int voice = -1);
  void loadRandomWaves();
  WaveComponent randomComponent();
  uint32_t next(uint32_t bound);
  std::unique_ptr<Pair> pair_;
  uint64_t state_;
  int64_t samples_ = 0;
  int64_t soloSamples_ = 0;
};

}  // namespace corvane::sound
