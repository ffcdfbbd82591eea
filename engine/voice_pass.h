// One pass of the fast voice path, written once for any lane type S and
// compiled once per instruction set by voice_pass_sse2.cpp,
// voice_pass_avx2.cpp and voice_pass_avx512.cpp: eight lanes for five to
// eight voices (dsp/simd_sse2.h, dsp/simd_avx2.h), four for two to four
// (dsp/simd_narrow.h; a single voice has a pass of its own,
// engine/one_voice_pass.h, built on this one's envelopes). Lane j carries
// the j-th sounding voice through the very operations of renderVoiceSample
// and stepEnvelope, in their order; what differs is only the grouping: all
// envelopes of the pass first, then the phases, then the table reads, then
// the sum in voice order. Tables are read as neighbour pairs (S::pairs),
// which the wavetables' spare entry allows without a wrap test.
#pragma once

#include <cstdint>

#include "engine/envelope.h"
#include "engine/midi_codes.h"
#include "engine/voice_kernels.h"
#include "engine/voice_render.h"

namespace corvane {
namespace {

template <class S>
struct VoicePassBody {
  using F = typename S::F;
  using I = typename S::I;
  static constexpr int kWidth = S::kLanes;
  static constexpr int kEveryLane = (1 << kWidth) - 1;

  static F zero() { return S::set1(0.0f); }
  static F allLanes() { return S::asMask(S::set1i(-1)); }
  static bool all(F m) { return S::mask(m) == kEveryLane; }

  // Which lanes sound, and how, for the whole pass.
  struct Lanes {
    F active;
    F held;
    F released;
    bool anyHeld;
    bool anyReleased;
  };

  // The phases after the pass's last sample, for storeBack.
  struct Phases {
    F pm;
    F carrier;
    F lfo;
  };

  // The read of a position already inside [0, n): readTable without its
  // reduction, which would leave such a position as it is; entry n repeats
  // entry 0, which is readTable's wrap of i0 + 1.
  static F readAt(const float* table, F p) {
    const I i0 = S::truncate(p);
    F t0;
    F t1;
    S::pairs(table, i0, t0, t1);
    return t0 + (t1 - t0) * (p - S::toFloat(i0));
  }

  // reducePosition lane by lane: one wrap up or down, which is what it does
  // whenever the result lies inside [0, n). Every other lane (fmod needed,
  // not finite, a sum that rounds up to n) goes to the scalar function. A
  // silent lane, whose envelope values may be anything a voice left, reads
  // as +0, so its table reads stay inside the tables.
  static F reduce(F x, F n, float length, F active) {
    F y = S::select(x >= n, x - n, S::select(x < 0.0f, x + n, x));
    const F inside = (y >= 0.0f) & (y < n);
    y = active & y;
    const int lanes = S::mask(S::andNot(inside, active));
    return lanes != 0 ? reduceSlowly(x, y, length, lanes) : y;
  }

  __attribute__((noinline)) static F reduceSlowly(F x, F r, float length, int lanes) {
    float xs[kLanes];
    float rs[kLanes];
    S::store(xs, x);
    S::store(rs, r);
    for (int j = 0; j < kWidth; ++j) {
      if ((lanes >> j) & 1) rs[j] = reducePositionOutOfLine(xs[j], length);
    }
    return S::load(rs);
  }

  // reducePosition of x = p + d for a phase p inside [0, n) and a step with
  // |d| <= n / 2 (checked for the pass beforehand): x lies in [-n/2, 3n/2),
  // so one exact subtraction, or one addition that can round up to n only,
  // which reducePosition then takes as 0. Ascending steps (d >= 0) need
  // only the subtraction, descending ones only the addition.
  enum class Wrap : int8_t { ascending, descending, either };
  template <Wrap kWrap>
  static F wrapOnce(F x, F n) {
    if constexpr (kWrap == Wrap::ascending) return S::select(x >= n, x - n, x);
    const F up = S::select(x < 0.0f, x + n, x);
    const F y = kWrap == Wrap::descending ? up : S::select(x >= n, x - n, up);
    return S::andNot(y >= n, y);
  }

