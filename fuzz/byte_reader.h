// Turns a fuzz input into choices and values. Our own, header-only and free of
// libFuzzer, so the same targets replay their corpora under gcc in the
// ordinary test suites. Choices are taken from the end of the input and raw
// bytes from the front, which keeps a mutation of one kind from shifting the
// other. An exhausted input yields zeros and empty byte runs.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace corvane_fuzz {

class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  size_t remaining() const { return size_; }

  // An integer in [low, high], from as few bytes as the range needs.
  template <typename T>
  T intInRange(T low, T high) {
    static_assert(std::is_integral_v<T>);
    if (low >= high) return low;
    using U = std::make_unsigned_t<T>;
    const uint64_t range = static_cast<uint64_t>(static_cast<U>(high) - static_cast<U>(low));
    uint64_t value = 0;
    for (uint64_t covered = 0; covered < range && size_ > 0; covered = (covered << 8) | 0xFF) {
      value = (value << 8) | data_[size_ - 1];
      --size_;
    }
    if (range != std::numeric_limits<uint64_t>::max()) value %= range + 1;
    return static_cast<T>(static_cast<U>(static_cast<U>(low) + static_cast<U>(value)));
  }

  // Any value of an integer type.
  template <typename T>
  T any() {
    return intInRange<T>(std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
  }

  bool flag() { return (intInRange<uint8_t>(0, 255) & 1) != 0; }

  // A float of any bit pattern: NaN payloads, infinities, subnormals.
  float anyFloat() {
    const uint32_t bits = any<uint32_t>();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

  // A float in [0, 1], the range hosts use for parameters.
  float unit() { return static_cast<float>(any<uint32_t>()) / 4294967295.0f; }

  // Up to count raw bytes from the front.
  std::vector<uint8_t> bytes(size_t count) {
    const size_t n = std::min(count, size_);
    std::vector<uint8_t> out(data_, data_ + n);
    data_ += n;
    size_ -= n;
    return out;
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace corvane_fuzz
