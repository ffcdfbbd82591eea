// The byte streams a host hands to state save and load: memory behind them,
// and as many bytes per call as the host chooses (a few, to catch a plug-in
// that assumes one call moves everything).
#pragma once

#include <cstdint>
#include <vector>

#include "clap/state.h"

namespace conformance {

class MemoryOutputStream {
 public:
  // `step`: most bytes one write takes (0: all it is given).
  explicit MemoryOutputStream(uint64_t step = 0);
  MemoryOutputStream(const MemoryOutputStream&) = delete;
  MemoryOutputStream& operator=(const MemoryOutputStream&) = delete;
  const clap::OutputStream* record() const { return &record_; }
  std::vector<uint8_t> bytes;
  int calls = 0;

 private:
  static int64_t write(const clap::OutputStream* stream, const void* buffer, uint64_t size);
  uint64_t step_;
  clap::OutputStream record_{};
};

class MemoryInputStream {
 public:
  // `step`: most bytes one read gives (0: all that is asked); `failAt`: the
  // position at which a read answers -1 (past the end: never).
  explicit MemoryInputStream(std::vector<uint8_t> bytes, uint64_t step = 0,
                             uint64_t failAt = UINT64_MAX);
  MemoryInputStream(const MemoryInputStream&) = delete;
  MemoryInputStream& operator=(const MemoryInputStream&) = delete;
  const clap::InputStream* record() const { return &record_; }
  uint64_t position() const { return position_; }

 private:
  static int64_t read(const clap::InputStream* stream, void* buffer, uint64_t size);
  std::vector<uint8_t> bytes_;
  uint64_t step_;
  uint64_t failAt_;
  uint64_t position_ = 0;
  clap::InputStream record_{};
};

}  // namespace conformance
