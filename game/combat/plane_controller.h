// The player's fighter: turns the steering input into yaw, bank and a pitch kept inside a limit, runs the boost,
// the nose-up braking manoeuvre and the energy gauge that limits both, moves the physics body and fires the gun.
#pragma once

#include <memory>
#include <string>

#include "engine/core/core.h"
#include "game/core/singleton.h"

namespace engine {
class Material;
class Rigidbody;
}  // namespace engine

namespace tidewing {

class WeaponSystem;
class PlayerDamageManager;

class PlaneController : public SingletonBehaviour<PlaneController> {
 public:
  // The child visual model; its local pitch is animated by the manoeuvre (it rests at a pitch of at least 80).
  engine::Ref<engine::GameObject> planeBody;
  float speed = 0.0f;        // base forward speed, units per second
  float rotSpeed = 0.0f;     // degrees per second per unit of steering
  float maxUpangle = 0.0f;   // pitch limit, nose up and nose down alike
  float energyMax = 0.0f;    // capacity of the gauge
  float energy = 0.0f;       // gauge in use
  float addSpeedTime = 0.0f; // remaining boost time
  float addSpeed = 0.0f;     // current extra forward speed
  float yanjingsheTime = 0.0f;  // remaining time of the nose-up manoeuvre
  float downSpeed = 0.0f;    // braking term built up by the manoeuvre
  float beenHit = 0.0f;      // remaining time of the hit shake
  bool isOutEnergy = false;  // gauge exhausted: boost and manoeuvre refused until it drains to zero
  bool isCrash = false;      // spin and fall
  bool isAddSpeed = false;   // boost requested
  bool isStop = false;       // velocity forced to zero
  engine::Ref<WeaponSystem> weaponSystem;
  std::shared_ptr<engine::Material> normalMat;
  std::shared_ptr<engine::Material> getHitMat;

  // After a manoeuvre: how fast the braking term fades (per second), how fast the model's nose comes back down
  // to its resting pitch (per second, eased), and how fast the plane sinks back to the height it flew at before
  // the manoeuvre (per second of height error, at most `flightLevelMaxSpeed`). 0 leaves that part alone.
  float downSpeedRecovery = 0.0f;
  float bodyPitchRecovery = 0.0f;
  float flightLevelReturn = 0.0f;
  float flightLevelMaxSpeed = 20.0f;

  engine::Vector2 MoveDirection() const { return moveDirection_; }
  void SetMoveDirection(engine::Vector2 v) { moveDirection_ = v; }
  engine::Vector2 FlyDirection() const { return flyDirection_; }
  void SetFlyDirection(engine::Vector2 v) { flyDirection_ = v; }
  bool IsShooting() const { return isShooting_; }
  void SetIsShooting(bool v) { isShooting_ = v; }
  PlayerDamageManager* DamageManager() const { return damageManager_.get(); }
  void SetDamageManager(PlayerDamageManager* m);

  // Sets the body's velocity to `move` (zero while `isStop`).
  void MovePlane(const engine::Vector3& move);
  // Starts a boost of `time` seconds.
  virtual void DoAddspeed(float time);
  // Starts the nose-up manoeuvre for `time` seconds when the gauge allows it; 0 cancels a running one.
  virtual void DoYanjingshe(float time);
  // Applies the skin "PlaneTextures/<textureName>" to the normal and the hit materials.
  void ChangeTexture(const std::string& textureName);

  // The flight model's angle rules (degrees, as read back in [0, 360)): the roll after one banking step, the roll
  // after one levelling step, and the pitch after the limit (unchanged when inside it).
  static float BankedRoll(float roll, float yawCommand, float dt);
  static float LevelledRoll(float roll, float dt);
  static float LimitedPitch(float pitch, float maxUpangle);

  float energySpeed() const { return energySpeed_; }
  // The model's resting local pitch (read when the plane is created).
  float bodyRestPitch() const { return bodyRestPitch_; }
  // The height the plane returns to after a manoeuvre.
  float flightLevel() const { return flightLevel_; }
  // The velocity MovePlane last gave the plane.
  const engine::Vector3& velocity() const { return velocity_; }
  // True from the end of a manoeuvre until the model, the braking and the height are back at rest.
  bool isRecovering() const { return recovering_; }

  void Awake() override;
  void Update() override;
  void LateUpdate() override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  void CrashStep(float dt);
  void SteerStep(float dt);
  void BankStep(float dt);
  void PitchLimitStep();
  void HitShakeStep(float dt);
  void BoostStep(float dt);
  void ManoeuvreStep(float dt);
  void EnergyStep(float dt);
  void VelocityStep();

  engine::Ref<PlayerDamageManager> damageManager_;
  float energySpeed_ = 0.0f;
  engine::Vector2 moveDirection_{0.0f};
  engine::Vector2 flyDirection_{0.0f};
  bool isShooting_ = false;
  engine::Ref<engine::Rigidbody> body_;
  float bodyRestPitch_ = 90.0f;
  float flightLevel_ = 0.0f;
  bool recovering_ = false;
  engine::Vector3 velocity_{0.0f};
};

}  // namespace tidewing
