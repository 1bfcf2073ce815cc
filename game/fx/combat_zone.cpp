/*
 * Decides each frame whether the player's plane is about to leave the play area, and updates the
 * panel, countdown and arrow to match. The time to the edge comes from SecondsToEdge, using the
 * rigidbody's velocity or, without a body, the plane's forward direction and speed.
 */
#include "game/fx/combat_zone.h"

#include <cmath>
#include <limits>

#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "game/combat/plane_controller.h"
#include "game/core/game_manager.h"
#include "game/core/level_data.h"

namespace tidewing {

using engine::Vector2;
using engine::Vector3;

float CombatZoneWarning::SecondsToEdge(const Vector3& position, const Vector3& velocity, Vector2 half) {
  if (std::fabs(position.x) >= half.x || std::fabs(position.z) >= half.y) return 0.0f;
  float best = std::numeric_limits<float>::infinity();
  // Only the side being approached counts, and the sooner axis wins: with h = 100, p = 60 and v =
  // 20 the time is 40 / 20 = 2 s, with v = -20 it is 8 s. The 1e-4 limits keep a near-zero speed
  // out of the division.
  auto axis = [&](float p, float v, float h) {
    if (v > 1e-4f) best = std::min(best, (h - p) / v);
    if (v < -1e-4f) best = std::min(best, (-h - p) / v);
  };
  axis(position.x, velocity.x, half.x);
  axis(position.z, velocity.z, half.y);
  return best;
}

void CombatZoneWarning::LateUpdate() {
  GameManager* gm = GameManager::instance.get();
  PlaneController* plane = PlaneController::instance();
  LevelData* level = gm ? gm->currentLevelData.get() : nullptr;
  bool show = false;
  if (gm && plane && level && gm->CurrentGameState() == GameState::Playing && level->playAreaHalfSize.x > 0.0f) {
    const Vector3 position = plane->transform().position();
    engine::Rigidbody* body = plane->GetComponent<engine::Rigidbody>();
    const Vector3 velocity = body ? body->velocity() : plane->transform().forward() * plane->speed;
    secondsLeft_ = SecondsToEdge(position, velocity, level->playAreaHalfSize);
    show = secondsLeft_ <= warningSeconds;
    if (show && countdown) {
      // Rounds up, so 2.31 s shows as "2.4 s" and "0.0 s" appears only at or beyond the edge. The
      // text is rebuilt only when the tenths change.
      int tenths = static_cast<int>(std::ceil(secondsLeft_ * 10.0f));
      if (tenths != shownTenths_) {
        shownTenths_ = tenths;
        countdown->text = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
      }
    }
    engine::Camera* camera = engine::Camera::main();
    if (show && arrow && camera) {
      // The way back, as the player sees it: from the plane towards the middle of the play area.
      Vector3 home = Vector3(0.0f, position.y, 0.0f) - position;
      float length = std::sqrt(home.x * home.x + home.z * home.z);
      if (length > 1e-3f) {
        Vector3 a = camera->WorldToScreenPoint(position);
        Vector3 b = camera->WorldToScreenPoint(position + home * (10.0f / length));
        // A point behind the camera has no usable screen position; the arrow then keeps its last
        // angle.
        if (a.z > 0.0f && b.z > 0.0f) arrow->angle = std::atan2(b.y - a.y, b.x - a.x);
      }
    }
  }
  warning_ = show;
  if (panel && panel->activeSelf() != show) panel->SetActive(show);
}

}  // namespace tidewing
