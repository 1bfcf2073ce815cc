// Steering behaviours: vehicles with mass, speed and force limits, steered by the sum of their enabled
// behaviours (pursuit, evasion, seek a point, hold a speed, keep a minimum speed) as in Reynolds' model.
#pragma once

#include <functional>

#include "engine/core/engine.h"

namespace engine {

// A body that others can pursue or evade. On its own it only reports its object's movement: its velocity is
// measured each frame after everything has moved (LateUpdate). The player's plane carries one of these.
class Vehicle : public Component {
 public:
  float mass = 1.0f;       // acceleration = force / mass
  float radius = 1.0f;     // size, for callers that test contact
  float maxSpeed = 30.0f;  // units per second
  float maxForce = 30.0f;  // force units; with mass 1 the largest acceleration in units per second squared

  Vector3 position() const { return transform().position(); }
  const Vector3& velocity() const { return velocity_; }
  float speed() const { return glm::length(velocity_); }
  // Direction of travel; the object's forward while it stands still.
  Vector3 forward() const;
  Vector3 PredictFuturePosition(float seconds) const { return position() + velocity_ * seconds; }
  virtual bool isAutonomous() const { return false; }

  void OnEnable() override;
  void LateUpdate() override;

 protected:
  Vector3 velocity_{0.0f};

 private:
  Vector3 lastPosition_{0.0f};
};

class AutonomousVehicle;

// Base of the behaviours. Each sits on the vehicle's object; only enabled ones steer (SetEnabled).
class SteeringBehaviour : public Component {
 public:
  float weight = 1.0f;  // scales this behaviour's force before the forces are summed
  // The force this behaviour wants now, before weighting and the vehicle's limits.
  virtual Vector3 CalculateForce(const AutonomousVehicle& vehicle) = 0;
};

// A vehicle that moves itself: each frame it sums the forces of its enabled behaviours, limits the sum to
// `maxForce`, accelerates by force / mass, limits its speed to `maxSpeed`, moves its object by velocity ×
// frame time and turns the object to face where it is going.
class AutonomousVehicle final : public Vehicle {
 public:
  // Forces and velocity stay horizontal, so the vehicle flies level at the height it was spawned at
  // (something else, such as gravity on a physics body, may still move it up or down).
  bool planar = true;
  // Speed along the object's forward at first activation and again at every spawn from the pool.
  float initialSpeed = 0.0f;
  bool faceTravelDirection = true;
  // When set, receives each step's displacement instead of the transform being moved (e.g. to move a body).
  std::function<void(const Vector3& displacement)> mover;

  bool isAutonomous() const override { return true; }
  void SetVelocity(const Vector3& velocity);
  // The limited force of the last step.
  const Vector3& lastForce() const { return lastForce_; }
  // Removes the vertical part when the vehicle is planar.
  Vector3 Flatten(const Vector3& v) const { return planar ? Vector3(v.x, 0.0f, v.z) : v; }
  // Force that turns the velocity towards `point` at full speed.
  Vector3 SeekForce(const Vector3& point) const;
  // One step of `dt` seconds (Update calls it with the frame time).
  void Steer(float dt);

  void Awake() override;
  void OnEnable() override {}  // keeps its velocity: nothing to measure
  void OnSpawned() override;
  void Update() override;
  void LateUpdate() override {}  // its velocity is its own, not measured

 private:
  Vector3 lastForce_{0.0f};
};

// Steers to intercept the quarry where it will be: the earliest point that this vehicle can reach at full
// speed while the quarry keeps its velocity, looked for at most `maxPredictionTime` seconds ahead.
class PursuitBehaviour : public SteeringBehaviour {
 public:
  Ref<Vehicle> quarry;
  float maxPredictionTime = 2.0f;
  void SetQuarry(Vehicle* v) { quarry = v; }
  Vector3 CalculateForce(const AutonomousVehicle& vehicle) override;
};

// Steers away from where the menace will be in the time it needs to arrive (at most `maxPredictionTime`).
// With a `safetyDistance` above 0, a menace farther than that is ignored.
class EvasionBehaviour : public SteeringBehaviour {
 public:
  Ref<Vehicle> menace;
  float maxPredictionTime = 1.0f;
  float safetyDistance = 0.0f;
  void SetMenace(Vehicle* v) { menace = v; }
  Vector3 CalculateForce(const AutonomousVehicle& vehicle) override;
};

// Steers towards a point at full speed (it flies through and turns back, as a plane would).
class SeekPointBehaviour : public SteeringBehaviour {
 public:
  Vector3 targetPoint{0.0f};
  void SetTargetPoint(const Vector3& p) { targetPoint = p; }
  Vector3 CalculateForce(const AutonomousVehicle& vehicle) override;
};

// Pushes along the direction of travel by the difference between the target speed and the current one.
class TargetSpeedBehaviour : public SteeringBehaviour {
 public:
  float targetSpeed = 30.0f;
  void SetTargetSpeed(float s) { targetSpeed = s; }
  Vector3 CalculateForce(const AutonomousVehicle& vehicle) override;
};

// Pushes forward only while the vehicle is slower than `minimumSpeed`.
class MinimumSpeedBehaviour : public SteeringBehaviour {
 public:
  float minimumSpeed = 10.0f;
  Vector3 CalculateForce(const AutonomousVehicle& vehicle) override;
};

}  // namespace engine
