/*
 * Drives one plug-in through its whole life and records what it does wrong. Construction creates
 * and initialises it and reads its ports and parameters once; activate() and startProcessing()
 * must then succeed before process() will run. Each process() call lays out its buffers, calls the
 * plug-in, and then checks samples, notes and pushed events in that order, while blocks_, playing_
 * and gestures_ carry state from block to block. render() repeats this over slices of a score, and
 * flush() shares the check of pushed events. Failures found in those checks go through failOnce(),
 * so a repeated fault is reported once.
 */
#include "tests/clap/conformance/instance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "clap/ports.h"
#include "clap/state.h"
#include "tests/clap/conformance/streams.h"

namespace conformance {

namespace {

// A NaN equals nothing, itself included, so this pattern has to be recognised by its bits.
constexpr uint32_t kMarkerBits = 0x7FC0DEADu;
constexpr uint32_t kMostChannels = 64;

}  // namespace

float outputMarker() {
  float marker;
  std::memcpy(&marker, &kMarkerBits, sizeof marker);
  return marker;
}

// Compares bits, not values: 0.0 and -0.0 differ, while two NaNs with the same bits are equal.
bool Audio::operator==(const Audio& other) const {
  if (channels.size() != other.channels.size()) return false;
  for (size_t c = 0; c < channels.size(); ++c) {
    if (channels[c].size() != other.channels[c].size()) return false;
    // An empty vector may have a null data(), which memcmp must not be given even for zero bytes.
    if (!channels[c].empty() && std::memcmp(channels[c].data(), other.channels[c].data(),
                                            channels[c].size() * sizeof(float)) != 0)
      return false;
  }
  return true;
}

// Uses the same bitwise test as operator==, and compares each pair of lengths before the samples
// so that b[f] stays in range.
std::string Audio::firstDifference(const Audio& other) const {
  if (channels.size() != other.channels.size())
    return cat(channels.size(), " channels against ", other.channels.size());
  for (size_t c = 0; c < channels.size(); ++c) {
    const auto& a = channels[c];
    const auto& b = other.channels[c];
    if (a.size() != b.size())
      return cat("channel ", c, ": ", a.size(), " frames against ", b.size());
    for (size_t f = 0; f < a.size(); ++f)
      if (std::memcmp(&a[f], &b[f], sizeof(float)) != 0)
        return cat("channel ", c, " frame ", f, ": ", a[f], " against ", b[f]);
  }
  return "no difference";
}

// -0.0 counts as silent and a NaN does not; audio without channels is silent.
bool Audio::silent() const {
  for (const auto& channel : channels)
    for (float sample : channel)
      if (sample != 0.0f) return false;
  return true;
}

// Holds the flag for its own scope, so a return clears it too. The destructor sets it to false
// instead of restoring the earlier value, so two of these must not be nested.
struct Instance::AudioCall {
  explicit AudioCall(TestHost& host) : host(host) { host.inAudioCall = true; }
  ~AudioCall() { host.inAudioCall = false; }
  AudioCall(const AudioCall&) = delete;
  AudioCall& operator=(const AudioCall&) = delete;
  TestHost& host;
};

// An early return leaves ready() false. After a failed init plugin_ stays set, so the destructor
// still destroys the plug-in.
Instance::Instance(CheckContext& context, bool offerHostExtensions)
    : context_(context),
      host_(std::make_unique<TestHost>(context, offerHostExtensions)),
      lastOutput_(std::make_unique<OutputEventList>()) {
  const clap::PluginFactory* factory = context.factory;
  if (!factory) return;
  // Raised only around createPlugin, so that calls made from inside it can be told from later
  // ones.
  host_->inCreate = true;
  plugin_ = factory->createPlugin(factory, host_->record(), context.pluginId.c_str());
  host_->inCreate = false;
  if (!plugin_) {
    context.fail(cat("create_plugin(\"", context.pluginId, "\") returned null"));
    return;
  }
  initialised_ = plugin_->init(plugin_);
  if (!initialised_) {
    context.fail("plugin init returned false");
    return;
  }
  readPorts();
  readParams();
}

// Members are destroyed after this body, so host_ still exists while the plug-in shuts down and
// for the check that follows destroy.
Instance::~Instance() {
  stop();
  if (plugin_) plugin_->destroy(plugin_);
  host_->expectNothingRegistered("after destroy");
}

// insert().second is true only for a kind not seen before. The first message of a kind is kept;
// later ones are dropped for this instance, even when they name another block or channel.
void Instance::failOnce(const std::string& kind, const std::string& message) {
  if (failedKinds_.insert(kind).second) context_.fail(message);
}

void Instance::readPorts() {
  if (const auto* ports = extension<clap::PluginAudioPorts>(clap::kExtAudioPorts)) {
    for (int direction = 0; direction < 2; ++direction) {
      const bool isInput = direction == 0;
      // At most 16 ports per direction and 64 channels per port are taken, which bounds the
      // buffers process() has to allocate.
      const uint32_t count = std::min<uint32_t>(ports->count(plugin_, isInput), 16);
      for (uint32_t k = 0; k < count; ++k) {
        clap::AudioPortInfo info{};
        if (!ports->get(plugin_, k, isInput, &info)) continue;
        const uint32_t channels = std::min(info.channelCount, kMostChannels);
        if (isInput)
          inputChannels_.push_back(channels);
        else
          outputs_.push_back({channels});
      }
    }
  }
  if (const auto* notes = extension<clap::PluginNotePorts>(clap::kExtNotePorts)) {
    if (notes->count(plugin_, true) > 0) {
      clap::NotePortInfo info{};
      if (notes->get(plugin_, 0, true, &info)) {
        noteDialect_ = info.preferredDialect;
        supportedDialects_ = info.supportedDialects;
      }
    }
  }
}

void Instance::readParams() {
  const auto* params = extension<clap::PluginParams>(clap::kExtParams);
  if (!params) return;
  const uint32_t count = params->count(plugin_);
  // The cap keeps the loop finite in practice when the plug-in reports an absurd count.
  for (uint32_t k = 0; k < count && k < 100000; ++k) {
    clap::ParamInfo info{};
    if (params->getInfo(plugin_, k, &info)) params_.push_back(info);
  }
}

// The pointer leads into params_, which is filled only during construction, so it stays valid as
// long as the instance does.
const clap::ParamInfo* Instance::paramInfo(clap::Id id) const {
  for (const clap::ParamInfo& info : params_)
    if (info.id == id) return &info;
  return nullptr;
}

std::vector<double> Instance::paramValues() const {
  std::vector<double> values;
  const auto* params = extension<clap::PluginParams>(clap::kExtParams);
  for (const clap::ParamInfo& info : params_) {
    double value = std::nan("");
    // Set to NaN again because a failing getValue may still have written to value.
    if (!params || !params->getValue(plugin_, info.id, &value)) value = std::nan("");
    values.push_back(value);
  }
  return values;
}

// Refuses a second activation. The rate and block limits are stored only on success, and render()
// later clamps its blocks to them.
bool Instance::activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames) {
  if (!ready() || active_) return false;
  active_ = plugin_->activate(plugin_, sampleRate, minFrames, maxFrames);
  if (active_) {
    sampleRate_ = sampleRate;
    minFrames_ = minFrames;
    maxFrames_ = maxFrames;
  }
  return active_;
}

