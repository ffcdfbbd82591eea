// The LV2 plug-in's state: the bank chunk every Corvane build stores (its
// trailer carries the live filters), and the current program, which an LV2
// host keeps only here.
#include <cstring>
#include <limits>
#include <vector>

#include "lv2/lv2_instrument.h"

namespace corvane::lv2 {
namespace {

constexpr uint32_t kStateFlags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;

}  // namespace

LV2_State_Status Lv2Instrument::save(LV2_State_Store_Function store, LV2_State_Handle handle) {
  std::vector<unsigned char> bank(static_cast<size_t>(stateSize(StateKind::bank)));
  const int32_t written =
      saveState(StateKind::bank, bank.data(), static_cast<int32_t>(bank.size()));
  if (written <= 0) return LV2_STATE_ERR_UNKNOWN;
  const int32_t program = currentProgram();
  LV2_State_Status status = store(handle, urids.bankState, bank.data(),
                                  static_cast<size_t>(written), urids.chunk, kStateFlags);
  if (status == LV2_STATE_SUCCESS) {
    status =
        store(handle, urids.programState, &program, sizeof program, urids.atomInt, kStateFlags);
  }
  return status;
}

LV2_State_Status Lv2Instrument::restore(LV2_State_Retrieve_Function retrieve,
                                        LV2_State_Handle handle) {
  size_t size = 0;
  uint32_t type = 0, flags = 0;
  const void* bank = retrieve(handle, urids.bankState, &size, &type, &flags);
  if (bank == nullptr) return LV2_STATE_ERR_NO_PROPERTY;
  if (type != urids.chunk) return LV2_STATE_ERR_BAD_TYPE;
  if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    return LV2_STATE_ERR_UNKNOWN;
  }
  const auto bankSize = static_cast<int32_t>(size);
  if (loadState(StateKind::bank, bank, bankSize) == 0) return LV2_STATE_ERR_UNKNOWN;
  // Then the program it was saved on. Choosing it applies its record and
  // with it the record's filters, so the bank goes in once more: that applies
  // the chosen program afresh and then the live filters the bank carries.
  const void* program = retrieve(handle, urids.programState, &size, &type, &flags);
  if (program != nullptr && type == urids.atomInt && size == sizeof(int32_t)) {
    int32_t number = 0;
    std::memcpy(&number, program, sizeof number);
    if (number != currentProgram() && selectProgram(number)) {
      loadState(StateKind::bank, bank, bankSize);
    }
  }
  return LV2_STATE_SUCCESS;
}

}  // namespace corvane::lv2
