// A minimal host for the fuzz targets: makes a fresh plug-in per input and
// drives it only through its AEffect record, the way a real host does, so the
// base's opcode routing is fuzzed along with the plug-in behind it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vst/aeffect.h"

namespace corvane_fuzz {

// Longest block the harness renders; hosts seldom ask for more.
constexpr int32_t kMaxFrames = 4096;

struct FuzzHost {
  vst::AEffect* effect = nullptr;
  std::vector<float> left, right;  // hold at least the last block rendered
  float* outputs[2] = {nullptr, nullptr};
  float* inputs[2] = {nullptr, nullptr};
  std::vector<float> silentInput;

  FuzzHost();
  ~FuzzHost();  // effClose, as a host that never suspended would
  FuzzHost(const FuzzHost&) = delete;
  FuzzHost& operator=(const FuzzHost&) = delete;

  // effClose, then a new plug-in behind a new record, as a host that closes
  // and opens the plug-in again.
  void reopen();

  // Calls the dispatcher.
  intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                    float opt = 0.0f);
  // Calls processReplacing for frames samples (any int32; the buffers hold
  // kMaxFrames, so larger counts are clamped here, as a host's buffer is).
  void render(int32_t frames);
  // Hands the events to effProcessEvents.
  intptr_t sendEvents(const std::vector<vst::VstEvent*>& events, int32_t numEvents);
  // One three-byte MIDI event at the given position.
  intptr_t sendMidi(uint8_t status, uint8_t data1, uint8_t data2, int32_t deltaFrames = 0);
  // A block's MIDI events in one effProcessEvents call (nothing when empty).
  intptr_t sendMidiEvents(std::vector<vst::VstMidiEvent>& events);
  // Suspends, sets the rate and resumes, as hosts change the rate.
  void changeRate(float rate);
  // The plug-in object behind the record (quvVst*).
  void* object() const { return effect ? effect->object : nullptr; }
  // True when every sample of the last render is finite.
  bool lastRenderFinite(int32_t frames) const;
};

// A three-byte MIDI event as hosts lay it out.
vst::VstMidiEvent midiEvent(int32_t deltaFrames, uint8_t status, uint8_t data1, uint8_t data2);

// After whatever an input did, once every voice has ended, a host that
// restores the factory bank (which applies the current program afresh) and
// plays a factory program must get finite sound again: nothing of a damaged
// record may linger in filters or delay lines. False when it does not. The
// voices are ended at once rather than played out (a damaged record's may
// last for weeks).
bool recoversWithGoodState(FuzzHost& host);
// The fuzz targets' last step: recoversWithGoodState, and abort() with a
// message saying so when it fails, so the fuzzer keeps the input.
void requireRecovery(FuzzHost& host);

// The factory bank as a fresh instance gives it.
const std::vector<unsigned char>& factoryBank();

// A plug-in kept for many inputs at one rate and program, for targets whose
// inputs only select programs, rewrite the current record (the sound-design
// file), send events and render (the MIDI and sound-design targets).
// Each fresh() brings back everything those can change, to the state of a
// fresh instance that had this rate set and this program selected, resumed:
// making an instance, setting its rate up and applying its program took most
// of such an input's time. ReusedHostTest checks that nothing of an earlier
// input is left to hear.
class ReusedHost {
 public:
  ReusedHost(float rate, int32_t program);
  FuzzHost& fresh();
  float rate() const { return rate_; }
  int32_t program() const { return program_; }

 private:
  float rate_;
  int32_t program_;
  FuzzHost host_;
  FuzzHost pristine_;  // never plays: the sound state fresh() copies
};

// The process's reused host for this rate and program (0..19), made fresh.
FuzzHost& reusedHost(float rate, int32_t program);

// Sample rates the targets choose from: the usual ones and a few odd ones.
float pickSampleRate(uint8_t choice);
// Rates no sane host sends, which must still not break the plug-in.
float pickOddSampleRate(uint8_t choice);

}  // namespace corvane_fuzz
