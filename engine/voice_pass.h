// One pass of the fast voice path, written once for any SIMD flavour S
// (dsp/simd_sse2.h, dsp/simd_avx2.h) and compiled once per instruction set by
// voice_pass_sse2.cpp, voice_pass_avx2.cpp and voice_pass_avx512.cpp (the
// AVX2 flavour in AVX-512 encodings). Lane j carries voice j through
// the very operations of renderVoiceSample and stepEnvelope, in their order;
// what differs is only the grouping: all envelopes of the pass first, then
// the phases, then the table reads, then the sum in voice order.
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

  static F zero() { return S::set1(0.0f); }
  static F allLanes() { return S::asMask(S::set1i(-1)); }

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
  // reduction, which would leave such a position as it is.
  static F readAt(const float* table, I n, F p) {
    const I i0 = S::truncate(p);
    I i1 = i0 + 1;
    i1 = S::selecti(i1 == n, S::set1i(0), i1);
    const F t0 = S::gather(table, i0);
    const F t1 = S::gather(table, i1);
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
    for (int j = 0; j < kLanes; ++j) {
      if ((lanes >> j) & 1) rs[j] = reducePositionOutOfLine(xs[j], length);
    }
    return S::load(rs);
  }

  // Where a release ends at once whatever the time: its key factor stops or
  // reverses the clock.
  static F stoppedClock(const LaneEnvelope& e) {
    return S::andNot(S::load(e.keyFactor) >= envelope_detail::kSmallestRunningKeyFactor,
                     allLanes());
  }

  // heldLevel: the segment tau lies in, then the rise curve read across it.
  static F heldLevel(const LaneEnvelope& e, F tau, const float* curve, int32_t curveSize) {
    const F e0 = S::load(e.ends[0]);
    const F e1 = S::load(e.ends[1]);
    const F e2 = S::load(e.ends[2]);
    const F e3 = S::load(e.ends[3]);
    const F l1 = S::load(e.levels[1]);
    const F l2 = S::load(e.levels[2]);
    const F l3 = S::load(e.levels[3]);
    // The first test that holds, in the order tau > E3, E2, E1, E0: later
    // selects override earlier ones.
    const F past0 = tau > e0;
    const F past1 = tau > e1;
    const F past2 = tau > e2;
    const F past3 = tau > e3;
    F start = S::select(past0, l1, S::load(e.levels[0]));
    F goal = l1;
    F base = past0 & e0;
    F inverse = S::select(past0, S::load(e.inverseDurations[1]), S::load(e.inverseDurations[0]));
    start = S::select(past1, l1, start);
    goal = S::select(past1, l2, goal);
    base = S::select(past1, e1, base);
    inverse = S::select(past1, S::load(e.inverseDurations[2]), inverse);
    start = S::select(past2, l2, start);
    goal = S::select(past2, l3, goal);
    base = S::select(past2, e2, base);
    inverse = S::select(past2, S::load(e.inverseDurations[3]), inverse);
    // tau - 0 is tau itself, -0 and NaN included: the rise needs no case of its own.
    F x = (tau - base) * inverse;
    start = S::select(past3, l3, start);
    goal = S::select(past3, l3, goal);
    x = S::andNot(past3, x);
    // clampUnit
    x = (x >= 0.0f) & x;
    x = S::select(x > 1.0f, S::set1(1.0f), x);
    // readCurve
    const F y = x * S::toFloat(S::set1i(curveSize));
    const I i = S::truncate(y);
    const F last = i + 1 > curveSize - 1;
    const I at = S::selecti(last, S::set1i(0), i);
    const F c0 = S::gather(curve, at);
    const F c1 = S::gather(curve, at + 1);
    F c = c0 + (c1 - c0) * (y - S::toFloat(i));
    c = S::select(last, S::set1(1.0f), c);
    return start + (goal - start) * c;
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

  // stepEnvelope for held and released lanes at elapsed microseconds T.
  static F level(const LaneEnvelope& e, F T, const Lanes& lanes, const float* curve,
                 int32_t curveSize) {
    const F tau = S::load(e.keyFactor) * T;
    const F held = lanes.anyHeld ? heldLevel(e, tau, curve, curveSize) : zero();
    const F released = lanes.anyReleased ? releasedLevel(e, tau) : zero();
    return S::select(lanes.held, held, released);
  }

  // True when every sounding lane keeps one level for the whole pass: held in
  // the sustain, or released past the end. The time axis only grows then (a
  // positive key factor, a time unit that is not negative), so a lane that is
  // there at the first sample stays there.
  static bool constantForPass(const LaneEnvelope& e, F T, F us, const Lanes& lanes) {
    const F tau = S::load(e.keyFactor) * T;
    const F growing = (S::load(e.keyFactor) > 0.0f) & (us >= 0.0f);
    const F sustained = growing & (tau > S::load(e.ends[3]));
    const F over = S::asMask(S::loadi(e.releaseZero)) | stoppedClock(e) |
                   (growing & (tau >= S::load(e.releaseEnd)));
    const F still = S::select(lanes.held, sustained, over);
    const F silent = S::andNot(lanes.active, allLanes());
    return S::mask(still | silent) == (1 << kLanes) - 1;
  }

  // The three stepEnvelope calls of every sample of the pass, envelope by
  // envelope: 0 and 2 see the elapsed time of the sample, 1 the time after
  // the increment. A constant envelope is only stored.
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
      if (constantForPass(env, T, us, lanes)) {
        for (int32_t k = 1; k < length; ++k) S::store(s.envelope[e][k], first);
        continue;
      }
      for (int32_t k = 1; k < length; ++k) {
        const F time = S::toFloat(t0 + k) * us;
        S::store(s.envelope[e][k], level(env, time, lanes, v.curve, v.curveSize));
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

  // The LFO read and the three phase advances, sample by sample: each phase
  // as renderVoiceSample stores it, noting the phases each sample reads.
  static Phases phases(VoiceScratch& s, const Lanes& lanes, int32_t start, int32_t count) {
    const VoiceLanes& v = s.lanes;
    const float length32 = static_cast<float>(v.tableLength);
    const F n = S::set1(length32);
    const I ni = S::set1i(v.tableLength);
    const F noteStep = S::load(v.noteStep);
    const F lfoStep = S::load(v.lfoStep);
    Phases p{S::load(v.pmPhase), S::load(v.carrierPhase), S::load(v.lfoPhase)};
    for (int32_t k = 0; k < count; ++k) {
      const F l = readAt(v.lfo, ni, p.lfo);
      S::store(s.lfoValue[k], l);
      S::store(s.pmPhase[k], p.pm);
      S::store(s.carrierPhase[k], p.carrier);
      const F step = noteStep * s.bend[start + k];
      p.pm = reduce(p.pm + S::load(s.envelope[1][k]) * step, n, length32, lanes.active);
      p.carrier = reduce(p.carrier + (v.lfoDepth * l * kLfoPitchWobble + 1.0f) * step, n, length32,
                         lanes.active);
      p.lfo = reduce(p.lfo + lfoStep, n, length32, lanes.active);
    }
    return p;
  }

  // The four table reads and the contribution of every lane and sample, then
  // the mix: the contributions summed in voice order, times the gain.
  static void readAndSum(VoiceScratch& s, const Lanes& lanes, int32_t start, int32_t count,
                         float* mix) {
    const VoiceLanes& v = s.lanes;
    const float length32 = static_cast<float>(v.tableLength);
    const F n = S::set1(length32);
    const I ni = S::set1i(v.tableLength);
    const F velocity = S::load(v.velocity);
    for (int32_t k = 0; k < count; ++k) {
      const F p = S::load(s.pmPhase[k]);
      const F l = S::load(s.lfoValue[k]);
      const F e0 = S::load(s.envelope[0][k]);
      const F m = readAt(v.modulator, ni, p);
      const F shifted = p + m * (v.modDepth * S::load(s.envelope[2][k])) *
                                (v.lfoDepth * l * kLfoDisplacementPercent + 1.0f);
      const F a = readAt(v.carrier, ni, reduce(shifted, n, length32, lanes.active));
      const F b = readAt(v.carrier, ni, S::load(s.carrierPhase[k]));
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
