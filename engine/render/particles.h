// engine/render: particle systems and the value types that shape them (ranges, gradients, curves, bursts).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/material.h"
#include "engine/render/types.h"

namespace engine {

struct FloatRange {
  float min = 0.0f, max = 0.0f;
  FloatRange() = default;
  FloatRange(float v) : min(v), max(v) {}  // NOLINT: a single value reads naturally as a constant
  FloatRange(float lo, float hi) : min(lo), max(hi) {}
};

// Colour over 0..1, linear between keys (sorted by time); no keys reads as opaque white.
struct Gradient {
  struct Key {
    float time;
    Color color;
  };
  std::vector<Key> keys;
  Gradient() = default;
  Gradient(std::vector<Key> k) : keys(std::move(k)) {}  // NOLINT
  Gradient(const Color& from, const Color& to) : keys{{0.0f, from}, {1.0f, to}} {}
  Color Evaluate(float t) const;
};

// Value over 0..1, linear between keys (sorted by time); no keys reads as 1.
struct Curve {
  struct Key {
    float time;
    float value;
  };
  std::vector<Key> keys;
  Curve() = default;
  Curve(std::vector<Key> k) : keys(std::move(k)) {}  // NOLINT
  Curve(float from, float to) : keys{{0.0f, from}, {1.0f, to}} {}
  float Evaluate(float t) const;
};

enum class ParticleShape { Point, Sphere, Hemisphere, Cone, Box };
enum class ParticleSpace { Local, World };

struct ParticleBurst {
  float time = 0.0f;  // seconds into the cycle
  int count = 10;
};

// An emitter of camera-facing quads. Simulated once per frame after LateUpdate (headless too), drawn in
// batches by material. Play/Stop/Emit affect this system and, by default, the systems on its child objects.
class ParticleSystem : public Component {
 public:
  struct Particle {
    Vector3 position{0.0f};  // in the simulation space
    Vector3 velocity{0.0f};
    float age = 0.0f;
    float lifetime = 1.0f;
    float startSize = 1.0f;
    Color startColor{1.0f};
    float rotation = 0.0f;  // degrees about the view axis
    float angularVelocity = 0.0f;
  };

  // Main.
  float duration = 5.0f;
  bool loop = true;
  bool playOnAwake = true;  // plays every time the object becomes active
  float startDelay = 0.0f;
  FloatRange startLifetime{5.0f};
  FloatRange startSpeed{5.0f};
  FloatRange startSize{1.0f};
  FloatRange startRotation{0.0f};    // degrees
  FloatRange angularVelocity{0.0f};  // degrees per second
  Color startColor{1.0f, 1.0f, 1.0f, 1.0f};
  float gravityModifier = 0.0f;  // multiples of 9.81 m/s² down the world's Y
  float drag = 0.0f;             // fraction of the velocity lost per second
  ParticleSpace simulationSpace = ParticleSpace::Local;
  int maxParticles = 1000;
  bool useUnscaledTime = false;
  // Emission: particles per second while playing (0 switches continuous emission off) and bursts per cycle.
  float emissionRate = 10.0f;
  std::vector<ParticleBurst> bursts;
  // Shape: where particles start and which way they fly (along +Z of the object for the cone).
  ParticleShape shape = ParticleShape::Cone;
  float shapeRadius = 1.0f;
  float shapeAngle = 25.0f;  // cone half angle, degrees
  Vector3 shapeBox{1.0f};
  // Over lifetime (multiplied with the start values).
  Gradient colorOverLifetime;
  Curve sizeOverLifetime;
  // Drawing: camera-facing quads with this material (e.g. "Particles/Additive"); null draws nothing.
  // Stretched particles are lengthened along their velocity by `lengthScale` (0: square).
  std::shared_ptr<Material> material;
  float lengthScale = 0.0f;
  int sortingOrder = 0;
  // Seeds this system's own random numbers (the engine-wide generator is left alone).
  uint32_t randomSeed = 0;

  void Play(bool withChildren = true);
  // Stops emitting; living particles finish their lives unless `clear`.
  void Stop(bool withChildren = true, bool clear = false);
  void Pause(bool withChildren = true);
  void Clear(bool withChildren = true);
  // Emits `count` particles at once (also while stopped).
  void Emit(int count);
  // Advances the simulation by `dt` seconds (the frame hook calls it with the frame time).
  void Simulate(float dt);

  bool isPlaying() const { return playing_ && !paused_; }
  bool isPaused() const { return paused_; }
  bool isStopped() const { return !playing_ && particles_.empty(); }
  bool isEmitting() const { return playing_ && !paused_ && emitting_; }
  bool IsAlive() const { return playing_ || !particles_.empty(); }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  float time() const { return time_; }
  const std::vector<Particle>& particles() const { return particles_; }
  // World-space centre of a particle.
  Vector3 WorldPosition(const Particle& p) const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void EmitOne();
  void Seed();
  float Rand01();
  float RandRange(const FloatRange& r) { return r.min + (r.max - r.min) * Rand01(); }
  template <class Fn>
  void ForSelfAndChildren(bool withChildren, Fn fn);

  std::vector<Particle> particles_;
  bool playing_ = false;
  bool paused_ = false;
  bool emitting_ = false;
  float time_ = 0.0f;
  float delayLeft_ = 0.0f;
  float emitAccumulator_ = 0.0f;
  uint32_t rng_ = 0;
  uint32_t appliedSeed_ = 0;
  bool seeded_ = false;
};

}  // namespace engine
