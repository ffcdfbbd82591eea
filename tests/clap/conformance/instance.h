// One plug-in instance as a host drives it: created through the factory and
// initialised, activated, processed block by block with every output sample
// checked (written, finite, not subnormal), its pushed events checked (well
// formed, in time order, NOTE_END only for notes that play), and taken down
// in the right order whatever state a check leaves it in.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "clap/params.h"
#include "clap/plugin.h"
#include "clap/process.h"
#include "tests/clap/conformance/check.h"
#include "tests/clap/conformance/event_lists.h"
#include "tests/clap/conformance/test_host.h"

namespace conformance {

// Output samples, channel after channel of every output port.
struct Audio {
  std::vector<std::vector<float>> channels;
  uint64_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
  bool operator==(const Audio& other) const;
  // Where two renders first differ, for a failure message.
  std::string firstDifference(const Audio& other) const;
  bool silent() const;
};

struct OutputPort {
  uint32_t channels;
};

class Instance {
 public:
  // Creates and initialises the context's plug-in; ready() tells whether that
  // worked (a failure is recorded).
  explicit Instance(CheckContext& context, bool offerHostExtensions = true);
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  bool ready() const { return plugin_ != nullptr && initialised_; }
  const clap::Plugin* plugin() const { return plugin_; }
  TestHost& host() { return *host_; }
  CheckContext& context() { return context_; }

  template <typename Table>
  const Table* extension(const char* id) const {
    return plugin_ ? static_cast<const Table*>(plugin_->getExtension(plugin_, id)) : nullptr;
  }

  bool activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames);
  void deactivate();
  bool startProcessing();
  void stopProcessing();
  void reset();
  // activate + startProcessing, failing the check when either refuses.
  bool start(double sampleRate = 44100.0, uint32_t maxFrames = 4096, uint32_t minFrames = 1);
  // stopProcessing + deactivate, as far as the instance got.
  void stop();
  bool active() const { return active_; }
  bool processing() const { return processing_; }
  double sampleRate() const { return sampleRate_; }
  uint32_t maxFrames() const { return maxFrames_; }

  // One process call: outputs filled with a marker beforehand and checked
  // afterwards; the samples are appended to `audio` when given.
  clap::ProcessStatus process(uint32_t frames, const InputEventList& events, Audio* audio = nullptr,
                              const clap::EventTransport* transport = nullptr);
  // A whole score (events at absolute positions) in blocks whose sizes are
  // taken from `blocks` in turn.
  Audio render(const InputEventList& score, uint64_t frames, const std::vector<uint32_t>& blocks);
  // What the last process call pushed.
  const OutputEventList& lastOutput() const { return *lastOutput_; }

  // Answers a pending request_callback with on_main_thread, as a host's main
  // loop would between blocks.
  void serviceMainThread();

  // Parameters as get_info told them after init.
  const std::vector<clap::ParamInfo>& params() const { return params_; }
  const clap::ParamInfo* paramInfo(clap::Id id) const;
  // Current values through get_value, in list order (NaN where it failed).
  std::vector<double> paramValues() const;
  // params.flush with these events and an output list the plug-in may push to.
  void flush(const InputEventList& events);

  // The state as save writes it (a failed save is recorded and gives empty);
  // `step` is how many bytes the host takes per write call.
  std::vector<uint8_t> save(uint64_t step = 0);
  bool load(const std::vector<uint8_t>& bytes, uint64_t step = 0);

  // The preferred note dialect of the first input note port (0: no port).
  uint32_t noteDialect() const { return noteDialect_; }
  uint32_t supportedDialects() const { return supportedDialects_; }
  const std::vector<OutputPort>& outputPorts() const { return outputs_; }
  // NOTE_ENDs the plug-in pushed so far, and notes that have not ended yet.
  int noteEnds() const { return noteEnds_; }
  size_t notesPlaying() const { return playing_.size(); }

 private:
  struct AudioCall;  // marks the host as inside an audio-thread call
  void failOnce(const std::string& kind, const std::string& message);
  void readPorts();
  void readParams();
  void checkOutput(uint32_t frames, clap::ProcessStatus status);
  void trackNotes(const InputEventList& events);
  void checkPushed(const OutputEventList& out, uint32_t frames, const char* where);

  CheckContext& context_;
  std::unique_ptr<TestHost> host_;
  const clap::Plugin* plugin_ = nullptr;
  bool initialised_ = false;
  bool active_ = false;
  bool processing_ = false;
  double sampleRate_ = 0.0;
  uint32_t maxFrames_ = 0;
  uint32_t minFrames_ = 0;
  int64_t steadyTime_ = 0;
  std::vector<OutputPort> outputs_;
  std::vector<uint32_t> inputChannels_;
  uint32_t noteDialect_ = 0;
  uint32_t supportedDialects_ = 0;
  std::vector<clap::ParamInfo> params_;
  std::vector<std::vector<float>> outputBuffers_;
  std::vector<std::vector<float>> inputBuffers_;
  std::unique_ptr<OutputEventList> lastOutput_;
  std::set<std::string> failedKinds_;
  // Notes started and not yet ended: (port, channel, key, note id).
  std::multiset<std::tuple<int, int, int, int>> playing_;
  std::map<clap::Id, int> gestures_;  // open gestures per parameter
  int noteEnds_ = 0;
  uint64_t blocks_ = 0;
};

// The marker every output sample holds before process: a NaN no arithmetic
// produces.
float outputMarker();

}  // namespace conformance
