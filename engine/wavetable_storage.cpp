/*
 * Owns the life of the engine's wavetables. After replaceTableStorage has succeeded, a build fills
 * a spare table and closes it with repeatFirstEntry, and the matching swap makes it live. The
 * builds test only for a missing table and n <= 0, so their n must not exceed the one the storage
 * was made for. The LFO table is only allocated and released here.
 */
#include "engine/wavetable_storage.h"

#include <cstddef>
#include <utility>

#include "dsp/storage.h"
#include "dsp/wavetable.h"
#include "engine/sound_kernels.h"

namespace corvane {

namespace {

float* newTable(int32_t n) { return allocateArray<float>(static_cast<std::size_t>(n)); }
float* newWavetable(int32_t n) { return newTable(n + kTableSpareEntries); }

// The engine's own kind of sines, so that a scalar engine builds with the
// scalar code alone.
const TableSines& sinesOf(const Engine& engine) {
  return engine.kernels != nullptr ? engine.kernels->tableSines : kScalarTableSines;
}

}  // namespace

// The new blocks are requested before the old ones go, so both sets exist for a moment. The old
// set is released even when a request failed, which leaves the six pointers null.
bool replaceTableStorage(Engine& engine, int32_t n) {
  float* carrier = newWavetable(n);
  float* modulator = newWavetable(n);
  float* lfo = newWavetable(n);
  float* spareCarrier = newWavetable(n);
  float* spareModulator = newWavetable(n);
  float* scratch = newTable(wavetableScratchLength(n));
  releaseTableStorage(engine);
  if (carrier == nullptr || modulator == nullptr || lfo == nullptr || spareCarrier == nullptr ||
      spareModulator == nullptr || scratch == nullptr) {
    for (float* block : {carrier, modulator, lfo, spareCarrier, spareModulator, scratch})
      releaseBlock(block);
    return false;
  }
  engine.carrierTable = carrier;
  engine.modulatorTable = modulator;
  engine.lfoTable = lfo;
  engine.spareCarrierTable = spareCarrier;
  engine.spareModulatorTable = spareModulator;
  engine.waveScratch = scratch;
  return true;
}

void releaseTableStorage(Engine& engine) {
  for (float** block :
       {&engine.carrierTable, &engine.modulatorTable, &engine.lfoTable, &engine.spareCarrierTable,
        &engine.spareModulatorTable, &engine.waveScratch}) {
    releaseBlock(*block);
    *block = nullptr;
  }
}

bool buildSpareCarrier(Engine& engine, const ProgramRecord& program, int8_t windowAmount,
                       int32_t n) {
  if (engine.spareCarrierTable == nullptr || n <= 0) return false;
  // Both builds work in the same waveScratch, so a carrier build and a modulator build must not
  // overlap in time.
  buildCarrierTable(program.carrierComponents, windowAmount, engine.spareCarrierTable, n,
                    engine.waveScratch, sinesOf(engine));
  repeatFirstEntry(engine.spareCarrierTable, n);
  return true;
}

bool buildSpareModulator(Engine& engine, const ProgramRecord& program, int32_t n) {
  if (engine.spareModulatorTable == nullptr || n <= 0) return false;
  buildModulatorTable(program.modulatorComponent, engine.spareModulatorTable, n, engine.waveScratch,
                      sinesOf(engine));
  repeatFirstEntry(engine.spareModulatorTable, n);
  return true;
}

void repeatFirstEntry(float* table, int32_t n) {
  // For n = 4 this sets t[4] = t[0], so the pair at i = 3 reads the last entry and then the first.
  if (table != nullptr && n > 0) table[n] = table[0];
}

// Exchanging the pointers keeps both blocks owned by the engine, so releaseTableStorage still
// frees each of them once.
void swapInCarrier(Engine& engine) { std::swap(engine.carrierTable, engine.spareCarrierTable); }

void swapInModulator(Engine& engine) {
  std::swap(engine.modulatorTable, engine.spareModulatorTable);
}

}  // namespace corvane
