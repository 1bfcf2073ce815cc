/*
 * Runs a particle emitter from its random seed to the last retired particle, and evaluates the
 * keyed colours and values that shape it. OnEnable registers the system with the render system,
 * which calls Simulate once per frame: that first emits for the elapsed part of the cycle, then
 * ages, moves and compacts the one particle list. Bursts, the steady rate and manual Emit calls
 * all end in EmitOne, which enforces maxParticles. Playing, paused and emitting are separate
 * flags, so emission can end while living particles play out.
 */
#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/render/render.h"
#include "engine/render/render_system.h"

namespace engine {

namespace {
std::atomic<uint32_t> gSeedCounter{0};

// Holds the first value before the first key and the last value after the last. With value 1 at
// time 0 and value 0 at time 1, t = 0.25 gives 0.75. The search relies on keys sorted by time and
// does not check it.
template <class K, class V, class Get>
V EvaluateKeys(const std::vector<K>& keys, float t, V none, Get get) {
  if (keys.empty()) return none;
  if (t <= keys.front().time) return get(keys.front());
  for (size_t i = 1; i < keys.size(); ++i) {
    if (t <= keys[i].time) {
      const K& a = keys[i - 1];
      const K& b = keys[i];
      float span = b.time - a.time;
      // Keys at almost the same time act as a step to the later one, which avoids dividing by a
      // span near zero.
      float u = span > 1e-6f ? (t - a.time) / span : 1.0f;
      return get(a) + (get(b) - get(a)) * u;
    }
  }
  return get(keys.back());
}
}  // namespace

Color Gradient::Evaluate(float t) const {
  return EvaluateKeys(keys, t, Color(1.0f), [](const Key& k) { return k.color; });
}

float Curve::Evaluate(float t) const {
  return EvaluateKeys(keys, t, 1.0f, [](const Key& k) { return k.value; });
}

// ---------------------------------------------------------------------------------------------------------------

float ParticleSystem::Rand01() {
  // xorshift32: private to the system so that particles never shift the game's own random sequence.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The top 24 bits fit a float exactly, and scaling by 1 / (2^24 - 1) makes both 0 and 1
  // reachable.
  return static_cast<float>(rng_ >> 8) * (1.0f / 16777215.0f);
}

void ParticleSystem::Seed() {
  // A seed set after the system started still takes effect from the next emission.
  if (seeded_ && appliedSeed_ == randomSeed) return;
  // Zero draws a separate seed for this system from the shared counter. The state itself must not
  // be zero, or xorshift would return zero forever.
  uint32_t seed = randomSeed ? randomSeed : 0x9E3779B9u * (++gSeedCounter);
  rng_ = seed ? seed : 1u;
  appliedSeed_ = randomSeed;
  seeded_ = true;
}

void ParticleSystem::Awake() {
  Seed();
  // Room for what the emitter keeps alive at its rate and bursts, so that playing it does not allocate.
  float bursts = 0.0f;
  for (const ParticleBurst& b : this->bursts) bursts += static_cast<float>(std::max(0, b.count));
  const float alive = std::max(0.0f, emissionRate) * std::max(startLifetime.min, startLifetime.max) + bursts;
  // The default settings give 10 per second x 5 s = 50, plus 8 spare: room for 58, well under
  // maxParticles.
  const float room = std::min(static_cast<float>(std::max(0, maxParticles)), std::ceil(alive) + 8.0f);
  if (std::isfinite(room)) particles_.reserve(static_cast<size_t>(room));
}

void ParticleSystem::OnEnable() {
  if (auto* rs = render::GetRenderSystem()) rs->Add(this);
  if (playOnAwake) Play(false);
}

void ParticleSystem::OnDisable() {
  if (auto* rs = render::FindRenderSystem()) rs->Remove(this);
  // A deactivated emitter starts afresh when it comes back (pooled effects).
  playing_ = paused_ = emitting_ = false;
  particles_.clear();
}

namespace {
// The family list's buffer, lent to one ForSelfAndChildren at a time (a nested call makes its own).
std::vector<ParticleSystem*> gFamilyBuffer;
}  // namespace

template <class Fn>
void ParticleSystem::ForSelfAndChildren(bool withChildren, Fn fn) {
  if (!withChildren) {
    fn(*this);
    return;
  }
  std::vector<ParticleSystem*> family;
  family.swap(gFamilyBuffer);
  GetComponentsInChildren<ParticleSystem>(family, false);
  for (ParticleSystem* p : family) fn(*p);
  family.clear();
  // Keeps the larger buffer, since a nested call may already have put its own list back.
  if (family.capacity() > gFamilyBuffer.capacity()) family.swap(gFamilyBuffer);
}

void ParticleSystem::Play(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& p) {
    // Resuming keeps the cycle time, delay and emission remainder; only the fresh start below
    // resets them. A system that stopped emitting but has living particles restarts its cycle and
    // keeps them.
    if (p.paused_) {
      p.paused_ = false;
      return;
    }
    if (p.playing_ && p.emitting_) return;
    p.playing_ = true;
    p.emitting_ = true;
    p.time_ = 0.0f;
    p.delayLeft_ = std::max(0.0f, p.startDelay);
    p.emitAccumulator_ = 0.0f;
  });
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
  ForSelfAndChildren(withChildren, [clear](ParticleSystem& p) {
    p.emitting_ = false;
    p.paused_ = false;
    if (clear) p.particles_.clear();
    // With particles left, playing_ stays true until Simulate retires the last one.
    if (p.particles_.empty()) p.playing_ = false;
  });
}