  // Where a release ends at once whatever the time: its key factor stops or
  // reverses the clock.
  static F stoppedClock(const LaneEnvelope& e) {
    return S::andNot(S::load(e.keyFactor) >= envelope_detail::kSmallestRunningKeyFactor,
                     allLanes());
  }

  // heldLevel's choice of segment: which of E0..E3 tau has passed. Only the
  // last one passed matters, and with a time axis that grows it never falls
  // back.
  struct Passed {
    F past0, past1, past2, past3;
  };
  static Passed passed(const LaneEnvelope& e, F tau) {
    return {tau > S::load(e.ends[0]), tau > S::load(e.ends[1]), tau > S::load(e.ends[2]),
            tau > S::load(e.ends[3])};
  }

  // What heldLevel takes from the segment: the levels it runs between, where
  // it starts and the inverse of its length.
  struct Segment {
    F start, goal, base, inverse, past3;
  };
  static Segment segmentOf(const LaneEnvelope& e, const Passed& p) {
    const F l1 = S::load(e.levels[1]);
    const F l2 = S::load(e.levels[2]);
    const F l3 = S::load(e.levels[3]);
    // The first test that holds, in the order tau > E3, E2, E1, E0: later
    // selects override earlier ones.
    F start = S::select(p.past0, l1, S::load(e.levels[0]));
    F goal = l1;
    F base = p.past0 & S::load(e.ends[0]);
    F inverse = S::select(p.past0, S::load(e.inverseDurations[1]), S::load(e.inverseDurations[0]));
    start = S::select(p.past1, l1, start);
    goal = S::select(p.past1, l2, goal);
    base = S::select(p.past1, S::load(e.ends[1]), base);
    inverse = S::select(p.past1, S::load(e.inverseDurations[2]), inverse);
    start = S::select(p.past2, l2, start);
    goal = S::select(p.past2, l3, goal);
    base = S::select(p.past2, S::load(e.ends[2]), base);
    inverse = S::select(p.past2, S::load(e.inverseDurations[3]), inverse);
    start = S::select(p.past3, l3, start);
    goal = S::select(p.past3, l3, goal);
    return {start, goal, base, inverse, p.past3};
  }

  // heldLevel inside a known segment: the rise curve read across it.
  static F heldLevelIn(const Segment& g, F tau, const float* curve, int32_t curveSize) {
    // tau - 0 is tau itself, -0 and NaN included: the rise needs no case of its own.
    F x = (tau - g.base) * g.inverse;
    x = S::andNot(g.past3, x);
    // clampUnit
    x = (x >= 0.0f) & x;
    x = S::select(x > 1.0f, S::set1(1.0f), x);
    // readCurve
    const F y = x * S::toFloat(S::set1i(curveSize));
    const I i = S::truncate(y);
    const F last = i + 1 > curveSize - 1;
    F c0;
    F c1;
    S::pairs(curve, S::selecti(last, S::set1i(0), i), c0, c1);
    F c = c0 + (c1 - c0) * (y - S::toFloat(i));
    c = S::select(last, S::set1(1.0f), c);
    return g.start + (g.goal - g.start) * c;
  }

  // The released branch of stepEnvelope: the straight line from the held
  // level, or 0 once the release is over.
  static F releasedLevel(const LaneEnvelope& e, F tau) {
    const F h = S::load(e.heldLevel);
    const F ended =
        stoppedClock(e) | (tau >= S::load(e.releaseEnd)) | S::asMask(S::loadi(e.releaseZero));
    const F line = h + (S::load(e.levels[4]) - h) * tau * S::load(e.inverseRelease);
    return S::andNot(ended, line);
  }

  // How much of stepEnvelope an envelope needs over a pass: a constant one
  // keeps one level (held in the sustain, or released past the end); in a
  // fixed one every held lane stays in one segment; a general one is
  // evaluated whole at every sample.
  enum class Course : int8_t { constant, fixedSegment, general };

