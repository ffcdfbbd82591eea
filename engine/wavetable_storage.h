// The engine's two program wavetables and where they are rebuilt. The render
// reads the live carrier and modulator tables; a change builds its new tables
// into the spare storage beside them, away from the audio thread, and its
// publication only swaps the pointers. Every build of those tables and every
// swap goes through here, so that whatever a table must carry besides its
// samples is refreshed in one place.
#pragma once

#include <cstdint>

#include "engine/engine.h"

namespace corvane {

// Each wavetable holds one entry past its n, a copy of its first, so that the
// fast voice path reads any neighbour pair t[i], t[i + 1] (i < n) without a
// wrap test, as one 64-bit load.
constexpr int32_t kTableSpareEntries = 1;

// Storage for tables of n entries (the three wavetables, their two spares and
// the build scratch), all at once or none: a table shorter than tableLength
// would be read past its end. The old storage is released. False when it
// cannot be had; the engine then has no tables (the voices sound nothing).
bool replaceTableStorage(Engine& engine, int32_t n);
// Releases everything replaceTableStorage made.
void releaseTableStorage(Engine& engine);

// Builds the carrier of `program` with the given windowAmount into the spare
// carrier, n entries. False when there is nothing to build into (no storage,
// or n <= 0): the live table is then left as it is.
bool buildSpareCarrier(Engine& engine, const ProgramRecord& program, int8_t windowAmount,
                       int32_t n);
// The same for the modulator.
bool buildSpareModulator(Engine& engine, const ProgramRecord& program, int32_t n);

// Copies entry 0 past the last of n; every fill of a wavetable ends with it.
void repeatFirstEntry(float* table, int32_t n);

// Makes the spare table the live one (and the live one the next spare). Only
// while the audio thread is kept out of the engine.
void swapInCarrier(Engine& engine);
void swapInModulator(Engine& engine);

}  // namespace corvane
