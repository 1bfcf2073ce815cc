// What a plane plays and shows when it is hit, the same for the player's and the enemies' hit points: one of
// its hit sounds at random, its fire once it is below half health, and a short flash of its body in another
// material.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/core.h"

namespace engine {
class AudioClip;
class Material;
class ParticleSystem;
class Renderer;
}  // namespace engine

namespace tidewing {

class HitFeedback {
 public:
  // The body's own material, shown again when a flash ends.
  std::shared_ptr<engine::Material> normalMat;

  // One of `clips` at random, at `position`; nothing when there are none.
  static void PlayHitSound(const std::vector<std::shared_ptr<engine::AudioClip>>& clips,
                           const engine::Vector3& position);
  // Lights `fire` (when there is one) while `hp` is below half of `hpMax`.
  static void BurnBelowHalf(engine::ParticleSystem* fire, int hp, int hpMax);

  // Starts a flash on `owner` unless one is showing: `flash` on `body` for `seconds` of game time, then
  // `normalMat` again. A missing body or flash material only holds the flash for its time.
  void Flash(engine::Component& owner, engine::Ref<engine::Renderer> body,
             std::shared_ptr<engine::Material> flash, float seconds);
  bool showing() const { return showing_; }
  // Forgets a flash that a despawn cut short, which would otherwise block every later one.
  void Reset() { showing_ = false; }

 private:
  engine::Routine Show(engine::Ref<engine::Renderer> body, std::shared_ptr<engine::Material> flash,
                       float seconds);
  bool showing_ = false;
};

}  // namespace tidewing
