// WeaponSystem: the gun of every armed object. Fires volleys of projectiles from the object pool within its
// ammunition and rate, with spread, muzzle flashes and shot sounds; reloads, spins a barrel, keeps a lock.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/core.h"
#include "game/weapons/weapon.h"

namespace engine {
class AudioClip;
class AudioSource;
class ParticleSystem;
class Texture;
}  // namespace engine

namespace tidewing {

class WeaponSystem : public Weapon {
 public:
  // The per-frame step (spin, lock keeping, reload) runs only while set.
  bool isActive = false;
  std::shared_ptr<engine::Texture> icon;  // picture of the weapon (menus)
  // Muzzle points used in turn; empty: the launcher's own pose.
  std::vector<engine::Ref<engine::Transform>> shootingPos;
  engine::Prefab missile;  // the projectile template
  // Rate interval: two volleys are always more than 2 x fireRate apart.
  float fireRate = 0.1f;
  // Random spread, in hundredths of the forward direction, per axis.
  float spread = 1.0f;
  float forceShoot = 8000.0f;  // push given to a physics-driven projectile
  int numBullet = 1;           // projectiles per volley
  int ammo = 10;
  int ammoMax = 10;
  bool infinityAmmo = false;
  float reloadTime = 1.0f;
  int maxAimRange = 10000;      // range of the aiming ray
  float distanceLock = 200.0f;  // a locked target farther than this is dropped
  float timeToLock = 2.0f;
  float aimDirection = 0.8f;  // a locked target at a cosine to the forward of at most this is dropped
  bool seeker = false;
  engine::Ref<engine::GameObject> muzzle;
  // Flash groups: the left one when the next muzzle index is 0, the right one when it is 1.
  std::vector<engine::Ref<engine::ParticleSystem>> muzzleLeft;
  std::vector<engine::Ref<engine::ParticleSystem>> muzzleRight;
  float muzzleLifeTime = 2.0f;
  std::vector<std::shared_ptr<engine::AudioClip>> soundGun;  // one at random per volley
  std::shared_ptr<engine::AudioClip> soundReloading;
  std::shared_ptr<engine::AudioClip> soundReloaded;
  // Plays the launcher's sounds; found or added on the launcher's object at first activation when not preset.
  engine::Ref<engine::AudioSource> audioSource;

  // Fire requests received (every call of Shoot, whether a volley left or not).
  int shootRequests = 0;

  // Called each frame by the owner while it wants to fire; fires at most one volley.
  void Shoot();
  // Drops the locked target.
  void Unlock();
  // Casts the aiming ray along the launcher's forward; sets aimPoint and aimObject.
  void RayAiming();

  bool reloading() const { return reloading_; }
  // Remaining fraction of the running reload: 1 at its start, 0 at its end.
  float reloadingProcess() const { return reloadingProcess_; }
  int currentShootingPos() const { return currentShootingPos_; }
  bool isPlayer() const { return isPlayer_; }
  engine::GameObject* sysTarget() const { return sysTarget_.get(); }
  void SetSysTarget(engine::GameObject* t) { sysTarget_ = t; }
  float timeToLockCount() const { return timeToLockCount_; }
  const engine::Vector3& aimPoint() const { return aimPoint_; }
  engine::GameObject* aimObject() const { return aimObject_.get(); }
  const engine::Vector3& torqueTemp() const { return torqueTemp_; }

  void Awake() override;
  void Update() override;

 private:
  void SpinStep(float dt);
  void LockStep();
  void ReloadStep();
  void SpawnProjectile(const engine::Vector3& position, const engine::Quaternion& rotation);
  const std::string& MissileTag();

  float timeToLockCount_ = 0.0f;
  float nextFireTime_ = 0.0f;
  engine::Ref<engine::GameObject> sysTarget_;
  engine::Vector3 torqueTemp_{0.0f};
  float reloadTimeTemp_ = 0.0f;
  int currentShootingPos_ = 0;
  bool reloading_ = false;
  float reloadingProcess_ = 0.0f;
  engine::Vector3 aimPoint_{0.0f};
  engine::Ref<engine::GameObject> aimObject_;
  bool isPlayer_ = false;
  std::string missileTagFor_;  // the template whose tag missileTag_ holds
  std::string missileTag_;
};

}  // namespace tidewing
