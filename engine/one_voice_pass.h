// The voice pass for a single sounding voice, the usual case of a melodic
// line: its cost follows that one voice. Everything runs in one loop of
// plain float registers, each value through renderVoiceSample's and
// stepEnvelope's very operations in their order. What an envelope does over
// the pass is classified as the four-lane pass does it (engine/voice_pass.h,
// lane 0): a constant one is one value; one held in a fixed segment is
// evaluated for the whole pass first, eight samples at a time in the wide
// lanes (its levels depend on the time alone), one on its release line
// sample by sample; only a pass with an envelope that may cross segments
// has the four-lane code evaluate its envelopes.
// A position is taken as it is when it lies inside the table, which is what
// reducePosition gives it, and handed to reducePosition otherwise: the wraps
// are rare, predicted branches, so no phase waits on a compare and a blend.
#pragma once

#include <cstdint>

#include "dsp/simd_narrow.h"
#include "engine/envelope.h"
#include "engine/midi_codes.h"
#include "engine/voice_kernels.h"
#include "engine/voice_pass.h"
#include "engine/voice_render.h"

namespace corvane {
namespace {

// W is the widest lane type of the instruction set, for levels along time.
template <class W>
struct OneVoicePass {
  using S = Narrow<1>;
  using Body = VoicePassBody<S>;
  using Wide = VoicePassBody<W>;

  static float first(S::F a) { return _mm_cvtss_f32(a.v); }

  // An envelope's levels over a pass, each sample's as Body::envelopes
  // gives it. One that keeps its level throughout:
  struct Constant {
    float value;
    float at(int32_t) const { return value; }
  };
  // One inside a fixed segment (held) or on its release line: what
  // Body::heldLevelIn and Body::releasedLevel read, lane 0. Its levels are
  // computed for the whole pass before the loop (Evaluated then).
  struct InSegment {
    bool held;
    bool past3;
    bool releaseOver;  // the release ends whatever the time
    int32_t t0;
    int32_t curveSize;
    const float* curve;
    float us, keyFactor;
    float start, goal, base, inverse;
    float heldLevel, releaseLevel, releaseEnd, inverseRelease;

    float releasedLevel(float tau) const {
      if (releaseOver || tau >= releaseEnd) return 0.0f;
      return heldLevel + (releaseLevel - heldLevel) * tau * inverseRelease;
    }
    float releasedAt(int32_t k) const {
      return releasedLevel(keyFactor * (static_cast<float>(t0 + k) * us));
    }
  };
  // One whose levels are in the scratch, a row per sample.
  struct Evaluated {
    const float* levels;
    float at(int32_t k) const { return levels[k * kLanes]; }
  };
  // What classify found.
  struct Envelope {
    bool constant;
    Constant value;
    InSegment segment;
  };

  // Envelope `index` over a pass of `length` samples, as Body::envelopes
  // would evaluate it; false when it may cross a segment.
  static bool classify(const VoiceScratch& s, int index, const Body::Lanes& lanes, int32_t length,
                       Envelope& out) {
    const VoiceLanes& v = s.lanes;
    const LaneEnvelope& env = v.envelopes[index];
    const S::I t0 = S::loadi(v.elapsed) + (index == 1 ? 1 : 0);
    const S::F us = S::load(v.usPerSample);
    const S::F T = S::toFloat(t0) * us;
    const S::F last = S::toFloat(t0 + (length - 1)) * us;
    switch (Body::courseOf(env, T, last, us, lanes)) {
      case Body::Course::constant:
        out.constant = true;
        out.value.value = first(Body::level(env, T, lanes, v.curve, v.curveSize));
        return true;
      case Body::Course::fixedSegment:
        break;
      case Body::Course::general:
        return false;
    }
    const S::F keyFactor = S::load(env.keyFactor);
    const Body::Segment g = Body::segmentOf(env, Body::passed(env, keyFactor * T));
    out.constant = false;
    InSegment& in = out.segment;
    in.held = (S::mask(lanes.held) & 1) != 0;
    in.past3 = (S::mask(g.past3) & 1) != 0;
    in.releaseOver = env.releaseZero[0] != 0 || (S::mask(Body::stoppedClock(env)) & 1) != 0;
    in.t0 = _mm_cvtsi128_si32(t0.v);
    in.curveSize = v.curveSize;
    in.curve = v.curve;
    in.us = v.usPerSample[0];
    in.keyFactor = env.keyFactor[0];
    in.start = first(g.start);
    in.goal = first(g.goal);
    in.base = first(g.base);
    in.inverse = first(g.inverse);
    in.heldLevel = env.heldLevel[0];
    in.releaseLevel = env.levels[4][0];
    in.releaseEnd = env.releaseEnd[0];
    in.inverseRelease = env.inverseRelease[0];
    return true;
  }

  static float wrapped(float x, float n) {
    if (__builtin_expect(x >= 0.0f && x < n, 1)) return x;
    return reducePositionOutOfLine(x, n);
  }

  // readTable of a position inside [0, n); entry n repeats entry 0.
  static float readInside(const float* table, float p) {
    const auto i0 = static_cast<int32_t>(p);
    const float t0 = table[i0];
    return t0 + (table[i0 + 1] - t0) * (p - static_cast<float>(i0));
  }

