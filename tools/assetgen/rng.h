// Deterministic random numbers and hashes for the generators.
// The standard distributions are not used: their output differs between library versions.
#pragma once

#include <cstdint>
#include <string_view>

namespace assetgen {

// SplitMix64: tiny, fast and good enough for textures and noise sources.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}

  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  float Uniform() { return float(Next() >> 40) * (1.0f / 16777216.0f); }
  // Uniform in [-1, 1).
  float Signed() { return Uniform() * 2.0f - 1.0f; }
  float Range(float a, float b) { return a + (b - a) * Uniform(); }
  // Uniform integer in [0, n).
  int Int(int n) { return n <= 0 ? 0 : int((Next() >> 33) % uint64_t(n)); }

 private:
  uint64_t state_;
};

inline uint32_t Hash32(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

inline uint32_t Hash2(int x, int y, uint32_t seed) {
  return Hash32(uint32_t(x) * 0x8da6b343U ^ Hash32(uint32_t(y) * 0xd8163841U ^ seed));
}

// Hash of an integer lattice point mapped to [0, 1).
inline float HashUnit(int x, int y, uint32_t seed) {
  return float(Hash2(x, y, seed) >> 8) * (1.0f / 16777216.0f);
}

// FNV-1a: stable seeds derived from asset names.
inline uint64_t SeedFromName(std::string_view name) {
  uint64_t h = 1469598103934665603ull;
  for (char c : name) {
    h ^= uint8_t(c);
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace assetgen
