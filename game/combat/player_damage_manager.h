// PlayerDamageManager: the player plane's hit points. Each hit sounds, shakes the camera, updates the HUD's
// health bar, may set the plane on fire and flashes the body; at zero the run ends and the plane is
// destroyed.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/core.h"
// Also declares the engine types of the hit points' fields (clips, materials, particles, renderers).
#include "game/combat/hit_feedback.h"
#include "game/core/death_cause.h"
#include "game/weapons/damage_init.h"

namespace tidewing {

class PlaneController;

// Sits on the player plane next to PlaneController; receives the message "ApplyDamage".
class PlayerDamageManager : public engine::Component {
 public:
  engine::Ref<PlaneController> planeController;              // found at first activation
  std::vector<std::shared_ptr<engine::AudioClip>> hitSound;  // one at random per hit
  engine::Prefab effect;                                     // explosion shown at death
  int hp = 100;                                              // its template value is the maximum
  engine::Ref<engine::ParticleSystem> onFireParticle;        // fire shown below half health
  float getHitTime = 0.3f;                                   // duration of the hit flash, seconds
  // The renderer of the plane's body, whose material flashes; the first renderer below the plane when unset.
  engine::Ref<engine::Renderer> bodyRender;

  PlayerDamageManager();

  void ApplyDamage(DamageInit dm);
  // The plane dies: camera shake, explosion, the run ends (with `cause` named on its summary), the plane is
  // destroyed at the end of the frame. A plane dies once: later calls (another fatal contact in the same frame)
  // do nothing.
  void Dead(DeathCause cause = DeathCause::None, engine::Ref<engine::GameObject> killer = nullptr);

  int hpMax() const { return hpMax_; }
  bool onHitting() const { return hitFeedback_.showing(); }
  bool isDead() const { return dead_; }
  const std::shared_ptr<engine::Material>& normalMat() const { return hitFeedback_.normalMat; }

  void Awake() override;

 private:
  int hpMax_ = 100;
  HitFeedback hitFeedback_;
  bool dead_ = false;
};

}  // namespace tidewing
