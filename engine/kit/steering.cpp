/*
 * Moves vehicles by summed steering forces. A plain vehicle only measures its velocity from how
 * far it moved in the frame, while an autonomous one owns its velocity and integrates it in Steer.
 * Steer asks each live, enabled behaviour on the object for a force, then applies weight, force
 * limit, mass and speed limit in that order. Most behaviours return the wanted velocity minus the
 * current one, which the limits turn into a gradual turn. Pursuit and evasion also read the other
 * vehicle's velocity to aim at a predicted position.
 */
#include "engine/kit/steering.h"

#include <cmath>

namespace engine {

namespace {
// Below this a speed or distance counts as zero; it also keeps divisors away from zero.
constexpr float kStill = 1e-4f;
}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Vehicle

Vector3 Vehicle::forward() const {
  float s = speed();
  return s > kStill ? velocity_ / s : transform().forward();
}

void Vehicle::OnEnable() {
  // A fresh start (also after a teleport by the pool): no movement has been seen yet.
  lastPosition_ = position();
  velocity_ = Vector3(0.0f);
}

void Vehicle::LateUpdate() {
  float dt = Time::deltaTime();
  Vector3 p = position();
  if (dt > 0.0f) velocity_ = (p - lastPosition_) / dt;  // while paused the last velocity stands
  // Updated even while paused, so a move made during the pause doesn't show up as a burst of speed
  // afterwards.
  lastPosition_ = p;
}

// ---------------------------------------------------------------------------------------------------------------
// AutonomousVehicle

void AutonomousVehicle::Awake() {
  SetVelocity(transform().forward() * initialSpeed);
}

void AutonomousVehicle::OnSpawned() {
  // A reused vehicle starts afresh instead of carrying the speed it died with.
  SetVelocity(transform().forward() * initialSpeed);
  lastForce_ = Vector3(0.0f);
}

void AutonomousVehicle::SetVelocity(const Vector3& velocity) {
  // Flattened before clamping, so a planar vehicle's vertical part doesn't use up its speed. A
  // negative limit counts as 0.
  velocity_ = math::ClampMagnitude(Flatten(velocity), std::max(0.0f, maxSpeed));
}

Vector3 AutonomousVehicle::SeekForce(const Vector3& point) const {
  Vector3 offset = Flatten(point - position());
  // On top of the point there is no direction to normalize.
  if (math::SqrMagnitude(offset) < kStill * kStill) return Vector3(0.0f);
  // Wanted velocity minus the current one. At maxSpeed 30, flying (30, 0, 0) with the point
  // straight along +z, the force is (-30, 0, 30): it brakes the old course while building the new.
  return math::Normalized(offset) * maxSpeed - velocity_;
}

void AutonomousVehicle::Update() {
  Steer(Time::deltaTime());
}

void AutonomousVehicle::Steer(float dt) {
  // Written this way round, the test also rejects NaN.
  if (!(dt > 0.0f)) return;
  Vector3 force(0.0f);
  for (const auto& c : gameObject().components()) {
    auto* b = dynamic_cast<SteeringBehaviour*>(c.get());
    if (!b || !b->alive() || !b->enabled()) continue;
    Vector3 f = b->CalculateForce(*this) * b->weight;
    // A single NaN or infinity would spread through the velocity into the position and stay there,
    // so that behaviour is left out for this step.
    if (std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.z)) force += f;
  }
  force = math::ClampMagnitude(Flatten(force), std::max(0.0f, maxForce));
  lastForce_ = force;
  // With force 30, mass 2 and a step of 0.02 s the velocity changes by 0.3. The floor under the
  // mass avoids a division by zero.
  Vector3 v = velocity_ + force / std::max(mass, 1e-3f) * dt;
  velocity_ = math::ClampMagnitude(Flatten(v), std::max(0.0f, maxSpeed));
  // Uses the velocity just updated, so a force already moves the object in this step.
  Vector3 displacement = velocity_ * dt;
  if (mover) {
    mover(displacement);
  } else {
    transform().SetPosition(position() + displacement);
  }
  float s = speed();
  // When nearly still there is no direction to face, so the last rotation stays.
  if (faceTravelDirection && s > kStill)
    transform().SetRotation(math::LookRotation(velocity_ / s, Vector3(0, 1, 0)));
}

