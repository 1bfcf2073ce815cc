// Reads typed values off a fuzzer's bytes; past the end every read gives zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fuzz {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint32_t U32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
    return v;
  }
  // Any finite float: the bytes' float when finite, else a small number made from them.
  float Finite() {
    uint32_t bits = U32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    if (f - f != 0.0f) f = static_cast<float>(static_cast<int32_t>(bits) % 1000);
    return f;
  }
  bool empty() const { return at_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace fuzz