void ParticleSystem::Pause(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& p) {
    if (p.playing_) p.paused_ = true;
  });
}

void ParticleSystem::Clear(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& p) { p.particles_.clear(); });
}

void ParticleSystem::Emit(int count) {
  Seed();
  for (int i = 0; i < count; ++i) EmitOne();
}

void ParticleSystem::EmitOne() {
  if (static_cast<int>(particles_.size()) >= std::max(0, maxParticles)) return;
  Particle p;
  Vector3 pos(0.0f), dir(0.0f, 0.0f, 1.0f);
  auto randomDirection = [&] {
    // A uniform height with a uniform angle spreads directions evenly over the sphere; two uniform
    // angles would crowd the poles.
    float z = Rand01() * 2.0f - 1.0f, a = Rand01() * 2.0f * math::kPi,
          r = std::sqrt(std::max(0.0f, 1 - z * z));
    return Vector3(r * std::cos(a), r * std::sin(a), z);
  };
  switch (shape) {
    case ParticleShape::Point:
      dir = randomDirection();
      break;
    case ParticleShape::Sphere:
    case ParticleShape::Hemisphere: {
      dir = randomDirection();
      if (shape == ParticleShape::Hemisphere) dir.z = std::fabs(dir.z);
      // The cube root fills the volume evenly: a draw of 0.125 lands at half the radius, which
      // encloses an eighth of the ball.
      pos = dir * (shapeRadius * std::cbrt(Rand01()));
      break;
    }
    case ParticleShape::Cone: {
      float a = Rand01() * 2.0f * math::kPi, r = std::sqrt(Rand01());
      Vector2 disc(std::cos(a) * r, std::sin(a) * r);
      // Tilt grows from axis to rim: at 25 degrees a rim particle leans 25, one halfway out about
      // 13. The clamp stays short of 90, where the tangent blows up.
      float spread = std::tan(math::Clamp(shapeAngle, 0.0f, 89.0f) * math::kDeg2Rad);
      pos = Vector3(disc * shapeRadius, 0.0f);
      dir = math::Normalized(Vector3(disc * spread, 1.0f));
      break;
    }
    case ParticleShape::Box:
      pos = Vector3(Rand01() - 0.5f, Rand01() - 0.5f, Rand01() - 0.5f) * shapeBox;
      break;
  }
  p.velocity = dir * RandRange(startSpeed);
  if (simulationSpace == ParticleSpace::World) {
    const Transform& t = transform();
    p.position = t.TransformPoint(pos);
    // Only rotated, so the object's scale does not change the speed.
    p.velocity = t.rotation() * p.velocity;
  } else {
    p.position = pos;
  }
  p.lifetime = std::max(1e-3f, RandRange(startLifetime));
  p.startSize = RandRange(startSize);
  p.rotation = RandRange(startRotation);
  p.angularVelocity = RandRange(angularVelocity);
  p.startColor = startColor;
  if (particles_.size() == particles_.capacity()) {
    // Grow once to what the emission can keep alive at a time rather than doubling from one.
    float alive = std::max(0.0f, emissionRate) * std::max(startLifetime.min, startLifetime.max);
    for (const ParticleBurst& b : bursts) alive += static_cast<float>(std::max(0, b.count));
    const size_t cap = static_cast<size_t>(std::max(0, maxParticles));
    size_t want = std::max(particles_.capacity() * 2, static_cast<size_t>(std::min(alive, 1e6f)) + 1);
    // Growth stops at maxParticles: 58 full slots ask for 116, but a limit of 60 reserves 60.
    particles_.reserve(std::max(particles_.size() + 1, std::min(want, cap)));
  }
  particles_.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
  if (paused_ || dt <= 0.0f) return;
  if (playing_ && emitting_) {
    float remaining = dt;
    if (delayLeft_ > 0.0f) {
      float used = std::min(delayLeft_, remaining);
      delayLeft_ -= used;
      remaining -= used;
    }
    const float cycle = std::max(duration, 1e-3f);
    // Walk the step cycle by cycle: bursts fire when their time falls in [start, end) of a cycle.
    for (int guard = 0; remaining > 0.0f && emitting_ && guard < 1000; ++guard) {
      if (time_ >= cycle) {
        if (!loop) {
          emitting_ = false;
          break;
        }
        time_ = 0.0f;
      }
      const float start = time_;
      const float segment = std::min(remaining, cycle - time_);
      const float end = start + segment;
      for (const ParticleBurst& b : bursts) {
        if (b.time >= start && b.time < end) Emit(b.count);
      }
      if (emissionRate > 0.0f) {
        // The fraction carries over: at 10 per second in 0.016 s steps, the seventh reaches 1.12,
        // emits one and keeps 0.12.
        emitAccumulator_ += emissionRate * segment;
        int n = static_cast<int>(emitAccumulator_);
        emitAccumulator_ -= static_cast<float>(n);
        Emit(n);
      }
      remaining -= segment;
      time_ = segment >= cycle - start ? cycle : end;  // land exactly on the cycle's end
    }
    if (time_ >= cycle && !loop) emitting_ = false;
  }

  // Age, move and retire.
  Vector3 gravity(0.0f, -9.81f * gravityModifier, 0.0f);
  if (simulationSpace == ParticleSpace::Local) {
    // Local particles turn with the object, so world down is rotated into its frame to keep them
    // falling straight.
    gravity = glm::inverse(transform().rotation()) * gravity;
  }
  // Clamped so that a long step stops a particle instead of reversing it: drag 2 keeps 0.8 over
  // 0.1 s and 0 over 1 s.
  const float keep = std::max(0.0f, 1.0f - drag * dt);
  // Survivors slide down over retired ones in place; w never passes i, so nothing unread is
  // overwritten and the order holds.
  size_t w = 0;
  for (size_t i = 0; i < particles_.size(); ++i) {
    Particle p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) continue;
    p.velocity = (p.velocity + gravity * dt) * keep;
    p.position += p.velocity * dt;
    p.rotation += p.angularVelocity * dt;
    particles_[w++] = p;
  }
  particles_.resize(w);
  if (!emitting_ && particles_.empty()) playing_ = false;
}

Vector3 ParticleSystem::WorldPosition(const Particle& p) const {
  if (simulationSpace == ParticleSpace::World) return p.position;
  return transform().TransformPoint(p.position);
}

}  // namespace engine
