/*
 * Runs one gun. Each frame Update turns the barrel, checks the lock and advances the reload, while
 * Shoot, called separately, fires at most one volley from the pool. The two sides meet in shared
 * state: Shoot lowers ammo and sets the spin to full speed, ReloadStep starts a reload once ammo
 * is used up and refills it, and the spin dies away. The locked target is passed to the
 * projectiles as they spawn and is dropped when a reload starts.
 */
#include "game/weapons/weapon_system.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/kit/pool.h"
#include "engine/physics/physics.h"
#include "engine/render/particles.h"
#include "game/combat/plane_controller.h"
#include "game/core/ingame_gui_manager.h"
#include "game/weapons/pool_return.h"
#include "game/weapons/weapon_damage_base.h"

namespace tidewing {

using engine::Time;
using engine::Vector3;

void WeaponSystem::Awake() {
  if (!owner) owner = &HierarchyRoot(transform());
  // Decided once at activation, so an owner assigned later does not change whether this gun drives
  // the HUD.
  isPlayer_ = owner && owner->GetComponent<PlaneController>() != nullptr;
  if (!audioSource) {
    audioSource = GetComponent<engine::AudioSource>();
    if (!audioSource) {
      auto& source = gameObject().AddComponent<engine::AudioSource>();
      source.playOnAwake = false;
      audioSource = &source;
    }
  }
  audioSource->ReserveOneShots(8);  // a gun's overlapping shots
}

void WeaponSystem::Update() {
  if (!isActive) return;
  SpinStep(Time::deltaTime());
  LockStep();
  ReloadStep();
}

// Turns by the current speed first, then eases the speed towards zero by the fraction dt: a 0.02 s
// frame keeps about 98% of it, so the barrel coasts down between shots.
void WeaponSystem::SpinStep(float dt) {
  if (!torqueObject) return;
  torqueObject->transform().Rotate(torqueTemp_ * dt, engine::Space::Self);
  torqueTemp_ = engine::math::Lerp(torqueTemp_, Vector3(0.0f), dt);
}

void WeaponSystem::LockStep() {
  engine::GameObject* locked = sysTarget_.get();
  if (!locked) return;
  Vector3 to = locked->transform().position() - transform().position();
  float d = glm::length(to);
  // A target at the launcher's own position has no direction; it counts as dead ahead, which also
  // avoids dividing by zero.
  float c = d > 0.0f ? glm::dot(to / d, transform().forward()) : 1.0f;
  if (d > distanceLock || c <= aimDirection) Unlock();
}

void WeaponSystem::ReloadStep() {
  float now = Time::time();
  if (reloading_) {
    // With reloadTime 2 started at 10, time 10.5 gives (2 + 10 - 10.5) / 2 = 0.75 remaining. The
    // HUD then shows a quarter of the magazine, 2 of 10 after truncation.
    reloadingProcess_ = reloadTime > 0.0f ? (reloadTime + reloadTimeTemp_ - now) / reloadTime : 0.0f;
    if (now >= reloadTimeTemp_ + reloadTime) {
      reloading_ = false;
      if (soundReloaded && audioSource && audioSource->isActiveAndEnabled())
        audioSource->PlayOneShot(soundReloaded);
      ammo = ammoMax;
    }
    // Still reached in the frame the reload ends; the clamp turns a remainder at or below zero
    // into a full bar.
    if (isPlayer_) {
      // The HUD's bar fills from empty to full while the magazine is being changed.
      float filled = 1.0f - engine::math::Clamp01(reloadingProcess_);
      if (InGameGUIManager* hud = InGameGUIManager::instance()) {
        hud->UpdateAmmoUI(static_cast<int>(static_cast<float>(ammoMax) * filled));
      }
    }
  } else if (ammo <= 0) {
    Unlock();
    reloading_ = true;
    reloadingProcess_ = 1.0f;
    reloadTimeTemp_ = now;
    if (soundReloading && audioSource && audioSource->isActiveAndEnabled()) {
      audioSource->PlayOneShot(soundReloading);
    }
  }
}

void WeaponSystem::Unlock() {
  timeToLockCount_ = Time::time();
  sysTarget_ = nullptr;
}

void WeaponSystem::Shoot() {
  ++shootRequests;
  if (infinityAmmo) {
    ammo = 1;
  } else if (ammo < 1) {
    return;
  }
  float now = Time::time();
  // The last volley left its own time plus fireRate here. With fireRate 0.1, a volley at 5.0
  // stores 5.1, so the next must come after 5.2.
  if (!(now > nextFireTime_ + fireRate)) return;
  nextFireTime_ = now;

  torqueTemp_ = torqueSpeedAxis;
  // One round pays for the whole volley, whatever numBullet is.
  ammo -= 1;

  Vector3 position = transform().position();
  engine::Quaternion rotation = transform().rotation();
  if (!shootingPos.empty()) {
    // The list is public and may have shrunk since the last call, so the index is checked again
    // before use.
    if (currentShootingPos_ >= static_cast<int>(shootingPos.size())) currentShootingPos_ = 0;
    if (engine::Transform* point = shootingPos[static_cast<size_t>(currentShootingPos_)].get()) {
      position = point->position();
      rotation = point->rotation();
    }
    // Advances even past an empty slot, which fires from the launcher's pose. A single muzzle
    // wraps straight back to 0 and so uses the left flashes.
    currentShootingPos_ += 1;
    if (currentShootingPos_ >= static_cast<int>(shootingPos.size())) currentShootingPos_ = 0;
  }

  const auto* flashes = currentShootingPos_ == 0   ? &muzzleLeft
                        : currentShootingPos_ == 1 ? &muzzleRight
                                                   : nullptr;
  if (flashes) {
    for (const auto& emitter : *flashes) {
      if (emitter) emitter->Emit(1);
    }
  }

  if (missile) {
    for (int i = 0; i < numBullet; ++i) SpawnProjectile(position, rotation);
  }

  if (!soundGun.empty() && audioSource && audioSource->isActiveAndEnabled()) {
    audioSource->PlayOneShot(*engine::Random::Pick(soundGun));
  }
  nextFireTime_ += fireRate;
}

// The position comes from the muzzle but the heading from the launcher's forward. A spread of 1
// shifts each axis by up to 0.01; each projectile of a volley draws its own offset.
void WeaponSystem::SpawnProjectile(const Vector3& position, const engine::Quaternion& rotation) {
  Vector3 s(engine::Random::Range(-spread, spread), engine::Random::Range(-spread, spread),
            engine::Random::Range(-spread, spread));
  Vector3 direction = transform().forward() + s / 100.0f;

  engine::GameObject* instance = engine::Pool::Spawn(missile, position, rotation);
  if (!instance) return;
  if (auto* carrier = instance->GetComponent<WeaponDamageBase>()) {
    carrier->owner = owner;
    carrier->targetTag = targetTag;
  }
  if (auto* weapon = instance->GetComponent<Weapon>()) {
    weapon->owner = owner;
    weapon->target = sysTarget_;
    weapon->targetTag = targetTag;
  }
  // Normalising a vector of almost no length would give an invalid heading, so the spawn rotation
  // is kept in that case.
  if (glm::dot(direction, direction) > 1e-12f) instance->transform().SetForward(glm::normalize(direction));

  if (rigidbodyProjectile) {
    if (auto* body = instance->GetComponent<engine::Rigidbody>()) {
      if (engine::Rigidbody* ownerBody = owner ? owner->GetComponent<engine::Rigidbody>() : nullptr) {
        // Starts from the owner's velocity, so the push below adds to the motion of a moving
        // owner.
        body->SetVelocity(ownerBody->velocity());
      }
      body->AddForce(direction * forceShoot, engine::ForceMode::Force);
    }
  }
}

void WeaponSystem::RayAiming() {
  Vector3 origin = transform().position();
  Vector3 forward = transform().forward();
  float range = static_cast<float>(maxAimRange);
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(origin, forward, hit, range, engine::Physics::kAllLayers)) {
    aimPoint_ = origin + forward * range;
    aimObject_ = nullptr;
    return;
  }
  if (!missile || !hit.collider) return;
  // A hit on something tagged like the gun's own projectile leaves the previous aim point and
  // object in place, so shots in flight do not capture the aim.
  if (hit.collider->gameObject().tag != MissileTag()) {
    aimPoint_ = hit.point;
    aimObject_ = &hit.collider->gameObject();
  }
}

const std::string& WeaponSystem::MissileTag() {
  // The tag of the projectile template, read once from an instance the pool hands out and takes back at once.
  if (missileTagFor_ != missile.name) {
    missileTagFor_ = missile.name;
    missileTag_.clear();
    if (engine::GameObject* probe =
            engine::Pool::Spawn(missile, transform().position(), transform().rotation())) {
      missileTag_ = probe->tag;
      engine::Pool::Despawn(probe);
    }
  }
  return missileTag_;
}

}  // namespace tidewing
