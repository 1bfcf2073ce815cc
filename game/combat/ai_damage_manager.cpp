#include "game/combat/ai_damage_manager.h"

#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/kit/pool.h"
#include "engine/render/particles.h"
#include "engine/render/renderer.h"
#include "game/combat/plane_ai_controller.h"
#include "game/combat/plane_controller.h"
#include "game/core/combat_feedback.h"
#include "game/core/data_manager.h"
#include "game/core/enemy_manager.h"
#include "game/core/ingame_gui_manager.h"
#include "game/core/static_config.h"
#include "game/weapons/pool_return.h"

namespace tidewing {

AIDamageManager::AIDamageManager() {
  OnMessage(DamageMessages::kApplyDamage, &AIDamageManager::ApplyDamage);
}

void AIDamageManager::Awake() {
  if (!bodyRender) bodyRender = GetComponentInChildren<engine::MeshRenderer>();
  // An enemy placed without the spawner's restart still flashes back to its own material.
  if (engine::Renderer* body = bodyRender.get()) hitFeedback_.normalMat = body->sharedMaterial();
}

void AIDamageManager::OnSpawned() {
  spawnedByPool_ = true;
  dead_ = false;
}

void AIDamageManager::RestartDamageManager() {
  if (!firstInit_) {
    hpMax_ = hp;
  } else {
    hp = hpMax_;
  }
  if (auto* fire = onFireParticle.get()) fire->Stop();
  aiController_ = GetComponent<PlaneAIController>();
  engine::Renderer* body = bodyRender.get();
  if (!firstInit_) {
    if (body) hitFeedback_.normalMat = body->sharedMaterial();
    firstInit_ = true;
  } else if (body && hitFeedback_.normalMat) {
    body->SetSharedMaterial(hitFeedback_.normalMat);
  }
  // A flash cut short by the last despawn would otherwise block every later one.
  hitFeedback_.Reset();
  dead_ = false;
}

void AIDamageManager::ApplyDamage(DamageInit dm) {
  if (hp <= 0 || dead_) return;
  HitFeedback::PlayHitSound(hitSound, transform().position());
  hp -= dm.damage;
  HitFeedback::BurnBelowHalf(onFireParticle.get(), hp, hpMax_);
  hitFeedback_.Flash(*this, bodyRender, getHitMat, getHitTime);
  // Only the player's own shots count as kills and show on the HUD; missiles carry no owner.
  engine::GameObject* shooter = dm.owner.get();
  const bool byPlayer = shooter && shooter->GetComponent<PlaneController>();
  CombatFeedback* feedback = byPlayer ? CombatFeedback::instance() : nullptr;
  if (feedback) feedback->PlayerHit(transform().position());
  if (hp > 0) return;

  if (feedback) {
    feedback->PlayerKill(transform().position(), static_cast<int>(StaticConfig::SCORE_KILLED_BONUS));
  }
  if (byPlayer) {
    if (DataManager* data = DataManager::instance.get()) {
      data->SetLevelEnemiesKilled(data->LevelEnemiesKilled() + 1);
      if (InGameGUIManager* hud = InGameGUIManager::instance())
        hud->UpdateEnemiesKilled(data->LevelEnemiesKilled());
    }
  }
  Dead(true);
}

void AIDamageManager::Dead(bool isImmediate) {
  if (dead_) return;
  dead_ = true;
  // Never below zero: an enemy placed by hand (not by the spawner) must not open an extra place.
  if (EnemyManager* spawner = EnemyManager::instance.get()) {
    spawner->SetCurrentEnemiesSpawned(std::max(0, spawner->CurrentEnemiesSpawned() - 1));
  }
  if (isImmediate) {
    ShowEffect();
    return;
  }
  if (!aiController_) aiController_ = GetComponent<PlaneAIController>();
  if (PlaneAIController* ai = aiController_.get()) ai->OnAIDead();
  StartRoutine(WaitForDeadEffect());
}

engine::Routine AIDamageManager::WaitForDeadEffect() {
  co_await engine::WaitForSeconds(timeWaitDeadEffect);
  ShowEffect();
}

void AIDamageManager::ShowEffect() {
  if (effect) engine::Pool::Spawn(effect, transform().position(), transform().rotation());
  ReturnToPool(gameObject(), spawnedByPool_);
}

}  // namespace tidewing
