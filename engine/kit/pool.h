// Object pool: hands out instances of templates and takes them back, reusing despawned instances instead of
// building new ones. Pooled components hear OnSpawned when handed out and OnDespawned when taken back.
#pragma once

#include "engine/core/engine.h"

namespace engine {

// Marks the object that holds the pool. Despawned instances wait, inactive, as its children, and instances
// spawned "inside" are parented to it. The first holder to wake up is used while it lives; when the game has
// placed none, the pool creates one named "Pool" that survives scene loads.
class PoolHolder : public Component {
 public:
  void Awake() override;
};

// The game's entry point. Every call goes to the current engine's pool (engine/kit/pool_system.h).
//
//   GameObject* bullet = Pool::Spawn("Bullet", muzzle.position(), muzzle.rotation());   // under the holder
//   GameObject* enemy = Pool::SpawnOutside("Enemy", point, math::Identity());             // active scene
//   root Pool::Despawn(bullet);          // OnDespawned, then inactive under the holder
//   Pool::Despawn(enemy, 1.0f);     // after 1 s of game time (unless despawned and spawned again meanwhile)
//   Pool::DespawnAll();             // before a restart or a scene change
//
// Order on spawn: the instance is placed and posed, activated (Awake and OnEnable the first time, OnEnable
// afterwards), then every component of each active object of its hierarchy, root first, gets OnSpawned.
// Order on despawn: OnDespawned to the same components while they are still active, then the instance is
// deactivated (OnDisable; its routines stop) and parked under the holder. Awake and Start run once per
// instance, so what components set at their first activation is kept across reuses; OnSpawned is where they
// reset. An instance spawned outside the holder belongs to the active scene while it is out and dies with it;
// the pool forgets destroyed instances on its own.
class Pool {
 public:
  // Under the pool holder. Returns null (the template's error is logged) for an unknown template.
  static GameObject* Spawn(const Prefab& prefab, const Vector3& position, const Quaternion& rotation);
  // Under `parent`.
  static GameObject* Spawn(const Prefab& prefab, const Vector3& position, const Quaternion& rotation,
                           Transform& parent);
  // At the root of the active scene, outside the holder.
  static GameObject* SpawnOutside(const Prefab& prefab, const Vector3& position, const Quaternion& rotation);

  // False (and a warning) for an object the pool did not spawn; false for one already despawned.
  static bool Despawn(GameObject* instance);
  static bool Despawn(GameObject& instance) { return Despawn(&instance); }
  // After `delay` seconds of game time; ignored when the instance is despawned (and perhaps spawned again)
  // first.
  static void Despawn(GameObject* instance, float delay);
  // Takes back every instance the pool has handed out; returns how many.
  static int DespawnAll();
  static bool IsSpawned(const GameObject* instance);

  // Builds `count` more instances of the template now and parks them, so that later spawns reuse them.
  static void Preload(const Prefab& prefab, int count);
  static Transform& Holder();
  static int SpawnedCount();
  // Live instances of the template, spawned or parked.
  static int InstanceCount(const Prefab& prefab);
};

}  // namespace engine
