// The fast chain's feed-forward parts for a lane type S (dsp/simd_sse2.h,
// dsp/simd_avx2.h), compiled once per instruction set by
// chain_vectors_sse2.cpp, chain_vectors_avx2.cpp and chain_vectors_avx512.cpp:
// what in runEffectChain depends on no recursion, eight samples at a time
// with the very operations of the scalar steps. Each function covers the
// samples below the last whole group of lanes and returns how many; the
// caller does the rest with the scalar code.
#pragma once

#include <cstdint>

#include "dsp/biquad.h"
#include "dsp/chain_kernels.h"
#include "dsp/ensemble.h"
#include "dsp/level_delay.h"
#include "dsp/units.h"
#include "dsp/waveshaper.h"

namespace corvane {
namespace {

template <class S>
struct ChainVectorBody {
  using F = typename S::F;
  using I = typename S::I;

  static int32_t whole(int32_t n) { return n - n % S::kLanes; }

  static F flushTiny(F v) { return S::andNot(S::abs(v) < kFilterFloor, v); }

  // stepBiquad's b0 x + b1 x1 + b2 x2 of every sample, from its flushed
  // inputs after the two older ones in history[0] and history[1].
  static void feedForward(const float* history, float* feed, int32_t count, const BiquadRun& f) {
    for (int32_t i = 0; i < count; i += S::kLanes) {
      const F x = S::load(history + 2 + i);
      const F x1 = S::load(history + 1 + i);
      const F x2 = S::load(history + i);
      S::store(feed + i, f.b0 * x + f.b1 * x1 + f.b2 * x2);
    }
  }

  // The split, and the band filter's input as stepBiquad flushes it, then
  // its feed-forward half.
  static int32_t splitAndBandFeed(float* out1, float* history, float* feed, int32_t n,
                                  const BiquadRun& band) {
    const int32_t count = whole(n);
    for (int32_t i = 0; i < count; i += S::kLanes) {
      const F half = kChainSplitGain * S::load(out1 + i);
      S::store(out1 + i, half);
      S::store(history + 2 + i, flushTiny(half));
    }
    feedForward(history, feed, count, band);
    return count;
  }

  // readLevelDelay at every sample, from the running sums and positions the
  // recursion left. Ring position q after the write of sample i holds what
  // was written d = (position - q) mod length samples before it, which is
  // d.history[length + i - d]: the ring's earlier content first, from the
  // first position on, then every sample written since.
  static int32_t delayReads(const DelayReads& d, int32_t n, float* out) {
    const int32_t count = whole(n);
    const int32_t length = d.line->lineLength;
    const float lengthF = static_cast<float>(length);
    for (int32_t i = 0; i < count; i += S::kLanes) {
      const I position = S::loadi(d.positions + i);
      F m = S::load(d.sums + i) * d.line->inverseLength;
      m = S::select(m > 1.0f, S::set1(1.0f), m);
      F p = m * (lengthF - 1.0f) + S::toFloat(position);
      p = S::select(p >= lengthF, p - lengthF, p);
      p = S::select(p < 0.0f, p + lengthF, p);
      p = (p >= 0.0f) & (p < lengthF) & p;
      const I q = S::truncate(p);
      // Position q + 1 (or 0 after the last) was written one sample before
      // q, so the two sit side by side in the history: one pair read. Only
      // where q is the position just written is the other the line's oldest
      // sample, length - 1 writes back, which is history[i + 1] (+ lane).
      F here;
      F beside;
      S::pairs(d.history, S::laneIndices() + (length + i) - back(position, q, length), here,
               beside);
      const F there = S::select(q == position, S::load(d.history + i + 1), beside);
      S::store(out + i, here + (there - here) * (p - S::toFloat(q)));
    }
    return count;
  }
  // (position - q) mod length, for both inside [0, length).
  static I back(I position, I q, int32_t length) {
    const I d = position - q;
    return S::selecti(S::set1i(0) > d, d + length, d);
  }

  // The ensemble's output at every sample from its prepared weights: tap
  // c's delay back from the sample just written, and tap c + 1's where it
  // exists. The history runs back in time, as the ring does: sample i at
  // e.first - i, the one d samples before it at e.first - i + d.
  static int32_t ensembleReads(const EnsembleReads& e, int32_t n, float* out) {
    const int32_t count = whole(n);
    constexpr int32_t kLastTap = kEnsembleTaps - 1;
    for (int32_t i = 0; i < count; i += S::kLanes) {
      const I c = S::loadi(e.tapIndices + i);
      const int32_t c0 = e.tapIndices[i];
      F near;
      F far;
      F last;
      if (S::mask(c == c0) == (1 << S::kLanes) - 1 && c0 + 1 <= kLastTap) {
        // One tap through the group (it moves every few hundred samples):
        // each read is the history run backwards from one place.
        near = S::loadReversed(e.history + e.first - i + e.taps[c0] - (S::kLanes - 1));
        far = S::loadReversed(e.history + e.first - i + e.taps[c0 + 1] - (S::kLanes - 1));
        last = S::asMask(S::set1i(0));
      } else {
        last = c + 1 > kLastTap;
        const I nearDelay = S::lookUpInt(e.taps, c);
        const I farDelay = S::lookUpInt(e.taps, S::selecti(last, S::set1i(kLastTap), c + 1));
        const I written = S::set1i(e.first - i) - S::laneIndices();
        near = S::lookUp(e.history, written + nearDelay);
        far = S::lookUp(e.history, written + farDelay);
      }
      const F w = S::load(e.nearWeights + i) * near;
      S::store(out + i, S::select(last, w, w + S::load(e.farWeights + i) * far));
    }
    return count;
  }

  // The cross-mix, the high-pass's input as stepBiquad flushes it, then its
  // feed-forward half.
  static int32_t mixAndHighFeed(const float* out1, const float* out2, float crossMix,
                                float* history, float* feed, int32_t n, const BiquadRun& high) {
    const int32_t count = whole(n);
    for (int32_t i = 0; i < count; i += S::kLanes) {
      const F mixed = crossMix * S::load(out2 + i) * kPercent + S::load(out1 + i);
      S::store(history + 2 + i, flushTiny(mixed));
    }
    feedForward(history, feed, count, high);
    return count;
  }

  // shapeSample on lanes: the table's branch where the index is inside, the
  // straight continuation elsewhere (NaN and infinity among them).
  static F shape(const WaveshaperRun& r, F x) {
    const F e = S::abs(x * r.drive) * kShaperInputScale * r.scale;
    const F inside = e < r.tableEnd;
    const I i = S::truncate(inside & e);
    F t0;
    F t1;
    S::pairs(r.table, i, t0, t1);
    const F read = t0 + (t1 - t0) * (e - S::toFloat(i));
    const F straight = r.last + r.lastSlope * (e - r.lastIndex);
    const F y = S::select(inside, read, straight);
    return S::select(x >= 0.0f, y, S::negate(y));
  }

  // The waveshaper (when there is one) and the output gains.
  static int32_t shapeAndPan(float* out1, float* out2, int32_t n, const WaveshaperRun* shaper,
                             float firstGain, float secondGain) {
    const int32_t count = whole(n);
    for (int32_t i = 0; i < count; i += S::kLanes) {
      const F x = S::load(out1 + i);
      const F main = shaper != nullptr ? shape(*shaper, x) : x;
      S::store(out2 + i, secondGain * main);
      S::store(out1 + i, firstGain * main);
    }
    return count;
  }
};

}  // namespace
}  // namespace corvane