  // The time axis only grows where the key factor is positive and the time
  // unit not negative: a lane that is in a segment (or past the release) at
  // the pass's first sample and at its last is there throughout.
  static Course courseOf(const LaneEnvelope& e, F first, F last, F us, const Lanes& lanes) {
    const F keyFactor = S::load(e.keyFactor);
    const F tau = keyFactor * first;
    const F growing = (keyFactor > 0.0f) & (us >= 0.0f);
    const F silent = S::andNot(lanes.active, allLanes());
    const F sustained = growing & (tau > S::load(e.ends[3]));
    const F over = S::asMask(S::loadi(e.releaseZero)) | stoppedClock(e) |
                   (growing & (tau >= S::load(e.releaseEnd)));
    if (all(S::select(lanes.held, sustained, over) | silent)) return Course::constant;
    // What tau has passed at the first sample it has passed at the last: a
    // lane stays in its segment unless the last has passed one more end.
    const Passed a = passed(e, tau);
    const Passed b = passed(e, keyFactor * last);
    const F onward = S::andNot(a.past0, b.past0) | S::andNot(a.past1, b.past1) |
                     S::andNot(a.past2, b.past2) | S::andNot(a.past3, b.past3);
    return all(S::andNot(lanes.held, allLanes()) | S::andNot(onward, growing))
               ? Course::fixedSegment
               : Course::general;
  }

  // stepEnvelope for held and released lanes at elapsed microseconds T.
  static F level(const LaneEnvelope& e, F T, const Lanes& lanes, const float* curve,
                 int32_t curveSize) {
    const F tau = S::load(e.keyFactor) * T;
    const F held =
        lanes.anyHeld ? heldLevelIn(segmentOf(e, passed(e, tau)), tau, curve, curveSize) : zero();
    const F released = lanes.anyReleased ? releasedLevel(e, tau) : zero();
    return S::select(lanes.held, held, released);
  }

  // The three stepEnvelope calls of every sample of the pass, envelope by
  // envelope: 0 and 2 see the elapsed time of the sample, 1 the time after
  // the increment.
  static void envelopes(VoiceScratch& s, const Lanes& lanes, int32_t length) {
    const VoiceLanes& v = s.lanes;
    const I elapsed = S::loadi(v.elapsed);
    const F us = S::load(v.usPerSample);
    for (int e = 0; e < 3; ++e) {
      const LaneEnvelope& env = v.envelopes[e];
      const I t0 = elapsed + (e == 1 ? 1 : 0);
      const F T = S::toFloat(t0) * us;
      const F first = level(env, T, lanes, v.curve, v.curveSize);
      S::store(s.envelope[e][0], first);
      const F last = S::toFloat(t0 + (length - 1)) * us;
      switch (courseOf(env, T, last, us, lanes)) {
        case Course::constant:
          for (int32_t k = 1; k < length; ++k) S::store(s.envelope[e][k], first);
          break;
        case Course::fixedSegment: {
          const F keyFactor = S::load(env.keyFactor);
          const Segment g = segmentOf(env, passed(env, keyFactor * T));
          for (int32_t k = 1; k < length; ++k) {
            const F tau = keyFactor * (S::toFloat(t0 + k) * us);
            const F held = heldLevelIn(g, tau, v.curve, v.curveSize);
            const F released = lanes.anyReleased ? releasedLevel(env, tau) : zero();
            S::store(s.envelope[e][k], S::select(lanes.held, held, released));
          }
          break;
        }
        case Course::general:
          for (int32_t k = 1; k < length; ++k) {
            const F time = S::toFloat(t0 + k) * us;
            S::store(s.envelope[e][k], level(env, time, lanes, v.curve, v.curveSize));
          }
          break;
      }
    }
  }

