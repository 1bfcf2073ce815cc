#include "game/combat/player_damage_manager.h"

#include "engine/audio/audio.h"
#include "engine/kit/pool.h"
#include "engine/render/render.h"
#include "game/combat/plane_controller.h"
#include "game/core/game_manager.h"
#include "game/core/ingame_gui_manager.h"

namespace tidewing {

PlayerDamageManager::PlayerDamageManager() {
  OnMessage(DamageMessages::kApplyDamage, &PlayerDamageManager::ApplyDamage);
}

void PlayerDamageManager::Awake() {
  hpMax_ = hp;
  if (auto* fire = onFireParticle.get()) fire->Stop();
  planeController = GetComponent<PlaneController>();
  if (!bodyRender) bodyRender = GetComponentInChildren<engine::MeshRenderer>();
  if (auto* body = bodyRender.get()) normalMat_ = body->sharedMaterial();
}

void PlayerDamageManager::ApplyDamage(DamageInit dm) {
  if (hp <= 0 || dead_) return;
  if (!hitSound.empty()) {
    int pick = engine::Random::Range(0, static_cast<int>(hitSound.size()));
    engine::AudioSource::PlayClipAtPoint(hitSound[static_cast<size_t>(pick)], transform().position());
  }
  hp -= dm.damage;
  if (GameManager* gm = GameManager::instance.get()) gm->ShakeCamera();
  if (InGameGUIManager* hud = InGameGUIManager::instance()) hud->UpdateHealthBarUI(hp);
  if (auto* fire = onFireParticle.get(); fire && hp < static_cast<int>(static_cast<float>(hpMax_) * 0.5f)) {
    fire->Play();
  }
  if (!onHitting_) StartRoutine(GetHit());
  if (hp <= 0) {
    gameObject().SendMessage(DamageMessages::kOnDead, dm.owner);
    Dead();
  }
}

engine::Routine PlayerDamageManager::GetHit() {
  onHitting_ = true;
  PlaneController* plane = planeController.get();
  if (engine::Renderer* body = bodyRender.get(); body && plane && plane->getHitMat) {
    body->SetSharedMaterial(plane->getHitMat);
  }
  co_await engine::WaitForSeconds(getHitTime);
  if (engine::Renderer* body = bodyRender.get(); body && normalMat_) body->SetSharedMaterial(normalMat_);
  onHitting_ = false;
}

void PlayerDamageManager::Dead() {
  if (dead_) return;
  dead_ = true;
  GameManager* gm = GameManager::instance.get();
  if (gm) gm->ShakeCameraWhenDead();
  if (effect) engine::Pool::Spawn(effect, transform().position(), transform().rotation());
  if (gm) gm->GameOver();
  engine::Destroy(gameObject());
}

}  // namespace tidewing
