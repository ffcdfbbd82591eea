// Corvane as a CLAP plug-in: the plug-in record a host holds, with the
// instrument underneath, the host's extensions it found, the notes it keeps
// for NOTE_END and the editor's edits waiting for the host. The calls of the
// record and of each extension live in the file of their concern.
//
// Threads as the interface has them: init, destroy, activate, deactivate and
// every extension but flush on the host's main thread; start_processing,
// stop_processing, reset, process and (while active) flush on its audio
// thread, one call at a time. Everything that changes the sound goes through
// the instrument's update handshake, so a main-thread state load or value
// read meets the audio thread only there.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "clap-plugin/edit_queue.h"
#include "clap-plugin/editor_window.h"
#include "clap-plugin/note_tracker.h"
#include "clap/events.h"
#include "clap/gui.h"
#include "clap/host_services.h"
#include "clap/params.h"
#include "clap/plugin.h"
#include "clap/state.h"
#include "core/instrument.h"
#include "dsp/parameters.h"

namespace corvane {

// The parameter ids hosts store in projects: the six by their index, and the
// program selection apart from them, so that a seventh parameter can take
// the next index without moving it.
constexpr clap::Id kProgramParamId = 1000;

struct HostExtensions {
  const clap::HostParams* params = nullptr;
  const clap::HostState* state = nullptr;
  const clap::HostLog* log = nullptr;
  const clap::HostGui* gui = nullptr;
  const clap::HostTimerSupport* timers = nullptr;
  const clap::HostPosixFdSupport* fds = nullptr;
};

class ClapInstrument : public Instrument {
 public:
  // Throws std::bad_alloc when storage cannot be had.
  ClapInstrument(const clap::Host* host, const clap::PluginDescriptor* descriptor);
  ~ClapInstrument() override;

  static ClapInstrument& of(const clap::Plugin* plugin) {
    return *static_cast<ClapInstrument*>(plugin->pluginData);
  }
  const clap::Plugin* record() const { return &plugin_; }

  // The plug-in record's calls (clap-plugin/clap_instrument.cpp).
  bool init();
  bool activate(double hostRate);
  void deactivate();
  bool startProcessing();
  void stopProcessing();
  void reset();
  const void* extension(const char* id) const;
  void onMainThread();

  // Blocks and events (clap-plugin/clap_process.cpp).
  clap::ProcessStatus process(const clap::Process& call);
  // Parameter events outside process (params flush), pushing what the
  // plug-in has to tell.
  void flush(const clap::InputEvents* in, const clap::OutputEvents* out);

  // Parameters (clap-plugin/clap_params.cpp): list index → id and back.
  uint32_t paramCount() const;
  bool paramInfo(uint32_t index, clap::ParamInfo& info) const;
  bool paramValue(clap::Id id, double& value);
  bool paramText(clap::Id id, double value, char* text, uint32_t capacity);
  bool paramFromText(clap::Id id, const char* text, double& value);

  // State (clap-plugin/clap_state.cpp).
  bool saveTo(const clap::OutputStream& stream);
  bool loadFrom(const clap::InputStream& stream);

  // The editor's edits and notes (clap-plugin/clap_process.cpp).
  void noteToHost(HostNote note, int32_t index, float value) override;

  // The editor (clap-plugin/clap_gui.cpp): made by create, shown in the
  // host's window by set_parent, gone with destroy.
  static bool guiSupported(const char* api, bool floating);
  bool guiCreate(const char* api, bool floating);
  void guiDestroy();
  bool guiSetScale(double scale);
  bool guiSize(uint32_t& width, uint32_t& height);
  bool guiSetParent(const clap::Window& window);
  bool guiVisible() const { return editor_ != nullptr; }
  void onTimer(clap::Id timer);

 private:
  // Event handling inside a block or a flush; true when the event may have
  // moved parameter values the host did not set (a program, controllers).
  bool queueEvent(const clap::EventHeader& header, uint32_t frame);
  bool queueNoteEvent(const clap::EventNote& note, uint32_t frame);
  bool applyParamValue(const clap::EventParamValue& event, uint32_t frame, bool inBlock);
  void pushEdits(const clap::OutputEvents* out, uint32_t time);
  void pushNoteEnds(const clap::OutputEvents* out, uint32_t time);
  void pushMovedValues(const clap::OutputEvents* out, uint32_t time);
  void rememberValues();

  clap::Plugin plugin_{};
  const clap::Host* host_;
  HostExtensions hostExtensions_;
  bool prepared_ = false;  // set up for a rate at least once
  bool active_ = false;
  // Read by the editor's notes on the user-interface thread.
  std::atomic<bool> processing_{false};
  NoteTracker notes_{};
  EditQueue edits_;
  // The values of the six parameters as the host last heard them, to tell it
  // of the ones a program change or a controller moved.
  float toldValues_[kNumParameters] = {};
  // Defaults as get_value gave them right after init.
  float defaults_[kNumParameters] = {};
  std::unique_ptr<EditorWindow> editor_;
  float guiScale_ = 0.0f;  // the host's set_scale; 0 until it gives one
  clap::Id editorTimer_ = clap::kInvalidId;
};

}  // namespace corvane
