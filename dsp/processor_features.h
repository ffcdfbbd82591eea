// What the processor and the operating system let the SIMD kernels use.
#pragma once

namespace corvane {

// AVX2 instructions (cpuid leaf 7) with the 256-bit registers saved by the
// operating system (OSXSAVE, then XCR0's SSE and AVX state). SSE2 needs no
// test: every x86-64 processor has it.
bool processorRunsAvx2();
// AVX-512 F, DQ, BW and VL (cpuid leaf 7) with the opmask and 512-bit state
// saved by the operating system (XCR0), on top of AVX2.
bool processorRunsAvx512();

}  // namespace corvane
