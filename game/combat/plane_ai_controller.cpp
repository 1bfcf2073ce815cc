/*
 * Update banks the body, picks a steering behaviour by distance, fires and sets the speed limits;
 * LateUpdate then rolls the body back towards level. Trigger contacts can override the distance
 * choice with the flight to the safe point, which lasts until that point is touched or RestartAI
 * runs. OnAIDead sets the crash flag, which cuts Update down to the tumble and makes LateUpdate
 * spin the body. RestartAI undoes this for the next spawn and needs `target` to be set beforehand.
 */
#include "game/combat/plane_ai_controller.h"

#include "game/combat/ai_damage_manager.h"
#include "game/core/game_manager.h"
#include "game/weapons/weapon_system.h"

namespace tidewing {

using engine::Time;
using engine::Vector2;
using engine::Vector3;
namespace math = engine::math;

namespace {

// Enables or disables a behaviour only when it is not in that state already.
void Switch(engine::SteeringBehaviour* behaviour, bool on) {
  if (behaviour && behaviour->enabled() != on) behaviour->SetEnabled(on);
}

template <class T>
void FindIfUnset(engine::Ref<T>& field, const engine::Component& self) {
  if (!field) field = self.GetComponent<T>();
}

}  // namespace

// References assigned beforehand win over those found here. The body's rotation is stored now,
// before any banking, so that RestartAI can restore it after a crash.
void PlaneAIController::Awake() {
  FindIfUnset(evasion, *this);
  FindIfUnset(pursuit, *this);
  FindIfUnset(steerForPoint, *this);
  FindIfUnset(autonomousVehicle, *this);
  FindIfUnset(steerForMinimumSpeed, *this);
  FindIfUnset(steerForSpeed, *this);
  aIDamageManager_ = GetComponent<AIDamageManager>();
  if (planeBody) bodyRestRotation_ = planeBody->transform().localRotation();
}

// Pursuit and evasion are not switched on here: state None lets the next Update with a target
// choose between them. The safe point's position is read once, so moving that object later does
// not move the seek point.
void PlaneAIController::RestartAI() {
  engine::Vehicle* quarry = target ? target->gameObject().GetComponent<engine::Vehicle>() : nullptr;
  if (evasion) evasion->SetMenace(quarry);
  if (pursuit) pursuit->SetQuarry(quarry);
  if (safePoint && steerForPoint) steerForPoint->SetTargetPoint(safePoint->transform().position());
  Switch(steerForPoint.get(), false);
  aiState = PlaneAIState::None;

  // A pooled plane that went down in a crash would otherwise come back spinning and falling.
  if (isCrash) {
    isCrash = false;
    flyDirection_ = Vector2(0.0f);
    if (auto* body = GetComponent<engine::Rigidbody>()) {
      body->useGravity = false;
      body->SetVelocity(Vector3(0.0f));
    }
    if (planeBody) planeBody->transform().SetLocalRotation(bodyRestRotation_);
  }

  if (aIDamageManager_) aIDamageManager_->RestartDamageManager();
}

void PlaneAIController::OnAIDead() {
  isCrash = true;
  Switch(pursuit.get(), false);
  Switch(evasion.get(), false);
  if (auto* body = GetComponent<engine::Rigidbody>()) body->useGravity = true;
}

void PlaneAIController::Update() {
  GameManager* gm = GameManager::instance.get();
  if (gm && gm->CurrentGameState() == GameState::GameOver) return;
  float dt = Time::deltaTime();
  engine::Transform* body = planeBody ? &planeBody->transform() : nullptr;

  // Returning here keeps ChooseState from switching back on the behaviours that OnAIDead turned
  // off. `flyDirection_` still holds the last steering, so the tumble continues from the turn the
  // plane was in.
  if (isCrash) {
    if (body)
      body->SetLocalEulerAngles(body->localEulerAngles() +
                                Vector3(flyDirection_.x * dt * 3.0f, flyDirection_.y * dt * 3.0f, 0.0f));
    flyDirection_.x += 0.3f * dt;
    return;
  }

  flyDirection_ = Vector2(moveDirection_.y / -1.5f, moveDirection_.x);
  if (flyDirection_.y != 0.0f && body) {
    Vector3 e = body->localEulerAngles();
    // The step shrinks as the roll nears 80 on the left or 280 on the right. At full right stick
    // and 0.02 s, level flight goes from 0 to -8, which reads back as 352, and the next step gives
    // 352 - 0.1 * 72 = 344.8.
    if (e.z < 180.0f) {
      e.z += flyDirection_.y * dt * -5.0f * (80.0f - e.z);
    } else {
      e.z += flyDirection_.y * dt * -5.0f * (e.z - 280.0f);
    }
    body->SetLocalEulerAngles(e);
  }

  engine::Transform* t = target.get();
  if (!t) return;
  currentDistanceToPlayer_ = math::Distance(transform().position(), t->position());
  // While the plane heads for the safe point the distance rule must stay out, or it would turn
  // pursuit or evasion back on against the seek behaviour.
  if (aiState != PlaneAIState::BackToSafePoint) ChooseState(currentDistanceToPlayer_);
  if (CanSeePlayer() && weaponSystem) weaponSystem->Shoot();
  ApplySpeedLimits();
}

void PlaneAIController::ChooseState(float distance) {
  bool evade = distance < distanceToRunOut;
  Switch(evasion.get(), evade);
  Switch(pursuit.get(), !evade);
  aiState = evade ? PlaneAIState::Evasion : PlaneAIState::Pursuit;
}

void PlaneAIController::ApplySpeedLimits() {
  bool boost = IsOutDistanceWithPlayer();
  float speed = boost ? boostSpeed : normalSpeed;
  // The vehicle's cap and the wanted speed change together, so that the speed behaviour does not
  // ask for more than the vehicle allows.
  if (autonomousVehicle) {
    autonomousVehicle->maxSpeed = speed;
    autonomousVehicle->maxForce = boost ? boostForce : normalForce;
  }
  if (steerForSpeed) steerForSpeed->SetTargetSpeed(speed);
}

bool PlaneAIController::CanSeePlayer() const {
  engine::Transform* t = target.get();
  if (!t) return false;
  Vector3 origin = transform().position();
  Vector3 toTarget = t->position() - origin;
  float angle = math::Angle(toTarget, transform().forward());
  float distance = math::Magnitude(toTarget);
  // This close, anything in the front half counts as seen, without a test for obstacles.
  if (angle < 90.0f && distance <= distanceToRunOut) return true;  // point-blank
  if (angle >= fieldOfViewRangeInHalf) return false;
  engine::RaycastHit hit;
  // The ray covers all layers, so a building in between is hit first and blocks the shot. The hit
  // must be on the target's own object; a collider on a child of it does not count.
  if (!engine::Physics::Raycast(origin, toTarget, hit, distanceToShooting, engine::Physics::kAllLayers))
    return false;
  return hit.collider && &hit.collider->gameObject() == &t->gameObject();
}

bool PlaneAIController::IsOutDistanceWithPlayer() const {
  engine::Transform* t = target.get();
  return t && math::Distance(transform().position(), t->position()) > distanceToBoostSpeed;
}

void PlaneAIController::LateUpdate() {
  if (!planeBody) return;
  engine::Transform& body = planeBody->transform();
  Vector3 e = body.localEulerAngles();
  float z = e.z;
  if (isCrash) {
    z += 250.0f * Time::deltaTime();
  } else {
    // Upper angles level towards 360 rather than 0, which is the short way. Against full stick,
    // banking at 5 * (80 - roll) and levelling at 2 * roll balance at about 57 degrees.
    z = z < 180.0f ? math::Lerp(z, 0.0f, 2.0f * Time::deltaTime())
                   : math::Lerp(z, 360.0f, 2.0f * Time::deltaTime());
  }
  if (z == e.z) return;
  e.z = z;
  body.SetLocalEulerAngles(e);
}

void PlaneAIController::OnTriggerEnter(engine::Collider& other) {
  engine::GameObject& o = other.gameObject();
  if (roundObstacleLayer.Contains(o.layer) && aiState != PlaneAIState::BackToSafePoint) {
    Switch(steerForPoint.get(), true);
    Switch(pursuit.get(), false);
    Switch(evasion.get(), false);
    aiState = PlaneAIState::BackToSafePoint;
  }
  if (safePoint && &o == safePoint.get() && aiState == PlaneAIState::BackToSafePoint) {
    Switch(steerForPoint.get(), false);
    Switch(pursuit.get(), true);
    Switch(evasion.get(), false);
    aiState = PlaneAIState::Pursuit;
  }
}

}  // namespace tidewing
