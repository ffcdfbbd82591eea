// A plug-in object that records the engine calls block processing makes, in
// order, instead of (or besides) making them.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "shell/quv_vst.h"

namespace corvane::testing {

// Answers the version query as every VST 2.4 host does.
inline intptr_t hostAnswering2400(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == vst::audioMasterVersion ? 2400 : 0;
}

// One engine call: a render of `a` samples, or MIDI (status a, data b and c).
struct EngineCall {
  char kind;  // 'r' render, 'm' MIDI
  int32_t a;
  int32_t b = 0;
  int32_t c = 0;
  bool operator==(const EngineCall&) const = default;
};

inline EngineCall render(int32_t frames) { return {'r', frames}; }
inline EngineCall midi(int32_t status, int32_t data1, int32_t data2) {
  return {'m', status, data1, data2};
}

inline std::ostream& operator<<(std::ostream& out, const EngineCall& call) {
  if (call.kind == 'r') return out << "render(" << call.a << ")";
  return out << "midi(0x" << std::hex << call.a << std::dec << ", " << call.b << ", " << call.c
             << ")";
}

class RecordingVst : public quvVst {
 public:
  RecordingVst() : quvVst(&hostAnswering2400) {}

  std::vector<EngineCall> calls;
  std::vector<float*> stretchOutputs[2];  // the pointers each render was given
  bool passToEngine = false;              // also make the real engine call

  // The descriptor step, reachable for a core value the engine never sets.
  void republishDescriptor() { publishDescriptor(); }

 protected:
  void renderStretch(float** outputs, int32_t frames) override {
    calls.push_back(render(frames));
    stretchOutputs[0].push_back(outputs[0]);
    stretchOutputs[1].push_back(outputs[1]);
    if (passToEngine) quvVst::renderStretch(outputs, frames);
  }
  void deliverMidi(int32_t status, int16_t data1, int16_t data2) override {
    calls.push_back(midi(status, data1, data2));
    if (passToEngine) quvVst::deliverMidi(status, data1, data2);
  }
};

}  // namespace corvane::testing
