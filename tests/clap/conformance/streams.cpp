/*
 * Backs the state streams with byte vectors. The static callbacks find their object through the
 * record's ctx, which holds `this`; a copied stream would still point at the first one, hence the
 * deleted copies.
 */
#include "tests/clap/conformance/streams.h"

#include <algorithm>
#include <cstring>

namespace conformance {

MemoryOutputStream::MemoryOutputStream(uint64_t step) : step_(step) {
  record_.ctx = this;
  record_.write = &MemoryOutputStream::write;
}

int64_t MemoryOutputStream::write(const clap::OutputStream* stream, const void* buffer,
                                  uint64_t size) {
  auto* self = static_cast<MemoryOutputStream*>(stream->ctx);
  ++self->calls;
  if (!buffer && size > 0) return -1;
  // With a step of 7, a write of 24 bytes takes 7 and the caller has to offer the other 17 again.
  const uint64_t taken = self->step_ > 0 ? std::min(size, self->step_) : size;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  self->bytes.insert(self->bytes.end(), bytes, bytes + taken);
  return static_cast<int64_t>(taken);
}

MemoryInputStream::MemoryInputStream(std::vector<uint8_t> bytes, uint64_t step, uint64_t failAt)
    : bytes_(std::move(bytes)), step_(step), failAt_(failAt) {
  record_.ctx = this;
  record_.read = &MemoryInputStream::read;
}

int64_t MemoryInputStream::read(const clap::InputStream* stream, void* buffer, uint64_t size) {
  auto* self = static_cast<MemoryInputStream*>(stream->ctx);
  if (self->position_ >= self->failAt_) return -1;
  if (!buffer && size > 0) return -1;
  // Once all bytes are read this is 0, which tells the reader the stream has ended.
  uint64_t given = std::min<uint64_t>(size, self->bytes_.size() - self->position_);
  if (self->step_ > 0) given = std::min(given, self->step_);
  // With failAt 10, a read of 24 gives 10 bytes and the next one answers -1.
  if (self->failAt_ != UINT64_MAX) given = std::min(given, self->failAt_ - self->position_);
  if (given > 0) std::memcpy(buffer, self->bytes_.data() + self->position_, given);
  self->position_ += given;
  return static_cast<int64_t>(given);
}

}  // namespace conformance
