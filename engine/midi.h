// The one MIDI decoder: channel messages into their channel's record, and
// what reaches the engine from there (notes, controllers, bend).
#pragma once

#include <cstdint>

#include "engine/plugin_core.h"

namespace corvane {

// MIDI entry: status with channel bits cleared, data bytes as given.
int32_t processMidi(PluginCore& core, int32_t status, int16_t data1, int16_t data2);

// One MIDI message as its channel record takes it, and what goes on to
// processMidi: the kind (the status without the channel), the first value (the
// 14-bit bend for pitch bend, the data byte otherwise) and the second.
struct ChannelMessage {
  int32_t kind;
  int32_t data1;
  int32_t data2;
  bool releaseHeld;  // controllers 120 and 123: release the channel's held notes first
};

// Decodes a channel message (status below 0xF0) into its channel's record: held
// notes, volume, expression, pan, bend range and bend factor. Data bytes with
// the top bit set count as their low seven bits.
ChannelMessage updateChannel(MidiChannelState& channel, uint8_t status, uint8_t data1,
                             uint8_t data2);

}  // namespace corvane
