#include "game/combat/ai_damage_manager.h"

#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/kit/pool.h"
#include "engine/render/render.h"
#include "game/combat/plane_ai_controller.h"
#include "game/combat/plane_controller.h"
#include "game/core/data_manager.h"
#include "game/core/enemy_manager.h"
#include "game/core/ingame_gui_manager.h"
#include "game/weapons/pool_return.h"

namespace tidewing {

AIDamageManager::AIDamageManager() {
  OnMessage(DamageMessages::kApplyDamage, &AIDamageManager::ApplyDamage);
}

void AIDamageManager::Awake() {
  if (!bodyRender) bodyRender = GetComponentInChildren<engine::MeshRenderer>();
  // An enemy placed without the spawner's restart still flashes back to its own material.
  if (engine::Renderer* body = bodyRender.get()) normalMat_ = body->sharedMaterial();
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
    if (body) normalMat_ = body->sharedMaterial();
    firstInit_ = true;
  } else if (body && normalMat_) {
    body->SetSharedMaterial(normalMat_);
  }
  // A flash cut short by the last despawn would otherwise block every later one.
  onHitting_ = false;
  dead_ = false;
}

void AIDamageManager::ApplyDamage(DamageInit dm) {
  if (hp <= 0 || dead_) return;
  if (!hitSound.empty()) {
    int pick = engine::Random::Range(0, static_cast<int>(hitSound.size()));
    engine::AudioSource::PlayClipAtPoint(hitSound[static_cast<size_t>(pick)], transform().position());
  }
  hp -= dm.damage;
  if (auto* fire = onFireParticle.get(); fire && hp < static_cast<int>(static_cast<float>(hpMax_) * 0.5f)) {
    fire->Play();
  }
  if (!onHitting_) StartRoutine(GetHit());
  if (hp > 0) return;

  // Only the player's own shots count as kills; missiles carry no owner.
  engine::GameObject* shooter = dm.owner.get();
  if (shooter && shooter->GetComponent<PlaneController>()) {
    if (DataManager* data = DataManager::instance.get()) {
      data->SetLevelEnemiesKilled(data->LevelEnemiesKilled() + 1);
      if (InGameGUIManager* hud = InGameGUIManager::instance())
        hud->UpdateEnemiesKilled(data->LevelEnemiesKilled());
    }
  }
  Dead(true);
}

engine::Routine AIDamageManager::GetHit() {
  onHitting_ = true;
  if (engine::Renderer* body = bodyRender.get(); body && getHitMat) body->SetSharedMaterial(getHitMat);
  co_await engine::WaitForSeconds(getHitTime);
  if (engine::Renderer* body = bodyRender.get(); body && normalMat_) body->SetSharedMaterial(normalMat_);
  onHitting_ = false;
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