  // The end of a released voice: on the sample whose amplitude is 0 or not a
  // number. The pass ends with that sample; `ended` marks the lanes that end.
  static int32_t endOfRelease(const VoiceScratch& s, const Lanes& lanes, int32_t length, F& ended) {
    ended = zero();
    for (int32_t k = 0; lanes.anyReleased && k < length; ++k) {
      const F amplitude = S::load(s.envelope[0][k]);
      ended = lanes.released & ((amplitude == 0.0f) | S::isNan(amplitude));
      if (S::mask(ended) != 0) return k + 1;
    }
    return length;
  }

  // The LFO read and the three phase advances, sample by sample, as
  // renderVoiceSample stores each phase, noting the phases each sample reads.
  // pmStep holds each sample's e1 x step, step its noteStep x bend.
  static Phases phasesInGeneral(VoiceScratch& s, const Lanes& lanes, int32_t count) {
    const VoiceLanes& v = s.lanes;
    const float length32 = static_cast<float>(v.tableLength);
    const F n = S::set1(length32);
    const F lfoStep = S::load(v.lfoStep);
    Phases p{S::load(v.pmPhase), S::load(v.carrierPhase), S::load(v.lfoPhase)};
    for (int32_t k = 0; k < count; ++k) {
      const F l = readAt(v.lfo, p.lfo);
      S::store(s.lfoValue[k], l);
      S::store(s.pmPhase[k], p.pm);
      S::store(s.carrierPhase[k], p.carrier);
      p.pm = reduce(p.pm + S::load(s.pmStep[k]), n, length32, lanes.active);
      p.carrier = reduce(p.carrier + (v.lfoDepth * l * kLfoPitchWobble + 1.0f) * S::load(s.step[k]),
                         n, length32, lanes.active);
      p.lfo = reduce(p.lfo + lfoStep, n, length32, lanes.active);
    }
    return p;
  }

  // The same where every pm step lies in [0, n/2] and every LFO step wraps
  // as kLfoWrap: their reductions need no test. The carrier's step depends on
  // the LFO's value, so its reductions are checked as they go, and the pass
  // is redone in general (nothing is stored yet) should one fall outside:
  // false then.
  template <Wrap kLfoWrap>
  static bool phasesBounded(VoiceScratch& s, int32_t count, Phases& p) {
    const VoiceLanes& v = s.lanes;
    const F n = S::set1(static_cast<float>(v.tableLength));
    const F lfoStep = S::load(v.lfoStep);
    F inside = allLanes();
    for (int32_t k = 0; k < count; ++k) {
      const F l = readAt(v.lfo, p.lfo);
      S::store(s.lfoValue[k], l);
      S::store(s.pmPhase[k], p.pm);
      S::store(s.carrierPhase[k], p.carrier);
      p.pm = wrapOnce<Wrap::ascending>(p.pm + S::load(s.pmStep[k]), n);
      const F x = p.carrier + (v.lfoDepth * l * kLfoPitchWobble + 1.0f) * S::load(s.step[k]);
      p.carrier = S::select(x >= n, x - n, x);
      inside = inside & (x >= 0.0f) & (p.carrier < n);
      p.lfo = wrapOnce<kLfoWrap>(p.lfo + lfoStep, n);
    }
    return all(inside);
  }

  static Phases phases(VoiceScratch& s, const Lanes& lanes, int32_t start, int32_t count) {
    const VoiceLanes& v = s.lanes;
    const F noteStep = S::load(v.noteStep);
    const F half = S::set1(static_cast<float>(v.tableLength) * 0.5f);
    // Every lane's steps, silent ones too: they must stay at +0 without the
    // masks of the general reduction.
    F ascending = allLanes();
    for (int32_t k = 0; k < count; ++k) {
      const F step = noteStep * s.bend[start + k];
      const F d = S::load(s.envelope[1][k]) * step;
      S::store(s.step[k], step);
      S::store(s.pmStep[k], d);
      ascending = ascending & (d >= 0.0f) & (half >= d) & (step >= 0.0f);
    }
    const F lfoStep = S::load(v.lfoStep);
    const F lfoUp = (lfoStep >= 0.0f) & (half >= lfoStep);
    const F lfoDown = S::andNot(lfoStep > 0.0f, lfoStep >= zero() - half);
    const Phases before{S::load(v.pmPhase), S::load(v.carrierPhase), S::load(v.lfoPhase)};
    if (all(ascending)) {
      Phases p = before;
      if (all(lfoUp) && phasesBounded<Wrap::ascending>(s, count, p)) return p;
      p = before;
      if (all(lfoDown) && phasesBounded<Wrap::descending>(s, count, p)) return p;
      p = before;
      if (all(lfoUp | lfoDown) && phasesBounded<Wrap::either>(s, count, p)) return p;
    }
    return phasesInGeneral(s, lanes, count);
  }