// ---------------------------------------------------------------------------------------------------------------
// Behaviours

Vector3 PursuitBehaviour::CalculateForce(const AutonomousVehicle& vehicle) {
  Vehicle* q = quarry.get();
  if (!q || q == &vehicle) return Vector3(0.0f);
  Vector3 offset = vehicle.Flatten(q->position() - vehicle.position());
  Vector3 qv = vehicle.Flatten(q->velocity());
  float limit = std::max(0.0f, maxPredictionTime);
  // Earliest t with |offset + qv t| = maxSpeed t: (qv² - s²) t² + 2 (offset · qv) t + offset² = 0.
  float s = std::max(vehicle.maxSpeed, kStill);
  float a = glm::dot(qv, qv) - s * s;
  float b = 2.0f * glm::dot(offset, qv);
  float c = glm::dot(offset, offset);
  float t = limit;
  // Equal speeds leave a linear equation, solvable only if the quarry closes in. Offset 60, quarry
  // approaching at 30 and maxSpeed 30 give b = -3600, c = 3600 and t = 1: they meet halfway.
  if (std::fabs(a) < 1e-6f) {
    if (b < 0.0f) t = -c / b;
  } else {
    // Offset 40 across the path of a quarry flying at 30, with maxSpeed 50: a = -1600, b = 0, c =
    // 1600, so the roots are 1 and -1 and t = 1.
    float disc = b * b - 4.0f * a * c;
    if (disc >= 0.0f) {
      float root = std::sqrt(disc);
      float t1 = (-b - root) / (2.0f * a);
      float t2 = (-b + root) / (2.0f * a);
      float best = limit;
      // The sign of a decides which root is smaller, so both are tried; negative ones lie in the
      // past.
      for (float candidate : {t1, t2}) {
        if (candidate > 0.0f && candidate < best) best = candidate;
      }
      t = best;
    }
  }
  t = math::Clamp(t, 0.0f, limit);  // a quarry it cannot catch is chased where it will be at the horizon
  return vehicle.SeekForce(q->position() + qv * t);
}

Vector3 EvasionBehaviour::CalculateForce(const AutonomousVehicle& vehicle) {
  Vehicle* m = menace.get();
  if (!m || m == &vehicle) return Vector3(0.0f);
  Vector3 offset = vehicle.Flatten(vehicle.position() - m->position());
  float distance = glm::length(offset);
  if (safetyDistance > 0.0f && distance > safetyDistance) return Vector3(0.0f);
  // Time the menace needs to cover the gap: 20 units at speed 40 give 0.5 s. One that stands still
  // gives a huge value, which the clamp cuts to the horizon.
  float t = math::Clamp(distance / std::max(m->speed(), kStill), 0.0f, std::max(0.0f, maxPredictionTime));
  Vector3 away = vehicle.Flatten(vehicle.position() - m->PredictFuturePosition(t));
  // The menace is predicted right on top of the vehicle, so it flees straight ahead.
  if (math::SqrMagnitude(away) < kStill * kStill) away = vehicle.Flatten(vehicle.forward());
  return math::Normalized(away) * vehicle.maxSpeed - vehicle.velocity();
}

Vector3 SeekPointBehaviour::CalculateForce(const AutonomousVehicle& vehicle) {
  return vehicle.SeekForce(targetPoint);
}

Vector3 TargetSpeedBehaviour::CalculateForce(const AutonomousVehicle& vehicle) {
  // Negative when too fast, so it also brakes: target 30 at speed 40 gives a pull of 10 backwards.
  return vehicle.Flatten(vehicle.forward()) * (targetSpeed - vehicle.speed());
}

Vector3 MinimumSpeedBehaviour::CalculateForce(const AutonomousVehicle& vehicle) {
  float s = vehicle.speed();
  if (s >= minimumSpeed) return Vector3(0.0f);
  return vehicle.Flatten(vehicle.forward()) * (minimumSpeed - s);
}

}  // namespace engine
