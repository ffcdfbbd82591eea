// What a host reads from Corvane's record and asks of it before anything
// else, checked alike for the record the built library hands out and for the
// one a plug-in object made inside a test holds.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "vst/aeffect.h"

namespace corvane::testing {

inline void expectCorvaneDescriptor(vst::AEffect& e) {
  EXPECT_EQ(e.magic, vst::kEffectMagic);
  EXPECT_EQ(e.numPrograms, 20);
  EXPECT_EQ(e.numParams, 6);
  EXPECT_EQ(e.numInputs, 2);
  EXPECT_EQ(e.numOutputs, 2);
  EXPECT_EQ(e.uniqueID, 0x7176727A);
  EXPECT_EQ(e.version, 1);
  EXPECT_EQ(e.initialDelay, 0);
  // Every build has an editor (on Linux it opens where there is a display).
  EXPECT_EQ(e.flags, vst::effFlagsCanReplacing | vst::effFlagsProgramChunks | vst::effFlagsIsSynth |
                         vst::effFlagsHasEditor);
  const auto ask = [&e](int32_t opcode) { return e.dispatcher(&e, opcode, 0, 0, nullptr, 0.0f); };
  EXPECT_EQ(ask(vst::effGetVendorVersion), 201);
  EXPECT_EQ(ask(vst::effGetPlugCategory), vst::kPlugCategSynth);
  EXPECT_EQ(ask(vst::effGetVstVersion), 2400);
}

}  // namespace corvane::testing
