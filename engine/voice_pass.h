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
  static F one() { return S::set1(1.0f); }

  // The read of a position already inside [0, n): readTable without its
  // reduction, which would leave such a position as it is.
  static F readAt(const float* table, I n, F p) {
    const I i0 = S::truncate(p);
    I i1 = S::addi(i0, S::set1i(1));
    i1 = S::selecti(S::eqi(i1, n), S::set1i(0), i1);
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
    F y = S::select(S::ge(x, n), x - n, S::select(S::lt(x, zero()), x + n, x));
    const F inside = S::bitAnd(S::ge(y, zero()), S::lt(y, n));
    y = S::bitAnd(active, y);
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
    return S::andNot(
        S::ge(S::load(e.keyFactor), S::set1(envelope_detail::kSmallestRunningKeyFactor)),
        S::asMask(S::set1i(-1)));
  }

  // stepEnvelope for held and released lanes at elapsed microseconds T.
  static F level(const LaneEnvelope& e, F T, F held, bool anyHeld, bool anyReleased,
                 const float* curve, int32_t curveSize) {
    const F tau = S::load(e.keyFactor) * T;
    F heldLevel = zero();
    F releasedLevel = zero();
    if (anyHeld) {
      const F e0 = S::load(e.ends[0]);
      const F e1 = S::load(e.ends[1]);
      const F e2 = S::load(e.ends[2]);
      const F e3 = S::load(e.ends[3]);
      const F l1 = S::load(e.levels[1]);
      const F l2 = S::load(e.levels[2]);
      const F l3 = S::load(e.levels[3]);
      // The first test that holds, in the order tau > E3, E2, E1, E0: later
      // selects override earlier ones.
      const F past0 = S::gt(tau, e0);
      const F past1 = S::gt(tau, e1);
      const F past2 = S::gt(tau, e2);
      const F past3 = S::gt(tau, e3);
      F start = S::select(past0, l1, S::load(e.levels[0]));
      F goal = l1;
      F base = S::bitAnd(past0, e0);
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
      x = S::bitAnd(S::ge(x, zero()), x);
      x = S::select(S::gt(x, one()), one(), x);
      // readCurve
      const F y = x * S::toFloat(S::set1i(curveSize));
      const I i = S::truncate(y);
      const F last = S::gti(S::addi(i, S::set1i(1)), S::set1i(curveSize - 1));
      const I at = S::selecti(last, S::set1i(0), i);
      const F c0 = S::gather(curve, at);
      const F c1 = S::gather(curve, S::addi(at, S::set1i(1)));
      F c = c0 + (c1 - c0) * (y - S::toFloat(i));
      c = S::select(last, one(), c);
      heldLevel = start + (goal - start) * c;
    }
    if (anyReleased) {
      const F h = S::load(e.heldLevel);
      const F ended = S::bitOr(S::bitOr(stoppedClock(e), S::ge(tau, S::load(e.releaseEnd))),
                               S::asMask(S::loadi(e.releaseZero)));
      const F line = h + (S::load(e.levels[4]) - h) * tau * S::load(e.inverseRelease);
      releasedLevel = S::andNot(ended, line);
    }
    return S::select(held, heldLevel, releasedLevel);
  }

  // True when every sounding lane keeps one level for the whole pass: held in
  // the sustain, or released past the end. The time axis only grows then (a
  // positive key factor, a time unit that is not negative), so a lane that is
  // there at the first sample stays there.
  static bool constantForPass(const LaneEnvelope& e, F T, F us, F held, F active) {
    const F tau = S::load(e.keyFactor) * T;
    const F growing = S::bitAnd(S::gt(S::load(e.keyFactor), zero()), S::ge(us, zero()));
    const F sustained = S::bitAnd(growing, S::gt(tau, S::load(e.ends[3])));
    const F over = S::bitOr(S::bitOr(S::asMask(S::loadi(e.releaseZero)), stoppedClock(e)),
                            S::bitAnd(growing, S::ge(tau, S::load(e.releaseEnd))));
    const F still = S::select(held, sustained, over);
    const F silent = S::andNot(active, S::asMask(S::set1i(-1)));
    return S::mask(S::bitOr(still, silent)) == (1 << kLanes) - 1;
  }

  static int32_t run(VoiceScratch& s, int32_t start, int32_t length, float* mix) {
    VoiceLanes& lanes = s.lanes;
    const F active = S::asMask(S::loadi(lanes.active));
    const F held = S::bitAnd(active, S::asMask(S::loadi(lanes.held)));
    const F released = S::andNot(held, active);
    const bool anyHeld = S::mask(held) != 0;
    const bool anyReleased = S::mask(released) != 0;
    const I elapsed = S::loadi(lanes.elapsed);
    const F us = S::load(lanes.usPerSample);
    const float* const curve = lanes.curve;
    const int32_t curveSize = lanes.curveSize;

    // Envelope 0 and 2 see the elapsed time of the sample, envelope 1 the
    // time after the increment.
    F first[3];
    bool constant[3];
    for (int e = 0; e < 3; ++e) {
      const F T = S::toFloat(S::addi(elapsed, S::set1i(e == 1 ? 1 : 0))) * us;
      first[e] = level(lanes.envelopes[e], T, held, anyHeld, anyReleased, curve, curveSize);
      constant[e] = constantForPass(lanes.envelopes[e], T, us, held, active);
    }

    // Each envelope over the whole pass: a constant one is only stored.
    for (int e = 0; e < 3; ++e) {
      S::store(s.envelope[e][0], first[e]);
      if (constant[e]) {
        for (int32_t k = 1; k < length; ++k) S::store(s.envelope[e][k], first[e]);
        continue;
      }
      const I t0 = S::addi(elapsed, S::set1i(e == 1 ? 1 : 0));
      for (int32_t k = 1; k < length; ++k) {
        const F T = S::toFloat(S::addi(t0, S::set1i(k))) * us;
        S::store(s.envelope[e][k],
                 level(lanes.envelopes[e], T, held, anyHeld, anyReleased, curve, curveSize));
      }
    }
    // A released voice ends on the sample whose amplitude is 0 or not a
    // number; the pass ends with that sample.
    int32_t count = length;
    F ended = zero();
    for (int32_t k = 0; anyReleased && k < length; ++k) {
      const F amplitude = S::load(s.envelope[0][k]);
      ended = S::bitAnd(released, S::bitOr(S::eq(amplitude, zero()), S::isNan(amplitude)));
      if (S::mask(ended) != 0) {
        count = k + 1;
        break;
      }
    }

    const float length32 = static_cast<float>(lanes.tableLength);
    const F n = S::set1(length32);
    const I ni = S::set1i(lanes.tableLength);
    const F lfoDepth = S::set1(lanes.lfoDepth);
    const F modDepth = S::set1(lanes.modDepth);
    const F noteStep = S::load(lanes.noteStep);
    const F lfoStep = S::load(lanes.lfoStep);
    F lfoPhase = S::load(lanes.lfoPhase);
    F pm = S::load(lanes.pmPhase);
    F cp = S::load(lanes.carrierPhase);
    for (int32_t k = 0; k < count; ++k) {
      const F l = readAt(lanes.lfo, ni, lfoPhase);
      S::store(s.lfoValue[k], l);
      S::store(s.pmPhase[k], pm);
      S::store(s.carrierPhase[k], cp);
      const F step = noteStep * S::set1(s.bend[start + k]);
      pm = reduce(pm + S::load(s.envelope[1][k]) * step, n, length32, active);
      cp = reduce(cp + (lfoDepth * l * S::set1(kLfoPitchWobble) + one()) * step, n, length32,
                  active);
      lfoPhase = reduce(lfoPhase + lfoStep, n, length32, active);
    }

    const F velocity = S::load(lanes.velocity);
    for (int32_t k = 0; k < count; ++k) {
      const F p = S::load(s.pmPhase[k]);
      const F l = S::load(s.lfoValue[k]);
      const F e0 = S::load(s.envelope[0][k]);
      const F m = readAt(lanes.modulator, ni, p);
      const F shifted = p + m * (modDepth * S::load(s.envelope[2][k])) *
                                (lfoDepth * l * S::set1(kLfoDisplacementPercent) + one());
      const F a = readAt(lanes.carrier, ni, reduce(shifted, n, length32, active));
      const F b = readAt(lanes.carrier, ni, S::load(s.carrierPhase[k]));
      const F contribution = (b * e0 + e0 * a) * velocity * S::set1(kInv127);
      S::store(s.contribution[k], S::bitAnd(active, contribution));
    }
    // Silent lanes add +0, which leaves any sum as it is: the sum starts at +0
    // and so is never -0.
    S::sumInVoiceOrder(s.contribution, s.gain + start, mix, count);

    S::store(lanes.pmPhase, S::select(active, pm, S::load(lanes.pmPhase)));
    S::store(lanes.carrierPhase, S::select(active, cp, S::load(lanes.carrierPhase)));
    S::store(lanes.lfoPhase, S::select(active, lfoPhase, S::load(lanes.lfoPhase)));
    S::storei(lanes.elapsed, S::selecti(active, S::addi(elapsed, S::set1i(count)), elapsed));
    for (int e = 0; e < 3; ++e) {
      LaneEnvelope& env = lanes.envelopes[e];
      const F last = S::load(s.envelope[e][count - 1]);
      S::store(env.level, S::select(active, last, S::load(env.level)));
      S::store(env.heldLevel, S::select(held, last, S::load(env.heldLevel)));
    }
    S::storei(lanes.active, S::selecti(ended, S::set1i(0), S::loadi(lanes.active)));
    return count;
  }
};

}  // namespace
}  // namespace corvane
