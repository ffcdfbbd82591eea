// MIDI status codes and data-byte factors that the shell's channel records and
// the engine's MIDI handling share.
#pragma once

#include <cstdint>

namespace corvane {

constexpr int32_t kNoteOff = 0x80;
constexpr int32_t kNoteOn = 0x90;
constexpr int32_t kController = 0xB0;
constexpr int32_t kPitchBend = 0xE0;
constexpr int32_t kSystem = 0xF0;  // system messages: never acted on

constexpr float kInv127 = 0.007874016f;  // a data byte as 0..1
constexpr float kInv12 = 0.083333336f;   // semitones to octaves

}  // namespace corvane
