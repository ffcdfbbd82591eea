// What an LV2 host finds in corvane.so: one descriptor, its calls handed to
// the instrument, and the state interface.
#include <cstring>
#include <memory>
#include <new>

#include "lv2/lv2_instrument.h"

namespace {

using corvane::lv2::Lv2Instrument;

Lv2Instrument& instrumentOf(LV2_Handle handle) { return *static_cast<Lv2Instrument*>(handle); }

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*,
                       const LV2_Feature* const* features) {
  LV2_URID_Map* map = nullptr;
  const LV2_Worker_Schedule* worker = nullptr;
  // The feature list ends at a null pointer. If a URI appears twice, the later entry wins.
  for (const LV2_Feature* const* f = features; f != nullptr && *f != nullptr; ++f) {
    if ((*f)->URI == nullptr) continue;
    if (std::strcmp((*f)->URI, LV2_URID__map) == 0) map = static_cast<LV2_URID_Map*>((*f)->data);
    if (std::strcmp((*f)->URI, LV2_WORKER__schedule) == 0) {
      worker = static_cast<const LV2_Worker_Schedule*>((*f)->data);
    }
  }
  // The instrument's constructor calls the map for each of its URIDs without a check, so a host
  // that offers no usable map is turned down before anything is built.
  if (map == nullptr || map->map == nullptr) return nullptr;
  try {
    auto instrument = std::make_unique<Lv2Instrument>(rate, *map);
    // A worker whose function is null is left out here because run() tests only the schedule
    // pointer before it calls through it.
    if (worker != nullptr && worker->schedule_work != nullptr) instrument->useWorker(worker);
    // Ownership passes to the host only for a usable instrument, and cleanup() ends it. At a rate
    // that is not finite or that prepare() refuses, the unique_ptr destroys the instance and the
    // host gets null.
    return instrument->usable() ? instrument.release() : nullptr;
  } catch (const std::bad_alloc&) {
    // Running out of memory ends in a null handle, which LV2 hosts read as a failed instantiation.
    return nullptr;
  }
}

void connectPort(LV2_Handle handle, uint32_t port, void* data) {
  instrumentOf(handle).connect(port, data);
}

void activate(LV2_Handle handle) { instrumentOf(handle).activate(); }

void run(LV2_Handle handle, uint32_t frames) { instrumentOf(handle).run(frames); }

void deactivate(LV2_Handle handle) { instrumentOf(handle).deactivate(); }

// Deletes what instantiate() released, so the handle must not be used in any call after this one.
void cleanup(LV2_Handle handle) { delete static_cast<Lv2Instrument*>(handle); }

LV2_State_Status save(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state,
                      uint32_t, const LV2_Feature* const*) {
  return instrumentOf(handle).save(store, state);
}

LV2_State_Status restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve,
                         LV2_State_Handle state, uint32_t, const LV2_Feature* const*) {
  return instrumentOf(handle).restore(retrieve, state);
}

LV2_Worker_Status work(LV2_Handle handle, LV2_Worker_Respond_Function, LV2_Worker_Respond_Handle,
                       uint32_t size, const void* data) {
  return instrumentOf(handle).work(size, data);
}

// The work answers nothing back to the audio thread.
LV2_Worker_Status workResponse(LV2_Handle, uint32_t, const void*) { return LV2_WORKER_SUCCESS; }

// The tables are static because the host keeps the pointers it gets. A null answer means the
// extension is not supported. The worker's last entry, end_run, is null since nothing has to
// happen after a block's responses.
const void* extensionData(const char* uri) {
  static const LV2_State_Interface kState = {&save, &restore};
  static const LV2_Worker_Interface kWorker = {&work, &workResponse, nullptr};
  if (uri == nullptr) return nullptr;
  if (std::strcmp(uri, LV2_STATE__interface) == 0) return &kState;
  if (std::strcmp(uri, LV2_WORKER__interface) == 0) return &kWorker;
  return nullptr;
}

const LV2_Descriptor kDescriptor = {corvane::lv2::kPluginUri,
                                    &instantiate,
                                    &connectPort,
                                    &activate,
                                    &run,
                                    &deactivate,
                                    &cleanup,
                                    &extensionData};

}  // namespace

// Hosts count the index up from 0 until they get null, so index 1 ends the search after the single
// plug-in.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  return index == 0 ? &kDescriptor : nullptr;
}