  // The four table reads and the contribution of every lane and sample, then
  // the mix: the contributions summed in voice order, times the gain.
  static void readAndSum(VoiceScratch& s, const Lanes& lanes, int32_t start, int32_t count,
                         float* mix) {
    const VoiceLanes& v = s.lanes;
    const float length32 = static_cast<float>(v.tableLength);
    const F n = S::set1(length32);
    const F velocity = S::load(v.velocity);
    for (int32_t k = 0; k < count; ++k) {
      const F p = S::load(s.pmPhase[k]);
      const F l = S::load(s.lfoValue[k]);
      const F e0 = S::load(s.envelope[0][k]);
      const F m = readAt(v.modulator, p);
      const F shifted = p + m * (v.modDepth * S::load(s.envelope[2][k])) *
                                (v.lfoDepth * l * kLfoDisplacementPercent + 1.0f);
      const F a = readAt(v.carrier, reduce(shifted, n, length32, lanes.active));
      const F b = readAt(v.carrier, S::load(s.carrierPhase[k]));
      const F contribution = (b * e0 + e0 * a) * velocity * kInv127;
      S::store(s.contribution[k], lanes.active & contribution);
    }
    // Silent lanes add +0, which leaves any sum as it is: the sum starts at +0
    // and so is never -0.
    S::sumInVoiceOrder(s.contribution, s.gain + start, mix, count);
  }

  // What the pass leaves in the sounding lanes: phases, elapsed time, the
  // envelopes' last levels, and the end of the voices that ended.
  static void storeBack(VoiceScratch& s, const Lanes& lanes, const Phases& p, int32_t count,
                        F ended) {
    VoiceLanes& v = s.lanes;
    const I elapsed = S::loadi(v.elapsed);
    S::store(v.pmPhase, S::select(lanes.active, p.pm, S::load(v.pmPhase)));
    S::store(v.carrierPhase, S::select(lanes.active, p.carrier, S::load(v.carrierPhase)));
    S::store(v.lfoPhase, S::select(lanes.active, p.lfo, S::load(v.lfoPhase)));
    S::storei(v.elapsed, S::selecti(lanes.active, elapsed + count, elapsed));
    for (int e = 0; e < 3; ++e) {
      LaneEnvelope& env = v.envelopes[e];
      const F last = S::load(s.envelope[e][count - 1]);
      S::store(env.level, S::select(lanes.active, last, S::load(env.level)));
      S::store(env.heldLevel, S::select(lanes.held, last, S::load(env.heldLevel)));
    }
    S::storei(v.active, S::selecti(ended, S::set1i(0), S::loadi(v.active)));
  }

  static int32_t run(VoiceScratch& s, int32_t start, int32_t length, float* mix) {
    Lanes lanes;
    lanes.active = S::asMask(S::loadi(s.lanes.active));
    lanes.held = lanes.active & S::asMask(S::loadi(s.lanes.held));
    lanes.released = S::andNot(lanes.held, lanes.active);
    lanes.anyHeld = S::mask(lanes.held) != 0;
    lanes.anyReleased = S::mask(lanes.released) != 0;

    envelopes(s, lanes, length);
    F ended;
    const int32_t count = endOfRelease(s, lanes, length, ended);
    const Phases p = phases(s, lanes, start, count);
    readAndSum(s, lanes, start, count, mix);
    storeBack(s, lanes, p, count, ended);
    return count;
  }
};

}  // namespace
}  // namespace corvane