// Leaves processing_ alone, so stopProcessing() has to come first, as it does in stop().
void Instance::deactivate() {
  if (!active_) return;
  plugin_->deactivate(plugin_);
  active_ = false;
}

bool Instance::startProcessing() {
  if (!active_ || processing_) return false;
  AudioCall call(*host_);
  processing_ = plugin_->startProcessing(plugin_);
  return processing_;
}

void Instance::stopProcessing() {
  if (!processing_) return;
  AudioCall call(*host_);
  plugin_->stopProcessing(plugin_);
  processing_ = false;
}

void Instance::reset() {
  if (!active_) return;
  AudioCall call(*host_);
  plugin_->reset(plugin_);
}

// Takes the largest block size before the smallest, the reverse of activate(). If processing does
// not start, the plug-in stays active until stop(), deactivate() or the destructor.
bool Instance::start(double sampleRate, uint32_t maxFrames, uint32_t minFrames) {
  if (!ready()) return false;
  if (!activate(sampleRate, minFrames, maxFrames)) {
    context_.fail(
        cat("activate(", sampleRate, ", ", minFrames, ", ", maxFrames, ") returned false"));
    return false;
  }
  if (!startProcessing()) {
    context_.fail("start_processing returned false");
    return false;
  }
  return true;
}

// Both calls return at once when their state was not reached, so this may run at any point and
// more than once.
void Instance::stop() {
  stopProcessing();
  deactivate();
}