  // The pass through the three envelopes' levels e0, e1 and e2.
  template <class E0, class E1, class E2>
  static int32_t render(VoiceScratch& s, const Body::Lanes& lanes, int32_t start, int32_t length,
                        float* mix, const E0 e0s, const E1 e1s, const E2 e2s) {
    const VoiceLanes& v = s.lanes;
    const float n = static_cast<float>(v.tableLength);
    const float* const lfoTable = v.lfo;
    const float* const modulatorTable = v.modulator;
    const float* const carrierTable = v.carrier;
    const float noteStep = v.noteStep[0];
    const float lfoStep = v.lfoStep[0];
    const float velocity = v.velocity[0];
    const float modDepth = v.modDepth;
    const float lfoDepth = v.lfoDepth;
    const float* const bend = s.bend + start;
    const float* const gain = s.gain + start;
    const bool released = lanes.anyReleased;
    float pm = v.pmPhase[0];
    float carrier = v.carrierPhase[0];
    float lfo = v.lfoPhase[0];
    float levels[3] = {};
    int32_t count = length;
    bool ended = false;
    for (int32_t k = 0; k < length; ++k) {
      const float e0 = e0s.at(k);
      const float e1 = e1s.at(k);
      const float e2 = e2s.at(k);
      const float l = readInside(lfoTable, lfo);
      const float m = readInside(modulatorTable, pm);
      const float a = readInside(
          carrierTable,
          wrapped(pm + m * (modDepth * e2) * (lfoDepth * l * kLfoDisplacementPercent + 1.0f), n));
      const float b = readInside(carrierTable, carrier);
      const float contribution = (b * e0 + e0 * a) * velocity * kInv127;
      // The scalar sum over voices starts at +0, which turns a -0 into +0.
      float sum = 0.0f;
      sum += contribution;
      mix[k] = sum * gain[k];
      const float step = noteStep * bend[k];
      pm = wrapped(pm + e1 * step, n);
      carrier = wrapped(carrier + (lfoDepth * l * kLfoPitchWobble + 1.0f) * step, n);
      lfo = wrapped(lfo + lfoStep, n);
      // A released voice ends on the sample whose amplitude is 0 or not a number.
      if (released && (e0 == 0.0f || e0 != e0)) {
        count = k + 1;
        ended = true;
        break;
      }
    }
    levels[0] = e0s.at(count - 1);
    levels[1] = e1s.at(count - 1);
    levels[2] = e2s.at(count - 1);
    for (int e = 0; e < 3; ++e) S::store(s.envelope[e][count - 1], S::set1(levels[e]));
    Body::storeBack(s, lanes, {S::set1(pm), S::set1(carrier), S::set1(lfo)}, count,
                    ended ? lanes.released : Body::zero());
    return count;
  }

  // render with each envelope as classify found it.
  template <class... Chosen>
  static int32_t renderAs(VoiceScratch& s, const Body::Lanes& lanes, int32_t start, int32_t length,
                          float* mix, const Envelope* envelopes, Chosen... chosen) {
    if constexpr (sizeof...(Chosen) == 3) {
      return render(s, lanes, start, length, mix, chosen...);
    } else {
      constexpr int kIndex = sizeof...(Chosen);
      const Envelope& e = envelopes[kIndex];
      if (e.constant) return renderAs(s, lanes, start, length, mix, envelopes, chosen..., e.value);
      if (e.segment.held) {
        heldLevels(s, kIndex, e.segment, length);
      } else {
        for (int32_t k = 0; k < length; ++k) s.envelope[kIndex][k][0] = e.segment.releasedAt(k);
      }
      return renderAs(s, lanes, start, length, mix, envelopes, chosen...,
                      Evaluated{s.envelope[kIndex][0]});
    }
  }

  // A held envelope's levels over the pass, W::kLanes samples at a time:
  // the levels of one segment depend on the time alone.
  static void heldLevels(VoiceScratch& s, int index, const InSegment& e, int32_t length) {
    static constexpr int32_t kOffsets[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    static_assert(W::kLanes <= 16 && kPassLength % W::kLanes == 0);
    const typename Wide::Segment g{W::set1(e.start), W::set1(e.goal), W::set1(e.base),
                                   W::set1(e.inverse), W::asMask(W::set1i(e.past3 ? -1 : 0))};
    const typename W::I offsets = W::loadi(kOffsets);
    const typename W::F us = W::set1(e.us);
    const typename W::F keyFactor = W::set1(e.keyFactor);
    float levels[W::kLanes];
    for (int32_t k = 0; k < length; k += W::kLanes) {
      const typename W::F tau = keyFactor * (W::toFloat(offsets + (e.t0 + k)) * us);
      W::store(levels, Wide::heldLevelIn(g, tau, e.curve, e.curveSize));
      const int32_t count = length - k < W::kLanes ? length - k : W::kLanes;
      for (int32_t j = 0; j < count; ++j) s.envelope[index][k + j][0] = levels[j];
    }
  }

  static int32_t run(VoiceScratch& s, int32_t start, int32_t length, float* mix) {
    Body::Lanes lanes;
    lanes.active = S::asMask(S::loadi(s.lanes.active));
    lanes.held = lanes.active & S::asMask(S::loadi(s.lanes.held));
    lanes.released = S::andNot(lanes.held, lanes.active);
    lanes.anyHeld = S::mask(lanes.held) != 0;
    lanes.anyReleased = S::mask(lanes.released) != 0;

    Envelope envelopes[3];
    bool classified = true;
    for (int e = 0; e < 3 && classified; ++e)
      classified = classify(s, e, lanes, length, envelopes[e]);
    if (classified) return renderAs(s, lanes, start, length, mix, envelopes);
    Body::envelopes(s, lanes, length);
    return render(s, lanes, start, length, mix, Evaluated{s.envelope[0][0]},
                  Evaluated{s.envelope[1][0]}, Evaluated{s.envelope[2][0]});
  }
};

}  // namespace
}  // namespace corvane
