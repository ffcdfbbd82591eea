/*
 * Implements a small synth plug-in that turns the events it is sent into sample values that can be
 * read back. createProbe allocates a Probe, fills in the plug-in record inside it and returns that
 * record, whose object pointer leads the callbacks back to the Probe. dispatcher queues MIDI
 * events in pending, and the next processReplacing call plays and clears that queue. Sample rate
 * and parameters have to be set before a note off is rendered, since the tail length is worked out
 * from them at that moment.
 */
#include "tests/tools/probe/probe_effect.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace probe {

const char* const kProgramNames[kNumPrograms] = {"Bright Lead", "alto sax", "Alto Sax"};

namespace {

struct PendingEvent {
  int32_t delta;
  uint8_t bytes[3];
};

struct Probe {
  vst::AEffect effect{};
  vst::HostCallback host = nullptr;
  int program = 0;
  // Each program keeps its own values and name, as a plug-in without chunks
  // must for a host to save its bank as values.
  float params[kNumPrograms][kNumParams] = {{0.0f, 0.5f}, {0.0f, 0.5f}, {0.0f, 0.5f}};
  std::string names[kNumPrograms] = {kProgramNames[0], kProgramNames[1], kProgramNames[2]};
  float sampleRate = 44100.0f;
  std::string bank = "probe bank";
  std::string programChunk = "probe program";
  std::vector<PendingEvent> pending;
  // Counted in frames and kept across blocks, so a tail can outlast the block its note off came
  // in.
  long long tailLeft = 0;
};

Probe* self(vst::AEffect* e) { return static_cast<Probe*>(e->object); }

float* values(Probe* p) { return p->params[p->program]; }

// Writes at most limit characters plus a terminator, so ptr needs room for limit + 1 bytes. Longer
// text is cut and null is ignored.
void copyText(void* ptr, const std::string& text, size_t limit) {
  if (ptr == nullptr) return;
  const size_t n = std::min(text.size(), limit);
  std::memcpy(ptr, text.data(), n);
  static_cast<char*>(ptr)[n] = '\0';
}

intptr_t dispatcher(vst::AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                    float opt) {
  Probe* p = self(e);
  switch (opcode) {
    case vst::effClose:
      // The record e points to is a member of the Probe, so it is gone after this as well.
      delete p;
      return 0;
    case vst::effSetProgram:
      // An index outside the range is ignored, which keeps the unchecked array lookups by program
      // in bounds.
      if (value >= 0 && value < kNumPrograms) p->program = static_cast<int>(value);
      return 0;
    case vst::effGetProgram:
      return p->program;
    case vst::effGetProgramName:
      copyText(ptr, p->names[p->program], vst::kVstMaxProgNameLen);
      return 0;
    case vst::effSetProgramName:
      if (ptr != nullptr) p->names[p->program] = static_cast<const char*>(ptr);
      return 0;
    case vst::effGetProgramNameIndexed:
      if (index < 0 || index >= kNumPrograms) return 0;
      copyText(ptr, p->names[index], vst::kVstMaxProgNameLen);
      return 1;
    case vst::effGetParamName:
      copyText(ptr, index == 0 ? "Tail" : "Tone", vst::kVstMaxParamStrLen);
      return 0;
    case vst::effGetParamLabel:
      copyText(ptr, index == 0 ? "s" : "", vst::kVstMaxParamStrLen);
      return 0;
    case vst::effGetParamDisplay: {
      char text[32];
      std::snprintf(text, sizeof text, "%.2f",
                    index >= 0 && index < kNumParams ? values(p)[index] : 0.0f);
      copyText(ptr, text, vst::kVstMaxParamStrLen);
      return 0;
    }
    case vst::effSetSampleRate:
      p->sampleRate = opt;
      return 0;
    case vst::effGetChunk: {
      // The host gets a pointer into the stored string, not a copy, so it holds only until that
      // chunk is set again or the probe is closed.
      std::string& chunk = index == 0 ? p->bank : p->programChunk;
      *static_cast<void**>(ptr) = chunk.data();
      return static_cast<intptr_t>(chunk.size());
    }
    case vst::effSetChunk: {
      const std::string data(static_cast<const char*>(ptr), static_cast<size_t>(value));
      // rfind from position 0 can only match at the very start. A refused chunk leaves the stored
      // one as it was, and the check covers bank and program chunks alike.
      if (data.rfind(kRefusedPrefix, 0) == 0) return 0;
      (index == 0 ? p->bank : p->programChunk) = data;
      return 1;
    }
    case vst::effProcessEvents: {
      const auto* events = static_cast<const vst::VstEvents*>(ptr);
      // Read the pointer array as the interface lays it out, past the two
      // entries the record declares.
      const auto* base =
          reinterpret_cast<const unsigned char*>(events) + offsetof(vst::VstEvents, events);
      for (int32_t i = 0; i < events->numEvents; ++i) {
        vst::VstEvent* event = nullptr;
        std::memcpy(&event, base + sizeof(void*) * static_cast<size_t>(i), sizeof event);
        if (event->type != vst::kVstMidiType) continue;
        const auto* midi = reinterpret_cast<const vst::VstMidiEvent*>(event);
        // The bytes are copied, so the queue doesn't depend on the host's event memory after this
        // call.
        PendingEvent pe{
            midi->deltaFrames,
            {static_cast<uint8_t>(midi->midiData[0]), static_cast<uint8_t>(midi->midiData[1]),
             static_cast<uint8_t>(midi->midiData[2])}};
        p->pending.push_back(pe);
      }
      return 1;
    }
    case vst::effGetEffectName:
      copyText(ptr, "Probe", vst::kVstMaxEffectNameLen);
      return 1;
    case vst::effGetVendorString:
      copyText(ptr, "Corvane tests", vst::kVstMaxVendorStrLen);
      return 1;
    case vst::effGetProductString:
      copyText(ptr, "Host probe", vst::kVstMaxProductStrLen);
      return 1;
    case vst::effGetVendorVersion:
      return 7;
    case vst::effGetPlugCategory:
      return vst::kPlugCategSynth;
    case vst::effCanDo:
      return ptr != nullptr &&
                     std::strcmp(static_cast<const char*>(ptr), "receiveVstMidiEvent") == 0
                 ? 1
                 : -1;
    case vst::effGetVstVersion:
      return vst::kVstVersion;
    default:
      return 0;
  }
}

void setParameter(vst::AEffect* e, int32_t index, float value) {
  if (index >= 0 && index < kNumParams) values(self(e))[index] = value;
}

float getParameter(vst::AEffect* e, int32_t index) {
  return index >= 0 && index < kNumParams ? values(self(e))[index] : 0.0f;
}

void processReplacing(vst::AEffect* e, float** /*inputs*/, float** outputs, int32_t frames) {
  Probe* p = self(e);
  float* out0 = outputs[0];
  float* out1 = outputs[1];
  float* out2 = outputs[2];
  size_t next = 0;
  for (int32_t i = 0; i < frames; ++i) {
    out0[i] = 0.0f;
    out1[i] = 0.0f;
    // Stops at the first event later than this frame, so events must arrive in order of delta; one
    // queued behind a later event would sound late.
    while (next < p->pending.size() && p->pending[next].delta <= i) {
      const PendingEvent& ev = p->pending[next++];
      const int kind = ev.bytes[0] & 0xF0;
      // A note on with velocity 0 goes to the note-off branch, as MIDI defines. The mask above
      // drops the channel, so 0x9F and 0x90 act alike.
      if (kind == 0x90 && ev.bytes[2] > 0) {
        out0[i] += ev.bytes[2] / 127.0f;
        out1[i] += ev.bytes[1] / 127.0f;
      } else if (kind == 0x80 || kind == 0x90) {
        // A new note off restarts the tail instead of adding to it. With Tail 0.05 at 44100 Hz
        // this gives 2205 frames, the first being the note off's own frame, as the tail is applied
        // after the events.
        p->tailLeft = static_cast<long long>(values(p)[0] * p->sampleRate);
      } else if (kind == 0xB0) {
        out1[i] -= ev.bytes[2] / 127.0f;
      }
    }
    if (p->tailLeft > 0) {
      out0[i] += kTailLevel;
      --p->tailLeft;
    }
    out2[i] = -out0[i];
  }
  // Done after the loop because the loop first clears out1[0].
  if (frames > 0 && values(p)[1] == kMarkBlocks) out1[0] += kBlockMark;
  // Events placed past the block would be a host error; they are dropped here.
  p->pending.clear();
}

void processNothing(vst::AEffect*, float**, float**, int32_t) {}

}  // namespace

vst::AEffect* createProbe(vst::HostCallback host, bool chunks) {
  auto* p = new Probe;
  p->host = host;
  vst::AEffect& e = p->effect;
  e.magic = vst::kEffectMagic;
  e.dispatcher = &dispatcher;
  e.process = &processNothing;
  e.setParameter = &setParameter;
  e.getParameter = &getParameter;
  e.numPrograms = kNumPrograms;
  e.numParams = kNumParams;
  e.numInputs = 0;
  e.numOutputs = kNumOutputs;
  e.flags =
      vst::effFlagsCanReplacing | vst::effFlagsIsSynth | (chunks ? vst::effFlagsProgramChunks : 0);
  e.object = p;
  e.uniqueID = kUniqueId;
  e.version = 1;
  e.processReplacing = &processReplacing;
  // The host has no record from this call yet, so null is passed as the effect; the answer isn't
  // used.
  if (host != nullptr) host(nullptr, vst::audioMasterVersion, 0, 0, nullptr, 0.0f);
  return &e;
}

}  // namespace probe