clap::ProcessStatus Instance::process(uint32_t frames, const InputEventList& events, Audio* audio,
                                      const clap::EventTransport* transport) {
  if (!processing_) {
    failOnce("not-processing", "the check processed an instance that is not processing");
    return clap::kProcessError;
  }
  uint32_t total = 0;
  for (const OutputPort& port : outputs_) total += port.channels;
  outputBuffers_.resize(total);
  for (auto& channel : outputBuffers_) channel.assign(frames, outputMarker());
  uint32_t inputTotal = 0;
  for (uint32_t channels : inputChannels_) inputTotal += channels;
  inputBuffers_.resize(inputTotal);
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  for (auto& channel : inputBuffers_) {
    channel.resize(frames);
    // Each call draws further numbers from the context's generator, so two renders of a plug-in
    // with inputs get the same samples only if the generator starts both in the same state.
    for (float& sample : channel) sample = noise(context_.random);
  }

  // Pointers are taken only now that the buffers have their final size, and each pointer list is
  // complete before the port records below point into it. Growing either one later would leave the
  // records dangling.
  std::vector<float*> outPointers;
  for (auto& channel : outputBuffers_) outPointers.push_back(channel.data());
  std::vector<float*> inPointers;
  for (auto& channel : inputBuffers_) inPointers.push_back(channel.data());
  std::vector<clap::AudioBuffer> outBuffers;
  uint32_t next = 0;
  // Channels of all ports lie in one flat list and next is the port's first channel. With ports of
  // 2 and 1 channels, port 0 starts at pointer 0 and port 1 at pointer 2.
  for (const OutputPort& port : outputs_) {
    outBuffers.push_back({outPointers.data() + next, nullptr, port.channels, 0, 0});
    next += port.channels;
  }
  std::vector<clap::AudioBuffer> inBuffers;
  next = 0;
  for (uint32_t channels : inputChannels_) {
    inBuffers.push_back({inPointers.data() + next, nullptr, channels, 0, 0});
    next += channels;
  }

  // A new list for each call, so lastOutput() shows one block only. A reference taken from it
  // earlier ends here.
  lastOutput_ = std::make_unique<OutputEventList>();
  clap::Process call{};
  call.steadyTime = steadyTime_;
  call.framesCount = frames;
  call.transport = transport;
  call.audioInputs = inBuffers.empty() ? nullptr : inBuffers.data();
  call.audioOutputs = outBuffers.empty() ? nullptr : outBuffers.data();
  call.audioInputsCount = static_cast<uint32_t>(inBuffers.size());
  call.audioOutputsCount = static_cast<uint32_t>(outBuffers.size());
  call.inEvents = events.record();
  call.outEvents = lastOutput_->record();
  clap::ProcessStatus status;
  {
    AudioCall audioCall(*host_);
    status = plugin_->process(plugin_, &call);
  }
  // Advances whatever the status was, and reset() and deactivate() do not rewind it. blocks_ goes
  // up before the checks, so messages count blocks from 1.
  steadyTime_ += frames;
  ++blocks_;

  // Constant-mask bits the plug-in set must be true of its samples.
  next = 0;
  for (size_t p = 0; p < outBuffers.size(); ++p) {
    for (uint32_t c = 0; c < outBuffers[p].channelCount && c < 64; ++c) {
      // Bit c stands for channel c of this port: a mask of binary 10 skips channel 0 and checks
      // channel 1. The samples are compared with the first one by bits, so a mix of 0.0 and -0.0
      // is not constant.
      if ((outBuffers[p].constantMask >> c & 1u) == 0) continue;
      const auto& channel = outputBuffers_[next + c];
      if (std::any_of(channel.begin(), channel.end(),
                      [&](float s) { return std::memcmp(&s, &channel[0], sizeof s) != 0; }))
        failOnce("constant-mask", cat("block ", blocks_, ": output port ", p, " channel ", c,
                                      " is marked constant but is not"));
    }
    next += outBuffers[p].channelCount;
  }
  checkOutput(frames, status);
  // Notes are entered before the pushed events are read, so that a note which starts and ends
  // within this block is found.
  trackNotes(events);
  checkPushed(*lastOutput_, frames, "process");
  if (audio) {
    audio->channels.resize(outputBuffers_.size());
    for (size_t c = 0; c < outputBuffers_.size(); ++c)
      audio->channels[c].insert(audio->channels[c].end(), outputBuffers_[c].begin(),
                                outputBuffers_[c].end());
  }
  return status;
}

