// One Corvane CLAP instance made in-process, driven through its plug-in
// record and extension tables as a host drives it, with a host that records
// what the plug-in asks of it, event lists to fill, and the events the
// plug-in pushes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "clap-plugin/clap_instrument.h"
#include "clap/process.h"
#include "clap/state.h"

namespace clap_test {

// The callbacks are captureless lambdas, so they find this object through record.hostData. That
// pointer is set once, in the constructor, so the recorder must stay at its address while a
// plug-in holds the record. A copy would still record into the original.
struct RecordingHost {
  clap::Host record{};
  clap::HostParams params{};
  clap::HostState state{};
  int flushRequests = 0;
  int dirtyMarks = 0;
  std::vector<uint32_t> rescans;

  RecordingHost() {
    record.clapVersion = clap::kVersion;
    record.hostData = this;
    record.name = "test";
    record.version = "1";
    // Identifiers are compared by content, not by pointer. Any extension other than parameters and
    // state gets null, which is how CLAP says it is unsupported.
    record.getExtension = [](const clap::Host* h, const char* id) -> const void* {
      auto* self = static_cast<RecordingHost*>(h->hostData);
      if (std::strcmp(id, clap::kExtParams) == 0) return &self->params;
      if (std::strcmp(id, clap::kExtState) == 0) return &self->state;
      return nullptr;
    };
    // One empty function serves all three requests: they are accepted but leave no trace, unlike
    // flushes, rescans and dirty marks.
    record.requestRestart = record.requestProcess =
        record.requestCallback = [](const clap::Host*) {};
    params.rescan = [](const clap::Host* h, uint32_t flags) { of(h).rescans.push_back(flags); };
    params.clear = [](const clap::Host*, clap::Id, uint32_t) {};
    params.requestFlush = [](const clap::Host* h) { ++of(h).flushRequests; };
    state.markDirty = [](const clap::Host* h) { ++of(h).dirtyMarks; };
  }
  static RecordingHost& of(const clap::Host* h) {
    return *static_cast<RecordingHost*>(h->hostData);
  }
};

// Events in 8-byte aligned storage, handed over as a CLAP input list (a copy
// lists its own storage).
struct Events {
  Events() = default;
  // The copy constructor leaves record out on purpose: its default initializer then runs with the
  // new this, so ctx names the copy's storage. Assignment likewise moves only the stored events
  // and keeps the target's own ctx.
  Events(const Events& other) : stored(other.stored) {}
  Events& operator=(const Events& other) {
    stored = other.stored;
    return *this;
  }
  std::vector<std::vector<uint64_t>> stored;
  clap::InputEvents record{
      this,
      [](const clap::InputEvents* l) {
        return static_cast<uint32_t>(static_cast<Events*>(l->ctx)->stored.size());
      },
      [](const clap::InputEvents* l, uint32_t k) -> const clap::EventHeader* {
        auto* self = static_cast<Events*>(l->ctx);
        return k < self->stored.size()
                   ? reinterpret_cast<const clap::EventHeader*>(self->stored[k].data())
                   : nullptr;
      }};
  // Sizes are rounded up to whole 8-byte words: a 20-byte event takes (20 + 7) / 8 = 3 words,
  // while its header still says 20. Events are listed in the order they were added and are not
  // sorted, so add them by ascending time, as CLAP requires. Event must be trivially copyable.
  template <typename Event>
  Events& add(const Event& event) {
    std::vector<uint64_t> storage((sizeof event + 7) / 8);
    std::memcpy(storage.data(), &event, sizeof event);
    stored.push_back(storage);
    return *this;
  }
  // One builder serves the note event types that share this record; type tells them apart. The id,
  // channel and key are signed because CLAP uses -1 as a wildcard.
  Events& note(uint16_t type, uint32_t time, int32_t id, int16_t channel, int16_t key,
               double velocity = 0.8) {
    clap::EventNote e{};
    e.header = {sizeof e, time, clap::kCoreEventSpace, type, 0};
    e.noteId = id;
    e.portIndex = 0;
    e.channel = channel;
    e.key = key;
    e.velocity = velocity;
    return add(e);
  }
  Events& midi(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2) {
    clap::EventMidi e{};
    e.header = {sizeof e, time, clap::kCoreEventSpace, clap::kEventMidi, 0};
    e.data[0] = status;
    e.data[1] = data1;
    e.data[2] = data2;
    return add(e);
  }
  Events& param(uint32_t time, clap::Id id, double value) {
    clap::EventParamValue e{};
    e.header = {sizeof e, time, clap::kCoreEventSpace, clap::kEventParamValue, 0};
    e.paramId = id;
    e.noteId = -1;
    // With -1 for note, port, channel and key, the value addresses the parameter as a whole rather
    // than one voice.
    e.portIndex = e.channel = e.key = -1;
    e.value = value;
    return add(e);
  }
};

// What the plug-in pushed, each event copied whole.
struct Pushed {
  Pushed() = default;
  Pushed(const Pushed& other) : stored(other.stored) {}
  Pushed& operator=(const Pushed& other) {
    stored = other.stored;
    return *this;
  }
  std::vector<std::vector<uint64_t>> stored;
  clap::OutputEvents record{this, [](const clap::OutputEvents* l, const clap::EventHeader* e) {
                              // The length comes from the event's own header, so the fields behind
                              // the header are kept too, whatever the type. The list never reports
                              // itself full.
                              std::vector<uint64_t> storage((e->size + 7) / 8);
                              std::memcpy(storage.data(), e, e->size);
                              static_cast<Pushed*>(l->ctx)->stored.push_back(storage);
                              return true;
                            }};
  const clap::EventHeader& at(size_t k) const {
    return *reinterpret_cast<const clap::EventHeader*>(stored[k].data());
  }
  // Nothing checks k or the type here: make sure the entry exists and its header type matches
  // Event first.
  template <typename Event>
  const Event& as(size_t k) const {
    return *reinterpret_cast<const Event*>(stored[k].data());
  }
  std::vector<uint16_t> types() const {
    std::vector<uint16_t> out;
    for (size_t k = 0; k < stored.size(); ++k) out.push_back(at(k).type);
    return out;
  }
};

struct Audio {
  std::vector<float> left, right;
  // Samples must match exactly and lengths must agree; there is no tolerance, and a NaN makes even
  // identical recordings unequal.
  bool operator==(const Audio& other) const { return left == other.left && right == other.right; }
};

// Construction takes the plug-in through init, start() activates it and begins processing, and the
// destructor undoes just the steps that succeeded. Call start() before process().
class Adapter {
 public:
  Adapter() {
    static const char* const features[] = {nullptr};
    // Static storage keeps the descriptor and its empty, null-terminated feature list valid after
    // the constructor returns.
    static const clap::PluginDescriptor descriptor{
        clap::kVersion, "test", "test", "", "", "", "", "", "", features};
    instrument = std::make_unique<corvane::ClapInstrument>(&host.record, &descriptor);
    plugin = instrument->record();
    // GoogleTest's ASSERT macros cannot be used in a constructor, so a failed init is reported and
    // construction goes on. The extensions are fetched afterwards because CLAP forbids asking for
    // them before init.
    EXPECT_TRUE(plugin->init(plugin));
    params = static_cast<const clap::PluginParams*>(plugin->getExtension(plugin, clap::kExtParams));
    state = static_cast<const clap::PluginState*>(plugin->getExtension(plugin, clap::kExtState));
  }
  ~Adapter() {
    if (processing) plugin->stopProcessing(plugin);
    if (active) plugin->deactivate(plugin);
    instrument.reset();
  }
  Adapter(const Adapter&) = delete;
  Adapter& operator=(const Adapter&) = delete;

