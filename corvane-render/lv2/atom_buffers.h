// The atom buffers of an LV2 plug-in's event ports: a block's MIDI events as
// the sequence an input reads, and the empty room an output writes into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include "corvane-render/event_schedule.h"

namespace render {

// 8-byte words, since atoms are aligned to 64 bits.
struct AtomBuffer {
  std::vector<uint64_t> words;
  // Bytes the atom (header included) may take; an output's plug-in is told so.
  uint32_t capacity() const { return static_cast<uint32_t>(words.size() * sizeof(uint64_t)); }
  LV2_Atom_Sequence* sequence() { return reinterpret_cast<LV2_Atom_Sequence*>(words.data()); }
};

// Room for at least `bytes`, never less than an empty sequence.
void reserveAtomBuffer(AtomBuffer& buffer, size_t bytes);

// Bytes in a MIDI message that begins with `status` (1 for a byte that
// begins none).
uint32_t midiMessageSize(uint8_t status);

// The sequence of `count` events of a block of `frames` that starts at
// `blockStart`, each a `midiEventType` at its frame (kept inside the block),
// time stamps in frames. The buffer grows to hold them.
LV2_Atom_Sequence* packMidiSequence(AtomBuffer& buffer, LV2_URID sequenceType,
                                    LV2_URID midiEventType, const ScheduledEvent* events,
                                    size_t count, int64_t blockStart, int frames);

// An output's buffer before a run: a chunk as large as the room there is,
// which the plug-in replaces by the sequence it writes.
void clearOutputAtom(AtomBuffer& buffer, LV2_URID chunkType);

}  // namespace render
