// The audio thread's inputs: arbitrary event lists (MIDI bytes of any value,
// system-exclusive and unknown event types, positions that are negative, out of
// order or past the block, many events per call and several calls per block)
// and blocks of every length, on the factory programs. Because every program
// here is a factory one, the output must stay finite whatever MIDI arrives.
// The plug-in is kept for each rate and made fresh for every input.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "byte_reader.h"
#include "host_operations.h"
#include "plugin_harness.h"

using corvane_fuzz::ByteReader;
using corvane_fuzz::FuzzHost;

namespace {

constexpr int kMaxBlocks = 8;
// Enough for one block past the 1024-sample stretch and a few short ones.
constexpr int64_t kFrameBudget = 1536;
constexpr int32_t kMaxEventsPerCall = 2400;  // past the queue's first capacity

// A system-exclusive event as hosts lay it out: the common head, then the
// dump's size and a pointer to it.
struct SysexEvent {
  int32_t type;
  int32_t byteSize;
  int32_t deltaFrames;
  int32_t flags;
  int32_t dumpBytes;
  intptr_t reserved1;
  char* sysexDump;
  intptr_t reserved2;
};

union AnyEvent {
  vst::VstMidiEvent midi;
  vst::VstEvent generic;
  SysexEvent sysex;
};

int32_t eventPosition(ByteReader& in, int32_t blockFrames) {
  switch (in.intInRange<int>(0, 7)) {
    case 0:
      return in.any<int32_t>();
    case 1:
      return -in.intInRange<int32_t>(1, 64);
    case 2:
      return blockFrames + in.intInRange<int32_t>(0, 64);
    default:
      return in.intInRange<int32_t>(0, blockFrames > 0 ? blockFrames - 1 : 0);
  }
}

void fillEvent(AnyEvent& event, ByteReader& in, int32_t blockFrames, std::vector<char>& dump) {
  std::memset(&event, 0, sizeof event);
  const int kind = in.intInRange<int>(0, 15);
  if (kind < 12) {
    event.midi.type = vst::kVstMidiType;
    event.midi.byteSize = sizeof(vst::VstMidiEvent);
    event.midi.deltaFrames = eventPosition(in, blockFrames);
    // Channel messages most of the time, so notes and controllers get deep.
    const auto high = static_cast<uint8_t>(0x80 + 0x10 * in.intInRange<int>(0, 7));
    const auto status =
        in.flag() ? static_cast<uint8_t>(high | in.intInRange<int>(0, 15)) : in.any<uint8_t>();
    event.midi.midiData[0] = static_cast<char>(status);
    event.midi.midiData[1] = static_cast<char>(in.any<uint8_t>());
    event.midi.midiData[2] = static_cast<char>(in.any<uint8_t>());
    event.midi.midiData[3] = static_cast<char>(in.any<uint8_t>());
  } else if (kind < 14) {
    event.sysex.type = vst::kVstSysExType;
    event.sysex.byteSize = sizeof(SysexEvent);
    event.sysex.deltaFrames = eventPosition(in, blockFrames);
    event.sysex.dumpBytes = static_cast<int32_t>(dump.size());
    event.sysex.sysexDump = dump.data();
  } else {
    event.generic.type = in.any<int32_t>();
    event.generic.byteSize = in.any<int32_t>();
    event.generic.deltaFrames = eventPosition(in, blockFrames);
    event.generic.flags = in.any<int32_t>();
    for (char& c : event.generic.data) c = static_cast<char>(in.any<uint8_t>());
  }
}

void sendEventList(FuzzHost& host, ByteReader& in, int32_t blockFrames, std::vector<char>& dump) {
  // Once in a while more than the queue first holds (handling thousands of
  // events in every other input took half the time), mostly a handful.
  const int32_t count = in.intInRange<int>(0, 255) == 255
                            ? in.intInRange<int32_t>(0, kMaxEventsPerCall)
                            : in.intInRange<int32_t>(0, 8);
  // Kept between calls: fresh storage for every list cost more than the list.
  // The pointer array the plug-in reads is still made to its exact size.
  static std::vector<AnyEvent> events;
  static std::vector<vst::VstEvent*> pointers;
  if (events.size() < static_cast<size_t>(count)) events.resize(static_cast<size_t>(count));
  pointers.clear();
  for (int32_t k = 0; k < count; ++k) {
    fillEvent(events[static_cast<size_t>(k)], in, blockFrames, dump);
    pointers.push_back(&events[static_cast<size_t>(k)].generic);
  }
  // A host may also announce no events at all, or a negative count.
  int32_t announced = count;
  if (count == 0 && in.flag()) announced = -in.intInRange<int32_t>(0, 1 << 20);
  host.sendEvents(pointers, announced);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader in(data, size);
  std::vector<char> dump = {static_cast<char>(0xF0), 0x7E, 0x7F, 0x09, 0x01,
                            static_cast<char>(0xF7)};
  const float rate = corvane_fuzz::pickSampleRate(in.any<uint8_t>());
  FuzzHost& host = corvane_fuzz::reusedHost(rate, in.intInRange<int32_t>(0, 19));

  int64_t framesLeft = kFrameBudget;
  for (int block = 0; block < kMaxBlocks && in.remaining() > 0; ++block) {
    // Mostly short blocks: the events, not the length of the render, are
    // what this target explores.
    const int32_t frames = corvane_fuzz::blockLengthFrom(in);
    const int calls = in.intInRange<int>(0, 3);
    for (int c = 0; c < calls; ++c) sendEventList(host, in, frames, dump);
    // Rarely, and never from the zeros an exhausted input reads as.
    if (in.intInRange<int>(0, 31) == 31) {
      host.dispatch(vst::effSetProgram, 0, in.intInRange<intptr_t>(0, 19));
    }
    if (frames > framesLeft) break;
    framesLeft -= frames > 0 ? frames : 0;
    host.render(frames);
    if (!host.lastRenderFinite(frames)) {
      std::fprintf(stderr, "non-finite output from a factory program after block %d\n", block);
      std::abort();
    }
  }
  return 0;
}
