// The enemy fighter's pilot: picks pursuit, evasion or the way back to a safe point, sets the steering limits
// by distance to the player, fires when the player is in its sights, banks and levels the body, and crashes.
#pragma once

#include "engine/core/core.h"
#include "engine/kit/steering.h"
#include "engine/physics/physics.h"

namespace tidewing {

class AIDamageManager;
class WeaponSystem;

enum class PlaneAIState { Pursuit = 0, Evasion = 1, BackToSafePoint = 2, None = 3 };

// Sits on the root of an enemy plane next to the steering vehicle and its behaviours (which move the plane);
// this only switches behaviours and limits. EnemyManager sets `target` and calls RestartAI after each spawn.
class PlaneAIController : public engine::Component {
 public:
  engine::Ref<engine::Transform> target;      // the player plane
  engine::Ref<engine::GameObject> planeBody;  // the visual body child: banks and spins
  engine::Ref<engine::GameObject> safePoint;  // optional: flown back to after touching an obstacle
  // Found on the same object at creation when not set.
  engine::Ref<engine::EvasionBehaviour> evasion;
  engine::Ref<engine::PursuitBehaviour> pursuit;
  engine::Ref<engine::SeekPointBehaviour> steerForPoint;
  engine::Ref<engine::AutonomousVehicle> autonomousVehicle;
  engine::Ref<engine::MinimumSpeedBehaviour> steerForMinimumSpeed;
  engine::Ref<engine::TargetSpeedBehaviour> steerForSpeed;
  float distanceToRunOut = 50.0f;  // closer than this the plane evades; also the point-blank firing range
  engine::LayerMask roundObstacleLayer;  // layers whose contact sends the plane back to `safePoint`
  float normalSpeed = 30.0f;
  float normalForce = 30.0f;
  float boostSpeed = 50.0f;
  float boostForce = 50.0f;
  float distanceToBoostSpeed = 150.0f;  // farther than this the boost limits apply
  engine::Ref<WeaponSystem> weaponSystem;
  float distanceToShooting = 50.0f;      // length of the line-of-sight ray
  float fieldOfViewRangeInHalf = 68.0f;  // half-angle of the firing cone, degrees
  bool isCrash = false;
  PlaneAIState aiState = PlaneAIState::None;

  // Prepares a freshly spawned enemy: quarry and menace from `target`, seek point from `safePoint`, state
  // None, full health. A plane reused after a crash also comes back out of crash mode.
  void RestartAI();
  // Crash mode: the body tips and spins, gravity pulls the plane down.
  void OnAIDead();
  // The player is point-blank ahead, or inside the firing cone with nothing in between.
  bool CanSeePlayer() const;
  bool IsOutDistanceWithPlayer() const;

  engine::Vector2 MoveDirection() const { return moveDirection_; }
  void SetMoveDirection(engine::Vector2 v) { moveDirection_ = v; }
  engine::Vector2 FlyDirection() const { return flyDirection_; }
  void SetFlyDirection(engine::Vector2 v) { flyDirection_ = v; }
  AIDamageManager* aIDamageManager() const { return aIDamageManager_.get(); }
  // Distance to `target` measured by the last per-frame step.
  float currentDistanceToPlayer() const { return currentDistanceToPlayer_; }

  void Awake() override;
  void Update() override;
  void LateUpdate() override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  void ChooseState(float distance);
  void ApplySpeedLimits();

  engine::Vector2 moveDirection_{0.0f};
  engine::Vector2 flyDirection_{0.0f};
  engine::Ref<AIDamageManager> aIDamageManager_;
  float currentDistanceToPlayer_ = 0.0f;
  engine::Quaternion bodyRestRotation_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace tidewing
