/*
 * Each Update first turns the plane, or tumbles it in a crash, then lets the boost, manoeuvre and
 * energy steps adjust `addSpeed`, `downSpeed` and `energy`, and last builds one velocity from them
 * for MovePlane. The gun fires after that, and LateUpdate rolls the plane back towards level.
 * DoAddspeed and DoYanjingshe only set timers and flags that these steps work off over the
 * following frames. When a manoeuvre ends, `recovering_` stays set until braking, model pitch and
 * height have settled.
 */
#include "game/combat/plane_controller.h"

#include <cmath>

#include "engine/physics/physics.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "game/combat/ai_damage_manager.h"
#include "game/combat/player_damage_manager.h"
#include "game/core/ingame_gui_manager.h"
#include "game/core/script_utility.h"
#include "game/core/static_config.h"
#include "game/weapons/weapon_system.h"

namespace tidewing {

using engine::Time;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;
namespace math = engine::math;

void PlaneController::Awake() {
  // A full gauge drains in five seconds. The rate is fixed here, so a later change of `energyMax`
  // does not alter it.
  energySpeed_ = energyMax / 5.0f;
  damageManager_ = GetComponent<PlayerDamageManager>();
  body_ = GetComponent<engine::Rigidbody>();
  if (planeBody) bodyRestPitch_ = planeBody->transform().localEulerAngles().x;
  flightLevel_ = transform().position().y;
}

void PlaneController::SetDamageManager(PlayerDamageManager* m) { damageManager_ = m; }

void PlaneController::Update() {
  float dt = Time::deltaTime();
  if (isCrash) {
    CrashStep(dt);
  } else {
    // The order matters: SteerStep computes the `flyDirection_` that BankStep reads, and the pitch
    // limit comes after steering to catch an overshoot in the same frame.
    SteerStep(dt);
    BankStep(dt);
    PitchLimitStep();
    HitShakeStep(dt);
  }
  BoostStep(dt);
  ManoeuvreStep(dt);
  EnergyStep(dt);
  if (InGameGUIManager* hud = InGameGUIManager::instance(); hud && energyMax > 0.0f) {
    hud->UpdateEnergyUI(energy / energyMax);
  }
  VelocityStep();
  if (isShooting_ && weaponSystem) {
    weaponSystem->Shoot();
    // During a reload the gun itself fills the ammunition bar; showing the empty magazine on top of that would
    // keep the bar at zero for as long as fire is held.
    if (InGameGUIManager* hud = InGameGUIManager::instance(); hud && !weaponSystem->reloading()) {
      hud->UpdateAmmoUI(weaponSystem->ammo);
    }
  }
}

void PlaneController::LateUpdate() {
  float dt = Time::deltaTime();
  Transform& t = transform();
  Vector3 e = t.localEulerAngles();
  float z = e.z;
  if (isCrash) {
    z += 250.0f * dt;  // the plane spins
  } else {
    z = LevelledRoll(z, dt);
  }
  if (z == e.z) return;
  e.z = z;
  t.SetLocalEulerAngles(e);
}

void PlaneController::CrashStep(float dt) {
  Transform& t = transform();
  t.SetLocalEulerAngles(t.localEulerAngles() + Vector3(flyDirection_.x * dt * 3.0f, flyDirection_.y * dt * 3.0f, 0.0f));
  flyDirection_.x += dt * 0.3f;  // the nose drops ever faster
  // BoostStep runs in a crash too and pulls `addSpeed` towards 0 at twice its value per second, so
  // without a boost this gain levels off near 8 / 2 = 4.
  addSpeed += dt * 8.0f;
  if (beenHit > 0.0f) {
    beenHit -= dt;
    t.SetPosition(t.position() + t.up() * engine::Random::Range(-15.1f, 15.1f) * dt);
    addSpeed += dt * 50.0f;
  }
}

void PlaneController::SteerStep(float dt) {
  // Positive stick y lowers the pitch angle, which lifts the nose, at two thirds of the yaw
  // response. With 0.3 s of manoeuvre left the scale below is 0.2 / 0.5 = 0.4, and it rises back
  // to 1 as the time runs out.
  flyDirection_ = Vector2(moveDirection_.y / -1.5f, moveDirection_.x);
  // The manoeuvre all but locks the controls while it runs.
  if (yanjingsheTime > 0.0f) flyDirection_ *= 0.2f / (yanjingsheTime + 0.2f);
  // Re-writing unchanged angles would only add rounding noise to the heading.
  if (flyDirection_.x == 0.0f && flyDirection_.y == 0.0f) return;
  Transform& t = transform();
  t.SetLocalEulerAngles(t.localEulerAngles() +
                        Vector3(flyDirection_.x * dt * rotSpeed, flyDirection_.y * dt * rotSpeed, 0.0f));
}

float PlaneController::BankedRoll(float roll, float yawCommand, float dt) {
  // A right turn rolls towards 280 (80 degrees right), a left turn towards 80.
  if (roll < 180.0f) return roll + yawCommand * dt * -5.0f * (80.0f - roll);
  // The step is proportional to the remaining gap, so the bank eases in: from 300 with full right
  // yaw and 0.02 s it is -0.1 * 20, giving 298.
  return roll + yawCommand * dt * -5.0f * (roll - 280.0f);
}

float PlaneController::LevelledRoll(float roll, float dt) {
  // Each side of 180 levels the short way round: 300 with 0.02 s moves 4 percent of the way to
  // 360, to 302.4.
  return roll < 180.0f ? math::Lerp(roll, 0.0f, 2.0f * dt) : math::Lerp(roll, 360.0f, 2.0f * dt);
}

float PlaneController::LimitedPitch(float pitch, float maxUpangle) {
  // With a limit of 50, a pitch of 60 becomes 50 and 290 becomes 310. Angles strictly between 90
  // and 270 pass through unchanged.
  if (maxUpangle <= pitch && pitch <= 90.0f) return maxUpangle;                 // nose too low
  if (270.0f <= pitch && pitch <= 360.0f - maxUpangle) return 360.0f - maxUpangle;  // nose too high
  return pitch;
}

void PlaneController::BankStep(float dt) {
  if (flyDirection_.y == 0.0f) return;
  Transform& t = transform();
  Vector3 e = t.localEulerAngles();
  e.z = BankedRoll(e.z, flyDirection_.y, dt);
  t.SetLocalEulerAngles(e);
}

void PlaneController::PitchLimitStep() {
  Transform& t = transform();
  // World angles are used here, unlike in the steering, so the limit holds against the horizon
  // even if the plane has a tilted parent.
  Vector3 e = t.eulerAngles();
  float limited = LimitedPitch(e.x, maxUpangle);
  if (limited == e.x) return;
  e.x = limited;
  t.SetEulerAngles(e);
}

void PlaneController::HitShakeStep(float dt) {
  if (beenHit <= 0.0f) return;
  beenHit -= dt;
  Transform& t = transform();
  t.SetPosition(t.position() + t.up() * engine::Random::Range(-7.1f, 7.1f) * dt);
  addSpeed += dt * 25.0f;
}

void PlaneController::BoostStep(float dt) {
  if (addSpeedTime > 0.0f) {
    addSpeedTime -= dt;
    // Boosting fills the gauge by 1 per second while EnergyStep drains `energyMax` / 5, so boost
    // alone raises it only when `energyMax` is below 5. The extra speed eases towards the base
    // speed, with a wobble of at most 15 either way.
    if (isAddSpeed && yanjingsheTime <= 0.0f && energy < energyMax && !isOutEnergy) {
      float g = Time::time();
      addSpeed = math::Lerp(addSpeed, speed + 15.0f * std::sin(29.0f * g) * std::cos(8.0f * g), 2.0f * dt);
      energy += dt;
    } else {
      addSpeed = math::Lerp(addSpeed, 0.0f, 2.0f * dt);
    }
  } else {
    isAddSpeed = false;
    addSpeed = math::Lerp(addSpeed, 0.0f, 2.0f * dt);
  }
}

void PlaneController::ManoeuvreStep(float dt) {
  if (yanjingsheTime > 0.0f) {
    yanjingsheTime -= dt;
    if (planeBody) {
      Transform& b = planeBody->transform();
      Vector3 e = b.localEulerAngles();
      // At 170 degrees per second a 0.3 s manoeuvre lifts a model resting at 90 by about 51
      // degrees, to 39; below 10 the lift stops.
      if (e.x >= 10.0f) {
        e.x -= 170.0f * dt;  // the model's nose rises
        b.SetLocalEulerAngles(e);
      }
    }
    downSpeed = math::Lerp(downSpeed, speed, 9.0f * dt);
    // Hands over to the recovery below, which starts on the next frame; without this flag the
    // braking and the raised nose would stay.
    if (yanjingsheTime <= 0.0f) recovering_ = true;
    return;
  }
  if (!recovering_) return;

  // Back to rest after the manoeuvre: the braking fades, the nose comes down, the plane sinks to its level.
  bool settled = true;
  if (downSpeedRecovery > 0.0f) {
    downSpeed = math::Lerp(downSpeed, 0.0f, downSpeedRecovery * dt);
    // Easing only creeps up on its goal, so the last bit is snapped; otherwise the exact
    // comparison for `settled` could stay false for a long time.
    if (std::fabs(downSpeed) < 0.01f) downSpeed = 0.0f;
    settled = settled && downSpeed == 0.0f;
  }
  if (bodyPitchRecovery > 0.0f && planeBody) {
    Transform& b = planeBody->transform();
    Vector3 e = b.localEulerAngles();
    float pitch = math::Lerp(e.x, bodyRestPitch_, bodyPitchRecovery * dt);
    if (std::fabs(pitch - bodyRestPitch_) < 0.05f) pitch = bodyRestPitch_;
    if (pitch != e.x) {
      e.x = pitch;
      b.SetLocalEulerAngles(e);
    }
    settled = settled && pitch == bodyRestPitch_;
  }
  if (flightLevelReturn > 0.0f) {
    // This only checks the height. The sinking itself happens in VelocityStep, for as long as
    // `recovering_` is set.
    settled = settled && std::fabs(transform().position().y - flightLevel_) < 0.05f;
  }
  if (settled) recovering_ = false;
}

void PlaneController::EnergyStep(float dt) {
  if (energy > 0.0f) {
    energy -= dt * energySpeed_;
    // Reaching the top locks boost and manoeuvre out, and only a fully drained gauge unlocks them,
    // so the pilot cannot hover at the limit with short bursts.
    if (energy >= energyMax && !isOutEnergy) isOutEnergy = true;
  }
  if (energy <= 0.0f) isOutEnergy = false;
}

void PlaneController::VelocityStep() {
  Transform& t = transform();
  // Braking trades forward speed for climb: speed 20 with `downSpeed` 10 and no boost gives 5
  // forward and 25 up.
  Vector3 move = t.forward() * (speed + addSpeed - 1.5f * downSpeed) + t.up() * (2.5f * downSpeed);
  if (recovering_ && flightLevelReturn > 0.0f && !isCrash) {
    float error = flightLevel_ - t.position().y;
    // Three units too high with a return rate of 2 adds -6 to the vertical speed; the clamp keeps
    // a large error from causing a dive.
    move.y += math::Clamp(error * flightLevelReturn, -flightLevelMaxSpeed, flightLevelMaxSpeed);
  }
  MovePlane(move);
}

void PlaneController::MovePlane(const Vector3& move) {
  velocity_ = isStop ? Vector3(0.0f) : move;
  if (engine::Rigidbody* body = body_.get()) {
    body->SetVelocity(move);
    if (isStop) body->SetVelocity(Vector3(0.0f));
  } else {
    // Without a physics body the plane still flies: the transform moves by the velocity.
    transform().SetPosition(transform().position() + velocity_ * Time::deltaTime());
  }
}

void PlaneController::DoAddspeed(float time) {
  // The time replaces what is left instead of adding to it, so repeated calls keep a boost alive
  // without piling up. The gauge is checked later, in BoostStep.
  addSpeedTime = time;
  isAddSpeed = true;
}

void PlaneController::DoYanjingshe(float time) {
  float bodyPitch = planeBody ? planeBody->transform().localEulerAngles().x : 0.0f;
  // The 1.5 cost must fit in the gauge. The model must also be back at a pitch of 80 or more,
  // which refuses a new start while the nose is still raised, and without a `planeBody` the pitch
  // counts as 0 and the start is refused.
  if (time != 0.0f && energy <= energyMax - 1.5f && !isOutEnergy && bodyPitch >= 80.0f) {
    // A manoeuvre started while the last one is still settling returns to the same height.
    if (!recovering_) flightLevel_ = transform().position().y;
    yanjingsheTime = time;
    energy += 1.5f;
  } else if (time == 0.0f) {
    // Cancelling goes through the same recovery as running out of time; with no manoeuvre running,
    // a call with 0 starts none.
    if (yanjingsheTime > 0.0f) recovering_ = true;
    yanjingsheTime = 0.0f;
  }
}

void PlaneController::ChangeTexture(const std::string& textureName) {
  std::shared_ptr<engine::Texture> texture = ScriptUtility::LoadPlaneTextureByName(textureName);
  if (!texture) {
    // A missing skin keeps the current one rather than painting the plane blank.
    engine::Log::Warning("Plane texture not found: {}", textureName);
    return;
  }
  if (normalMat) normalMat->SetMainTexture(texture);
  if (getHitMat) getHitMat->SetMainTexture(texture);
}

void PlaneController::OnTriggerEnter(engine::Collider& other) {
  engine::GameObject& hit = other.gameObject();
  // Only box colliders on the enemy layer count as a ramming, and both planes are then told to
  // die. The enemy's damage manager is searched up the parents because the collider can sit on the
  // body child.
  if (dynamic_cast<engine::BoxCollider*>(&other) && hit.layer == engine::Layers::NameToLayer(StaticConfig::ENEMY_LAYER)) {
    if (PlayerDamageManager* dm = damageManager_.get()) dm->Dead(DeathCause::EnemyCollision, &hit.transform().root().gameObject());
    if (AIDamageManager* enemy = hit.GetComponentInParent<AIDamageManager>()) enemy->Dead(true);
  }
  if (hit.layer == engine::Layers::NameToLayer(StaticConfig::ROUND_COLLIDER_LAYER) ||
      hit.layer == engine::Layers::NameToLayer(StaticConfig::BUILDING_COLLIDER_LAYER)) {
    // The walls, sea and ceiling around the play area are the level's "Boundary"; the rest are obstacles.
    bool edge = hit.transform().parent() && hit.transform().parent()->gameObject().name == "Boundary";
    if (PlayerDamageManager* dm = damageManager_.get())
      dm->Dead(edge ? DeathCause::ZoneEdge : DeathCause::Building);
  }
}

}  // namespace tidewing
