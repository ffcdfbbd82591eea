/*
 * Asks cpuid and XCR0 once which vector instructions may run, and answers later calls from the
 * stored result. The early tests guard the later ones, so their order matters.
 */
#include "dsp/processor_features.h"

#include <cpuid.h>

namespace corvane {

namespace {

struct Features {
  bool avx2;
  bool avx512;
};

Features askProcessor() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return {false, false};
  constexpr unsigned kOsXsave = 1u << 27;
  constexpr unsigned kAvx = 1u << 28;
  // xgetbv raises an invalid-opcode fault unless OSXSAVE is set, so this test must come before it.
  if ((c & kOsXsave) == 0 || (c & kAvx) == 0) return {false, false};
  unsigned low = 0, high = 0;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  constexpr unsigned kSseAndAvxState = 0x6;
  constexpr unsigned kAvx512State = 0xE6;  // and the opmask, upper ZMM and ZMM16-31 state
  if ((low & kSseAndAvxState) != kSseAndAvxState) return {false, false};
  // cpuid asked beyond its highest leaf returns unrelated data, so leaf 7 is read only where it
  // exists.
  if (__get_cpuid_max(0, nullptr) < 7) return {false, false};
  __cpuid_count(7, 0, a, b, c, d);
  constexpr unsigned kAvx2 = 1u << 5;
  constexpr unsigned kAvx512 = (1u << 16) | (1u << 17) | (1u << 30) | (1u << 31);  // F DQ BW VL
  const bool avx2 = (b & kAvx2) != 0;
  return {avx2, avx2 && (b & kAvx512) == kAvx512 && (low & kAvx512State) == kAvx512State};
}

const Features& features() {
  static const Features answer = askProcessor();
  return answer;
}

}  // namespace

// Function-local statics: other files' static constructors may ask first.
bool processorRunsAvx2() { return features().avx2; }
bool processorRunsAvx512() { return features().avx512; }

}  // namespace corvane
