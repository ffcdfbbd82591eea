// The LV2 plug-in: the instrument behind LV2's ports, its MIDI event input,
// its controls and its state interface. Built into Corvane.lv2/corvane.so
// (plugin_entry.cpp hands hosts the descriptor).
#pragma once

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <cstdint>

#include "core/instrument.h"
#include "lv2/plugin_facts.h"

namespace corvane::lv2 {

// The URIDs the plug-in reads and writes, mapped once at instantiation.
struct Urids {
  LV2_URID midiEvent, chunk, atomInt, atomObject, bankState, programState, reloadSoundDesign;
};

// The controls: the six parameters, then the program.
constexpr uint32_t kControlCount = kPortCount - kPortFirstParameter;

class Lv2Instrument final : public Instrument {
 public:
  // A new instance at the host's rate; false from `usable` when the rate is
  // one the engine cannot serve.
  Lv2Instrument(double sampleRate, LV2_URID_Map& map);
  bool usable() const { return rateServed; }

  void connect(uint32_t port, void* data);
  void activate() { resumeProcessing(); }
  void deactivate() { suspendProcessing(); }
  // One block: the controls the host changed, the events at their frames,
  // the audio.
  void run(uint32_t frames);

  // The state interface: the bank (its trailer holds the live filters) and
  // the current program, each a property of its own.
  LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle);
  LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

  // The host's worker, when it offers one: the editor's request to reload
  // the sound-design file is read from the MIDI input on the audio thread,
  // and the file is read there, off it.
  void useWorker(const LV2_Worker_Schedule* worker) { schedule = worker; }
  LV2_Worker_Status work(uint32_t size, const void* data);

  // The editor lives in the host's UI process or thread and hears the
  // plug-in only through its ports: the host's notes reach no one here.
  void noteToHost(HostNote, int32_t, float) override {}

 private:
  void applyControls();
  void queueEvents();

  Urids urids{};
  bool rateServed = false;
  const LV2_Worker_Schedule* schedule = nullptr;
  bool reloadAsked = false;
  const LV2_Atom_Sequence* midiIn = nullptr;
  float* outputs[2] = {nullptr, nullptr};
  const float* controls[kControlCount] = {};
  // What each control held when it was last applied, bit for bit: a control
  // acts when the host changes it, so that a program chosen or a state
  // restored is not undone by controls that still show what they showed.
  // They start at the description's defaults, what the host's controls hold
  // before anyone moves them.
  uint32_t applied[kControlCount] = {};
};

}  // namespace corvane::lv2