void Instance::checkOutput(uint32_t frames, clap::ProcessStatus status) {
  // The range test relies on ERROR being the lowest status and SLEEP the highest; whatever lies
  // between them is accepted.
  if (status == clap::kProcessError)
    failOnce("status-error",
             cat("block ", blocks_, " (", frames, " frames): process returned ERROR"));
  else if (status < clap::kProcessError || status > clap::kProcessSleep)
    failOnce("status-unknown", cat("block ", blocks_, ": process returned status ", status));
  bool sounding = false;
  for (size_t c = 0; c < outputBuffers_.size(); ++c) {
    for (uint32_t f = 0; f < frames; ++f) {
      const float sample = outputBuffers_[c][f];
      uint32_t bits;
      std::memcpy(&bits, &sample, sizeof bits);
      // The marker is tested first because it is a NaN as well and would otherwise be reported as
      // not finite instead of not written.
      if (bits == kMarkerBits) {
        failOnce("unwritten", cat("block ", blocks_, " (", frames, " frames): output channel ", c,
                                  " frame ", f, " was not written"));
      } else if (!std::isfinite(sample)) {
        failOnce("not-finite",
                 cat("block ", blocks_, ": output channel ", c, " frame ", f, " is ", sample));
      } else if (std::fpclassify(sample) == FP_SUBNORMAL) {
        failOnce("subnormal", cat("block ", blocks_, ": output channel ", c, " frame ", f,
                                  " is subnormal (", sample, ")"));
      } else if (sample != 0.0f) {
        sounding = true;
      }
    }
  }
  // Only normal, non-zero samples set sounding, so a block with nothing but unwritten, non-finite
  // or subnormal samples besides zeros does not trigger this message.
  if (status == clap::kProcessSleep && sounding)
    failOnce("sleep-sounding", cat("block ", blocks_, ": process returned SLEEP with sound in it"));
}

// Only note starts matter here: a note off or choke leaves the entry in playing_, and just a
// pushed NOTE_END takes it out. Notes with a negative port, channel or key are not tracked, since
// they name no single note.
void Instance::trackNotes(const InputEventList& events) {
  for (uint32_t k = 0; k < events.size(); ++k) {
    const StoredEvent& event = events.at(k);
    if (event.header().spaceId != clap::kCoreEventSpace) continue;
    if (event.header().type == clap::kEventNoteOn) {
      const auto& note = event.as<clap::EventNote>();
      if (note.portIndex >= 0 && note.channel >= 0 && note.key >= 0)
        playing_.insert({note.portIndex, note.channel, note.key, note.noteId});
    } else if (event.header().type == clap::kEventMidi) {
      const auto& midi = event.as<clap::EventMidi>();
      // The high four bits hold the MIDI message and the low four the channel, so 0x93 is a
      // note-on for channel 3. Velocity 0 means note-off in MIDI and starts nothing. MIDI carries
      // no note id, hence the wildcard.
      if ((midi.data[0] & 0xF0) == 0x90 && midi.data[2] > 0)
        playing_.insert({midi.portIndex, midi.data[0] & 0x0F, midi.data[1], clap::kWildcard});
    }
  }
}

