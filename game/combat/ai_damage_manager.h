// AIDamageManager: an enemy plane's hit points. Each hit sounds, may set the plane on fire and flashes the
// body; at zero the kill is credited when the player fired, the spawner frees a place, the plane explodes and
// goes back to the object pool.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/core.h"
// Also declares the engine types of the hit points' fields (clips, materials, particles, renderers).
#include "game/combat/hit_feedback.h"
#include "game/weapons/damage_init.h"

namespace tidewing {

class PlaneAIController;

// Sits on the enemy's root next to PlaneAIController; receives the message "ApplyDamage".
class AIDamageManager : public engine::Component {
 public:
  std::vector<std::shared_ptr<engine::AudioClip>> hitSound;  // one at random per hit
  engine::Prefab effect;                                     // explosion shown at death
  float timeWaitDeadEffect = 1.0f;  // crash time between a non-immediate death and the explosion, seconds
  int hp = 100;
  engine::Ref<engine::ParticleSystem> onFireParticle;  // fire shown below half health
  float getHitTime = 0.3f;
  std::shared_ptr<engine::Material> getHitMat;  // shown during the hit flash
  // The renderer of the plane's body; the first renderer below the plane when unset.
  engine::Ref<engine::Renderer> bodyRender;

  AIDamageManager();

  void ApplyDamage(DamageInit dm);
  // The enemy dies: with `isImmediate` it explodes and goes back to the pool at once, otherwise it crashes
  // first. An enemy dies once per life: later calls before the next restart do nothing.
  void Dead(bool isImmediate);
  // Prepares a freshly spawned enemy: full hit points, no fire, its own material.
  void RestartDamageManager();
  // Explosion, then back to the pool.
  void ShowEffect();

  int hpMax() const { return hpMax_; }
  bool onHitting() const { return hitFeedback_.showing(); }
  bool isDead() const { return dead_; }
  PlaneAIController* aiController() const { return aiController_.get(); }
  const std::shared_ptr<engine::Material>& normalMat() const { return hitFeedback_.normalMat; }

  void Awake() override;
  void OnSpawned() override;

 private:
  engine::Routine WaitForDeadEffect();

  int hpMax_ = 100;
  engine::Ref<PlaneAIController> aiController_;
  bool firstInit_ = false;
  HitFeedback hitFeedback_;
  bool dead_ = false;
  bool spawnedByPool_ = false;
};

}  // namespace tidewing
