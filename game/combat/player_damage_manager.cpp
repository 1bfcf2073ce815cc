/*
 * Turns damage messages into lost hit points and, at zero, into a single death. ApplyDamage
 * subtracts the damage, plays the feedback and hands a fatal hit to Dead, where dead_ makes the
 * ending run once whichever caller arrives first. Awake has to come before the first hit, because
 * it records the maximum and the normal material that the later steps rely on.
 */
#include "game/combat/player_damage_manager.h"

#include "engine/audio/audio.h"
#include "engine/input/input_system.h"
#include "engine/kit/pool.h"
#include "engine/render/particles.h"
#include "engine/render/renderer.h"
#include "game/combat/plane_controller.h"
#include "game/core/combat_feedback.h"
#include "game/core/game_manager.h"
#include "game/core/ingame_gui_manager.h"

namespace tidewing {

PlayerDamageManager::PlayerDamageManager() {
  OnMessage(DamageMessages::kApplyDamage, &PlayerDamageManager::ApplyDamage);
}

void PlayerDamageManager::Awake() {
  // Taken before any hit lowers hp, so a plane set up with 100 keeps 100 as its maximum.
  hpMax_ = hp;
  if (auto* fire = onFireParticle.get()) fire->Stop();
  planeController = GetComponent<PlaneController>();
  if (!bodyRender) bodyRender = GetComponentInChildren<engine::MeshRenderer>();
  if (auto* body = bodyRender.get()) hitFeedback_.normalMat = body->sharedMaterial();
}

void PlayerDamageManager::ApplyDamage(DamageInit dm) {
  if (hp <= 0 || dead_) return;
  HitFeedback::PlayHitSound(hitSound, transform().position());
  hp -= dm.damage;
  engine::InputSystem::RumbleGamepad(0.35f, 0.6f, 0.12f);
  if (GameManager* gm = GameManager::instance.get()) gm->ShakeCamera();
  if (InGameGUIManager* hud = InGameGUIManager::instance()) hud->UpdateHealthBarUI(hp);
  if (CombatFeedback* feedback = CombatFeedback::instance()) {
    engine::GameObject* shooter = dm.owner.get();
    const engine::Vector3 from = shooter ? shooter->transform().position() : engine::Vector3(0.0f);
    // A shot can outlive its shooter; null then makes the whole edge glow instead of pointing
    // toward the world origin.
    feedback->PlayerDamaged(transform().position(), shooter ? &from : nullptr);
  }
  HitFeedback::BurnBelowHalf(onFireParticle.get(), hp, hpMax_);
  PlaneController* plane = planeController.get();
  hitFeedback_.Flash(*this, bodyRender, plane ? plane->getHitMat : nullptr, getHitTime);
  if (hp <= 0) {
    gameObject().SendMessage(DamageMessages::kOnDead, dm.owner);
    Dead(dm.fromMissile ? DeathCause::TurretMissile : DeathCause::EnemyFire, dm.owner);
  }
}

void PlayerDamageManager::Dead(DeathCause cause, engine::Ref<engine::GameObject> killer) {
  if (dead_) return;
  dead_ = true;
  GameManager* gm = GameManager::instance.get();
  // Stored before PlayerDied, which may open the game over popup at once when no death camera
  // runs.
  if (gm) gm->deathCause = cause;
  engine::InputSystem::RumbleGamepad(1.0f, 1.0f, 0.6f);
  if (gm) gm->ShakeCameraWhenDead();
  if (effect) engine::Pool::Spawn(effect, transform().position(), transform().rotation());
  if (gm) gm->PlayerDied(killer, transform().position());
  engine::Destroy(gameObject());
}

}  // namespace tidewing
