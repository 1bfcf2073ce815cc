#include "game/weapons/turret_controller.h"

#include <algorithm>

#include "game/weapons/weapon_system.h"

namespace tidewing {

using engine::Time;
using engine::Vector3;

namespace {
// "Unlimited" range: farther than anything in a level.
constexpr float kNoLimit = 2147483648.0f;
}  // namespace

void TurretController::Awake() {
  weapon_ = GetComponent<WeaponSystem>();
  if (WeaponSystem* gun = weapon_.get()) {
    // A launcher that is not active never reloads, and its shots must be the turret's own, not those of
    // whatever the turret was placed under.
    gun->isActive = true;
    gun->owner = &gameObject();
  }
}

bool TurretController::TargetStillThere(const engine::GameObject& o) const {
  if (!o.activeInHierarchy()) return false;
  return std::any_of(targetTag.begin(), targetTag.end(),
                     [&](const std::string& tag) { return o.CompareTag(tag); });
}

void TurretController::Update() {
  engine::GameObject* o = target_.get();
  if (o && TargetStillThere(*o)) {
    Attack(*o);
  } else {
    target_ = nullptr;
    Search();
  }
}

void TurretController::Attack(engine::GameObject& o) {
  WeaponSystem* gun = weapon_.get();
  if (isRotateFollowTarget) {
    const Vector3 to = o.transform().position() - transform().position();
    const float distance = glm::length(to);
    // A target sitting on the turret is in its line of fire whichever way it points.
    bool aligned = true;
    if (distance > 1e-5f) {
      const Vector3 direction = to / distance;
      const engine::Quaternion wanted = engine::math::LookRotation(direction);
      transform().SetRotation(engine::math::Nlerp(transform().rotation(), wanted,
                                                  engine::math::Clamp01(Time::deltaTime() * rotateSpeed)));
      aligned = glm::dot(direction, transform().forward()) > kFireCone;
    }
    if (aligned && gun) gun->Shoot();
  } else if (gun) {
    gun->Shoot();
  }
  if (Time::time() > timeAttack_ + kAttackTime) target_ = nullptr;
}

void TurretController::Search() {
  const Vector3 here = transform().position();
  for (const std::string& tag : targetTag) {
    engine::Engine::Current().FindGameObjectsWithTag(tag, found_);
    if (found_.empty()) continue;
    targets_.assign(found_.begin(), found_.end());
    // The limit starts afresh for each tag: a later tag within range wins over an earlier one.
    float limit = maxDistanceToTarget > 0.0f ? maxDistanceToTarget : kNoLimit;
    for (engine::GameObject* candidate : found_) {
      const float distance = glm::distance(candidate->transform().position(), here);
      if (distance < limit) {
        target_ = candidate;
        timeAttack_ = Time::time();
        limit = distance;
      }
    }
  }
}

}  // namespace tidewing
