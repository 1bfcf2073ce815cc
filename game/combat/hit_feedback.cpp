/*
 * Sound and fire act at once, while the flash is a coroutine on the owner gated by showing_, which
 * a routine stopped midway leaves set until Reset.
 */
#include "game/combat/hit_feedback.h"

#include "engine/audio/audio.h"
#include "engine/render/material.h"
#include "engine/render/particles.h"
#include "engine/render/renderer.h"

namespace tidewing {

void HitFeedback::PlayHitSound(const std::vector<std::shared_ptr<engine::AudioClip>>& clips,
                               const engine::Vector3& position) {
  if (const auto* clip = engine::Random::Pick(clips)) engine::AudioSource::PlayClipAtPoint(*clip, position);
}

void HitFeedback::BurnBelowHalf(engine::ParticleSystem* fire, int hp, int hpMax) {
  // Half is truncated and the test is strict: with hpMax 25 the limit is 12, so 11 lights the fire
  // and 12 does not.
  if (fire && hp < static_cast<int>(static_cast<float>(hpMax) * 0.5f)) fire->Play();
}

void HitFeedback::Flash(engine::Component& owner, engine::Ref<engine::Renderer> body,
                        std::shared_ptr<engine::Material> flash, float seconds) {
  // A hit during a flash neither restarts nor extends it.
  if (!showing_) owner.StartRoutine(Show(std::move(body), std::move(flash), seconds));
}

// Runs on the component that holds this, so it never outlives it.
engine::Routine HitFeedback::Show(engine::Ref<engine::Renderer> body, std::shared_ptr<engine::Material> flash,
                                  float seconds) {
  showing_ = true;
  if (engine::Renderer* r = body.get(); r && flash) r->SetSharedMaterial(flash);
  co_await engine::WaitForSeconds(seconds);
  // Looked up again because the renderer may have gone during the wait.
  if (engine::Renderer* r = body.get(); r && normalMat) r->SetSharedMaterial(normalMat);
  showing_ = false;
}

}  // namespace tidewing
