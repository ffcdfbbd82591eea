// The event lists a host hands to process and flush: a score of events at
// absolute sample positions, cut into the input list of each block as the
// host slices time, and an output list that keeps what the plug-in pushes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "clap/events.h"

namespace conformance {

// One event, copied into storage aligned for any event record.
struct StoredEvent {
  alignas(8) unsigned char bytes[128];
  const clap::EventHeader& header() const {
    return *reinterpret_cast<const clap::EventHeader*>(bytes);
  }
  clap::EventHeader& header() { return *reinterpret_cast<clap::EventHeader*>(bytes); }
  template <typename Event>
  const Event& as() const {
    return *reinterpret_cast<const Event*>(bytes);
  }
};

class InputEventList {
 public:
  InputEventList();
  InputEventList(const InputEventList& other);
  InputEventList& operator=(const InputEventList& other);

  const clap::InputEvents* record() const { return &record_; }
  uint32_t size() const { return static_cast<uint32_t>(events_.size()); }
  const StoredEvent& at(uint32_t index) const { return events_[index]; }

  // Builders; `time` is the offset inside the block (or, in a score, the
  // absolute sample position).
  InputEventList& note(uint16_t type, uint32_t time, int32_t noteId, int16_t port, int16_t channel,
                       int16_t key, double velocity);
  InputEventList& midi(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2,
                       uint16_t port = 0);
  InputEventList& param(uint32_t time, clap::Id id, double value, void* cookie = nullptr,
                        uint16_t space = clap::kCoreEventSpace,
                        uint16_t type = clap::kEventParamValue);
  InputEventList& gesture(uint16_t type, uint32_t time, clap::Id id);
  InputEventList& transport(uint32_t time, const clap::EventTransport& transport);
  InputEventList& expression(uint32_t time, int32_t expressionId, int32_t noteId, int16_t key,
                             double value);
  InputEventList& sysex(uint32_t time, const uint8_t* data, uint32_t size);
  InputEventList& midi2(uint32_t time, uint32_t word0);
  InputEventList& add(const void* event, uint32_t size);

  // Orders the events by time, keeping the list order among equal times.
  void sortByTime();
  // The events of [start, start + frames) of a score, as the block's list.
  InputEventList slice(uint64_t start, uint32_t frames) const;

 private:
  static uint32_t sizeOf(const clap::InputEvents* list);
  static const clap::EventHeader* get(const clap::InputEvents* list, uint32_t index);
  void bind();

  std::vector<StoredEvent> events_;
  clap::InputEvents record_{};
};

class OutputEventList {
 public:
  explicit OutputEventList(uint32_t capacity = 1u << 20);
  OutputEventList(const OutputEventList&) = delete;
  OutputEventList& operator=(const OutputEventList&) = delete;

  const clap::OutputEvents* record() const { return &record_; }
  std::vector<StoredEvent> events;
  // Pushes the list refused for want of room, and pushes that were malformed
  // (a size not of its type, an event record past 128 bytes, a null event).
  uint32_t refused = 0;
  std::vector<std::string> malformed;

 private:
  static bool tryPush(const clap::OutputEvents* list, const clap::EventHeader* event);
  uint32_t capacity_;
  clap::OutputEvents record_{};
};

// The record size the interface gives each core event type (0: unknown).
uint32_t coreEventSize(uint16_t type);

}  // namespace conformance