  // Blocks given to process() must hold 1 to 4096 frames, the range activated here. A failed
  // assertion leaves only this function, not the calling test. If only startProcessing fails,
  // active stays true and the destructor still deactivates.
  void start(double rate = 44100.0) {
    active = plugin->activate(plugin, rate, 1, 4096);
    ASSERT_TRUE(active);
    processing = plugin->startProcessing(plugin);
    ASSERT_TRUE(processing);
  }
  // One block; its samples appended to `audio` when given.
  Pushed process(uint32_t frames, const Events& events = Events(), Audio* audio = nullptr) {
    std::vector<float> left(frames), right(frames);
    float* channels[2] = {left.data(), right.data()};
    clap::AudioBuffer output{channels, nullptr, 2, 0, 0};
    Pushed pushed;
    // What is not set below stays zero or null, so the block has no audio inputs.
    clap::Process call{};
    call.framesCount = frames;
    call.audioOutputs = &output;
    call.audioOutputsCount = 1;
    call.inEvents = &events.record;
    call.outEvents = &pushed.record;
    EXPECT_EQ(plugin->process(plugin, &call), clap::kProcessContinue);
    // Appending lets differently split renders be compared: blocks of 64 and 36 frames give the
    // same 100-sample length as one block of 100.
    if (audio) {
      audio->left.insert(audio->left.end(), left.begin(), left.end());
      audio->right.insert(audio->right.end(), right.begin(), right.end());
    }
    return pushed;
  }
  Pushed flush(const Events& events = Events()) {
    Pushed pushed;
    params->flush(plugin, &events.record, &pushed.record);
    return pushed;
  }
  double value(clap::Id id) const {
    // A getValue that succeeds without writing shows up as -1.
    double v = -1.0;
    EXPECT_TRUE(params->getValue(plugin, id, &v));
    return v;
  }
  std::string text(clap::Id id, double v) const {
    char out[256] = {};
    EXPECT_TRUE(params->valueToText(plugin, id, v, out, sizeof out));
    return out;
  }
  std::vector<uint8_t> save() const {
    std::vector<uint8_t> bytes;
    clap::OutputStream out{&bytes, [](const clap::OutputStream* s, const void* d, uint64_t n) {
                             auto* b = static_cast<std::vector<uint8_t>*>(s->ctx);
                             b->insert(b->end(), static_cast<const uint8_t*>(d),
                                       static_cast<const uint8_t*>(d) + n);
                             // Each write is accepted whole, so saving never meets a partial write
                             // here.
                             return static_cast<int64_t>(n);
                           }};
    EXPECT_TRUE(state->save(plugin, &out));
    return bytes;
  }
  // The result is returned instead of expected, so a test can also check that a state is refused.
  bool load(std::vector<uint8_t> bytes) const {
    struct Source {
      std::vector<uint8_t> bytes;
      size_t at = 0;
    } source{std::move(bytes)};
    clap::InputStream in{&source, [](const clap::InputStream* s, void* d, uint64_t n) {
                           auto* src = static_cast<Source*>(s->ctx);
                           // Reads stop at the end of the data: 10 bytes asked for 8 at a time
                           // give 8, then 2, then 0, which CLAP takes as end of stream.
                           const size_t given = std::min<size_t>(n, src->bytes.size() - src->at);
                           std::memcpy(d, src->bytes.data() + src->at, given);
                           src->at += given;
                           return static_cast<int64_t>(given);
                         }};
    return state->load(plugin, &in);
  }

  // Declared before the instrument, which receives its address, so it is destroyed after it.
  RecordingHost host;
  std::unique_ptr<corvane::ClapInstrument> instrument;
  const clap::Plugin* plugin = nullptr;
  const clap::PluginParams* params = nullptr;
  const clap::PluginState* state = nullptr;
  bool active = false;
  bool processing = false;
};

}  // namespace clap_test
