// Seedable random numbers for repeatable runs: one engine-wide generator (xoshiro128**).
#pragma once

#include <cstdint>

#include "engine/core/math.h"

namespace engine {

class Random {
 public:
  static void InitState(uint64_t seed);
  static uint32_t NextU32();
  // Uniform in [0, 1], both ends included.
  static float value();
  // Floats: uniform over [a, b], both ends included. Integers: [a, b), and a when b <= a.
  static float Range(float a, float b);
  static int Range(int a, int b);
  static Vector3 insideUnitSphere();
  static Vector3 onUnitSphere();
  static Vector2 insideUnitCircle();
  // One element of `items` at random (one Range(0, size) draw), or null when there is none.
  template <class Container>
  static auto Pick(Container& items) -> decltype(&items[0]) {
    if (items.empty()) return nullptr;
    return &items[static_cast<size_t>(Range(0, static_cast<int>(items.size())))];
  }
};

}  // namespace engine