void Instance::checkPushed(const OutputEventList& out, uint32_t frames, const char* where) {
  // The problem text is part of the kind, so each different malformed push is reported once.
  for (const std::string& problem : out.malformed)
    failOnce("malformed-" + problem, cat(where, " pushed ", problem));
  uint32_t lastTime = 0;
  for (const StoredEvent& event : out.events) {
    const clap::EventHeader& header = event.header();
    // Equal times are allowed. Each event is compared with the one just before it, not with the
    // latest time so far.
    if (header.time < lastTime)
      failOnce("push-order",
               cat(where, " pushed an event at ", header.time, " after one at ", lastTime));
    lastTime = header.time;
    // UINT32_MAX is what flush() passes, as it has no block length to compare with. In a block of
    // 64 frames the last valid time is 63.
    if (frames != UINT32_MAX && header.time >= frames)
      failOnce("push-time", cat(where, " pushed an event at ", header.time, " in a block of ",
                                frames, " frames"));
    if (header.spaceId != clap::kCoreEventSpace) continue;
    switch (header.type) {
      case clap::kEventNoteEnd: {
        ++noteEnds_;
        const auto& note = event.as<clap::EventNote>();
        // The match is exact, id included, so a note started by MIDI must be ended with the
        // wildcard id. playing_ may hold equal entries, and erasing through the iterator removes
        // just one of them.
        auto found = playing_.find({note.portIndex, note.channel, note.key, note.noteId});
        if (found == playing_.end())
          failOnce("note-end", cat(where, " pushed NOTE_END for port ", note.portIndex, " channel ",
                                   note.channel, " key ", note.key, " id ", note.noteId,
                                   ", which is not playing"));
        else
          playing_.erase(found);
        break;
      }
      case clap::kEventParamValue: {
        const auto& value = event.as<clap::EventParamValue>();
        const clap::ParamInfo* info = paramInfo(value.paramId);
        // The range test is written as a negated "inside", so a NaN value fails it as well.
        if (!info)
          failOnce("push-param-id",
                   cat(where, " pushed a value for unknown parameter ", value.paramId));
        else if (!(value.value >= info->minValue && value.value <= info->maxValue))
          failOnce("push-param-range", cat(where, " pushed ", value.value, " for parameter ",
                                           value.paramId, " outside its range"));
        break;
      }
      case clap::kEventParamGestureBegin: {
        const auto& gesture = event.as<clap::EventParamGesture>();
        // The count goes up even when the begin is reported, so two begins need two ends to close.
        if (gestures_[gesture.paramId]++ != 0)
          failOnce("gesture-twice", cat(where, " began a gesture on parameter ", gesture.paramId,
                                        " that was already begun"));
        break;
      }
      case clap::kEventParamGestureEnd: {
        const auto& gesture = event.as<clap::EventParamGesture>();
        // Looking up an unknown parameter creates a count of 0, which is read as not begun. The
        // count is never taken below 0.
        if (gestures_[gesture.paramId] == 0)
          failOnce("gesture-unopened", cat(where, " ended a gesture on parameter ", gesture.paramId,
                                           " that was not begun"));
        else
          --gestures_[gesture.paramId];
        break;
      }
      default:
        if (coreEventSize(header.type) == 0)
          failOnce("push-type", cat(where, " pushed an event of unknown core type ", header.type));
    }
  }
}

// Stops early once the instance is not processing, so calling it before start() gives audio
// without channels.
Audio Instance::render(const InputEventList& score, uint64_t frames,
                       const std::vector<uint32_t>& blocks) {
  Audio audio;
  uint64_t position = 0;
  size_t turn = 0;
  while (position < frames && processing_) {
    uint64_t size = blocks.empty() ? maxFrames_ : blocks[turn++ % blocks.size()];
    // Sizes from the list are forced into the activated range, and the lower limit of 1 keeps a 0
    // from stalling the loop. The last block then shrinks to what is left: 200 frames with sizes
    // 64 and 100 run as 64, 100 and 36.
    size = std::clamp<uint64_t>(size, std::max<uint32_t>(minFrames_, 1), maxFrames_);
    size = std::min(size, frames - position);
    process(static_cast<uint32_t>(size), score.slice(position, static_cast<uint32_t>(size)),
            &audio);
    serviceMainThread();
    position += size;
  }
  return audio;
}

// The request is not taken before init has succeeded, because the && chain stops first.
void Instance::serviceMainThread() {
  if (plugin_ && initialised_ && host_->takeCallbackRequest()) plugin_->onMainThread(plugin_);
}

void Instance::flush(const InputEventList& events) {
  const auto* params = extension<clap::PluginParams>(clap::kExtParams);
  if (!params) return;
  OutputEventList out;
  // CLAP has flush run on the audio thread while the plug-in is active and on the main thread
  // otherwise, so the flag is raised only in the first case. Notes in these events do not enter
  // playing_.
  if (active_) {
    AudioCall call(*host_);
    params->flush(plugin_, events.record(), out.record());
  } else {
    params->flush(plugin_, events.record(), out.record());
  }
  checkPushed(out, UINT32_MAX, "flush");
}

// Empty also comes back when the plug-in has no state extension, and in that case no failure is
// recorded.
std::vector<uint8_t> Instance::save(uint64_t step) {
  const auto* state = extension<clap::PluginState>(clap::kExtState);
  if (!state) return {};
  MemoryOutputStream stream(step);
  if (!state->save(plugin_, stream.record())) {
    context_.fail(cat("state save returned false (", step, " bytes per write)"));
    return {};
  }
  // bytes is a member of a local, which a plain return would copy, so the move is spelled out.
  return std::move(stream.bytes);
}

// Records no failure by itself; false means either no state extension or a refused load, and the
// caller decides what that is worth.
bool Instance::load(const std::vector<uint8_t>& bytes, uint64_t step) {
  const auto* state = extension<clap::PluginState>(clap::kExtState);
  if (!state) return false;
  MemoryInputStream stream(bytes, step);
  return state->load(plugin_, stream.record());
}

}  // namespace conformance
