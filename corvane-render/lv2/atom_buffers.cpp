/*
 * Lays out the memory LV2 event ports read and write. Buffers grow and are then reused from block
 * to block; an input's buffer is filled with time-stamped MIDI events, while an output's is marked
 * with the room it offers. Growing can move the memory, so a port connected to it must then be
 * connected again.
 */
#include "corvane-render/lv2/atom_buffers.h"

#include <algorithm>
#include <cstring>

#include <lv2/atom/util.h>

namespace render {
namespace {

// One MIDI event in a sequence: the event header and three bytes, padded.
constexpr size_t kEventBytes = sizeof(LV2_Atom_Event) + 8;

}  // namespace

void reserveAtomBuffer(AtomBuffer& buffer, size_t bytes) {
  // Rounds up to whole words: 20 bytes take 3 words, and 0 bytes still take 2 for the 16-byte
  // empty sequence.
  const size_t words = (std::max(bytes, sizeof(LV2_Atom_Sequence)) + 7) / 8;
  if (buffer.words.size() < words) buffer.words.resize(words);
}

uint32_t midiMessageSize(uint8_t status) {
  if (status < 0x80) return 1;
  // The mask joins 0xC0 to 0xDF: 0xD5 gives 0xC0, so 2 bytes, while 0x90 gives 0x80, so 3.
  if (status < 0xF0) return (status & 0xE0) == 0xC0 ? 2 : 3;  // program, channel pressure
  if (status == 0xF1 || status == 0xF3) return 2;
  if (status == 0xF2) return 3;
  return 1;
}

LV2_Atom_Sequence* packMidiSequence(AtomBuffer& buffer, LV2_URID sequenceType,
                                    LV2_URID midiEventType, const ScheduledEvent* events,
                                    size_t count, int64_t blockStart, int frames) {
  reserveAtomBuffer(buffer, sizeof(LV2_Atom_Sequence) + count * kEventBytes);
  LV2_Atom_Sequence* sequence = buffer.sequence();
  sequence->atom.type = sequenceType;
  sequence->body.unit = 0;  // frames, the default of run()
  sequence->body.pad = 0;
  lv2_atom_sequence_clear(sequence);
  const int64_t last = std::max(frames - 1, 0);
  // An atom's size leaves out its own 8-byte header, so the capacity must too.
  const uint32_t bodyCapacity = buffer.capacity() - static_cast<uint32_t>(sizeof(LV2_Atom));
  for (size_t i = 0; i < count; ++i) {
    uint64_t event[kEventBytes / sizeof(uint64_t)] = {};
    auto* header = reinterpret_cast<LV2_Atom_Event*>(event);
    // With blockStart 512 and 256 frames, an event at 800 lands on 255.
    header->time.frames = std::clamp<int64_t>(events[i].frame - blockStart, 0, last);
    header->body.type = midiEventType;
    header->body.size = midiMessageSize(events[i].bytes[0]);
    std::memcpy(header + 1, events[i].bytes, header->body.size);
    lv2_atom_sequence_append_event(sequence, bodyCapacity, header);
  }
  return sequence;
}

void clearOutputAtom(AtomBuffer& buffer, LV2_URID chunkType) {
  reserveAtomBuffer(buffer, 0);
  LV2_Atom_Sequence* sequence = buffer.sequence();
  sequence->atom.type = chunkType;
  sequence->atom.size = buffer.capacity() - static_cast<uint32_t>(sizeof(LV2_Atom));
}

}  // namespace render
