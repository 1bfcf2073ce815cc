// What the player sees of the fight beyond the planes themselves: a marker where the player's bullets land, a
// "+300" popup and a short camera shake on a kill (and a flash on the third kill of a quick streak), and a red
// glow at the screen edge toward whoever hit the player. Every piece is built once with the HUD and reused:
// nothing is allocated while playing.
#pragma once

#include <array>

#include "engine/core/core.h"
#include "game/core/singleton.h"

namespace engine::ui {
class Graphic;
class Image;
class Text;
}  // namespace engine::ui

namespace tidewing {

class CombatFeedback : public SingletonBehaviour<CombatFeedback> {
 public:
  static constexpr int kPopups = 6;
  static constexpr float kHitMarkerTime = 0.18f;
  static constexpr float kPopupTime = 1.0f;
  static constexpr float kPopupRise = 70.0f;  // canvas units over the popup's life
  static constexpr float kDamageTime = 0.7f;
  static constexpr float kStreakWindow = 3.0f;  // seconds between kills that still count as one streak
  static constexpr int kStreakFlashAt = 3;
  static constexpr float kFlashTime = 0.3f;

  // Edges of the damage glow, in this order.
  enum Edge { kLeft, kRight, kBottom, kTop, kEdges };

  // Set by the HUD builder; a missing piece is skipped.
  engine::Ref<engine::ui::Image> hitMarker;
  std::array<engine::Ref<engine::ui::Text>, kPopups> popups;
  std::array<engine::Ref<engine::ui::Image>, kEdges> damageEdges;
  engine::Ref<engine::ui::Image> streakFlash;

  // The player's bullet struck something at `where`.
  void PlayerHit(const engine::Vector3& where);
  // The player shot an enemy down at `where`, earning `credits`.
  void PlayerKill(const engine::Vector3& where, int credits);
  // The player's plane at `player` took a hit from `shooter` (null: from no known place, the whole edge glows).
  void PlayerDamaged(const engine::Vector3& player, const engine::Vector3* shooter);

  // How strongly each edge glows for a hit from `direction` (screen space, x right, y up; zero: everywhere).
  static std::array<float, kEdges> EdgeWeights(engine::Vector2 direction);

  void Awake() override;
  void Update() override;

  int streak() const { return streak_; }
  float edgeGlow(Edge e) const { return edgeGlow_[e]; }

 private:
  struct Popup {
    engine::Vector3 where{0.0f};
    float age = -1.0f;  // below zero: free
  };
  void Place(engine::ui::Graphic& graphic, const engine::Vector3& where, engine::Vector2 offset);
  void ShowAll();
  bool Active() const;  // anything showing or fading

  engine::Vector3 hitWhere_{0.0f};
  float hitAge_ = -1.0f;
  std::array<Popup, kPopups> popupState_{};
  std::array<float, kEdges> edgeGlow_{};
  float flashAge_ = -1.0f;
  float lastKillTime_ = -1e9f;
  int streak_ = 0;
};

}  // namespace tidewing
