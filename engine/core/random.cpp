/*
 * Draws the engine's random numbers from one 128-bit state that all callers share, so each draw
 * shifts what later callers get. InitState spreads a 64-bit seed over that state; NextU32 steps
 * it. The float, integer and vector methods are all built on NextU32, so one seed and one order of
 * calls repeat a run.
 */
#include "engine/core/random.h"

namespace engine {
namespace {

uint32_t g_state[4] = {0x9E3779B9u, 0x243F6A88u, 0xB7E15162u, 0x5851F42Du};

// k must lie in 1 to 31: at 0 the right shift would be by 32, which is undefined.
uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

void Random::InitState(uint64_t seed) {
  uint64_t s = seed;
  uint64_t a = SplitMix(s), b = SplitMix(s);
  g_state[0] = static_cast<uint32_t>(a);
  g_state[1] = static_cast<uint32_t>(a >> 32);
  g_state[2] = static_cast<uint32_t>(b);
  g_state[3] = static_cast<uint32_t>(b >> 32) | 1u;  // never all zero
}

uint32_t Random::NextU32() {
  uint32_t* s = g_state;
  const uint32_t result = Rotl(s[1] * 5, 7) * 9;
  const uint32_t t = s[1] << 9;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = Rotl(s[3], 11);
  return result;
}

float Random::value() {
  // 24 bits over 2^24 - 1 steps reach both 0 and 1 exactly.
  return static_cast<float>(NextU32() >> 8) / 16777215.0f;
}

float Random::Range(float a, float b) { return a + (b - a) * value(); }

int Random::Range(int a, int b) {
  if (b <= a) return a;
  // Widened before subtracting, since b - a can overflow int.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a);
  // Lemire's multiply-shift; bias is below 2^-32 for the spans a game uses.
  uint64_t r = (static_cast<uint64_t>(NextU32()) * span) >> 32;
  // For Range(2, 5) the span is 3, and a draw of 0x80000000 gives r = 1, hence 3.
  return static_cast<int>(a + static_cast<int64_t>(r));
}

Vector3 Random::insideUnitSphere() {
  for (;;) {
    Vector3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
    // Rejecting the cube's corners keeps the density even; about 52% of tries pass, so the number
    // of draws varies.
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

Vector3 Random::onUnitSphere() {
  for (;;) {
    Vector3 p = insideUnitSphere();
    float l = glm::length(p);
    // Dividing by a length near zero would give a poor direction.
    if (l > 1e-3f) return p / l;
  }
}

Vector2 Random::insideUnitCircle() {
  for (;;) {
    Vector2 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

}  // namespace engine
