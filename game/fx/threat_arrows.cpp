/*
 * Hands out a fixed pool of arrows afresh each frame. LateUpdate resets `shown_`, then passes
 * uncrashed enemy fighters and after them the player's missiles to Show, which takes the next
 * arrow when EdgePlacement finds the target out of view. `shown_` is thus both the next free slot
 * and the point from which HideFrom blanks the leftovers. Awake has to fill the pool first; hiding
 * only sets alpha to zero.
 */
#include "game/fx/threat_arrows.h"

#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas.h"
#include "game/combat/plane_ai_controller.h"
#include "game/combat/plane_controller.h"
#include "game/core/game_manager.h"
#include "game/core/static_config.h"
#include "game/weapons/homing_missile.h"

namespace tidewing {

using engine::Vector2;
using engine::Vector3;

bool ThreatArrows::EdgePlacement(const Vector3& viewport, Vector2 screen, float inset, Vector2& edge,
                                 float& angle) {
  if (!std::isfinite(viewport.x) || !std::isfinite(viewport.y) || screen.x <= 0.0f || screen.y <= 0.0f)
    return false;
  bool inFront = viewport.z > 0.0f;
  if (inFront && viewport.x >= 0.0f && viewport.x <= 1.0f && viewport.y >= 0.0f && viewport.y <= 1.0f)
    return false;
  Vector2 centre = screen * 0.5f;
  Vector2 dir(viewport.x * screen.x - centre.x, viewport.y * screen.y - centre.y);
  if (!inFront) dir = -dir;  // behind the camera the projection is mirrored
  // A target straight behind projects onto the centre and gives no direction, so the arrow points
  // down.
  if (std::fabs(dir.x) < 1e-6f && std::fabs(dir.y) < 1e-6f) dir = Vector2(0.0f, -1.0f);
  float hx = std::max(centre.x - inset, 1.0f), hy = std::max(centre.y - inset, 1.0f);
  float tx = std::fabs(dir.x) > 1e-6f ? hx / std::fabs(dir.x) : 1e30f;
  float ty = std::fabs(dir.y) > 1e-6f ? hy / std::fabs(dir.y) : 1e30f;
  // The smaller factor stops at the first side reached. On 800x600 with inset 40, viewport (1.5,
  // 0.5) gives dir (800, 0), factor 360/800 = 0.45 and edge (760, 300).
  edge = centre + dir * std::min(tx, ty);
  angle = std::atan2(dir.y, dir.x);
  return true;
}

void ThreatArrows::Awake() {
  found_.reserve(64);
  arrows_.clear();
  for (int i = 0; i < maxArrows; ++i) {
    engine::GameObject& go = engine::GameObject::Create("ThreatArrow");
    go.layer = gameObject().layer;
    go.transform().SetParent(&transform(), false);
    auto& arrow = go.AddComponent<HudArrow>();
    arrow.raycastTarget = false;
    arrow.color.a = 0.0f;
    arrow.rectTransform().Place(Vector2(0.5f), Vector2(0.0f), Vector2(farSize));
    arrows_.emplace_back(&arrow);
  }
}

void ThreatArrows::HideFrom(int first) {
  for (size_t i = static_cast<size_t>(std::max(first, 0)); i < arrows_.size(); ++i) {
    if (HudArrow* a = arrows_[i].get()) a->color.a = 0.0f;
  }
}

void ThreatArrows::Show(engine::Camera& camera, const Vector3& target, const Vector3& player, bool firing,
                        float pixelsPerUnit) {
  // Once the pool is used up, further targets get no arrow.
  if (shown_ >= static_cast<int>(arrows_.size())) return;
  Vector2 screen(static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height()));
  Vector2 edge;
  float angle = 0.0f;
  if (!EdgePlacement(camera.WorldToViewportPoint(target), screen, edgeInset * pixelsPerUnit, edge, angle)) return;
  HudArrow* arrow = arrows_[static_cast<size_t>(shown_++)].get();
  if (!arrow) return;
  // With the default distances, a target 67.5 away gives t = 0.5, so size 45 and alpha 0.725. The
  // two distances must differ, or this divides by zero.
  float t = engine::math::Clamp01((glm::length(target - player) - nearDistance) / (farDistance - nearDistance));
  float size = nearSize + (farSize - nearSize) * t;
  // EdgePlacement works in pixels from the screen's corner, while Place gets canvas units from the
  // centre.
  arrow->rectTransform().Place(Vector2(0.5f), (edge - screen * 0.5f) / pixelsPerUnit, Vector2(size));
  arrow->angle = angle;
  arrow->color = firing ? firingColor : watchColor;
  arrow->color.a = 1.0f - 0.55f * t;
}

void ThreatArrows::LateUpdate() {
  shown_ = 0;
  GameManager* gm = GameManager::instance.get();
  PlaneController* plane = PlaneController::instance();
  engine::Camera* camera = engine::Camera::main();
  engine::ui::Canvas* canvas = GetComponentInParent<engine::ui::Canvas>();
  if (!gm || gm->CurrentGameState() != GameState::Playing || !plane || !camera || !canvas) {
    HideFrom(0);
    return;
  }
  // The floor keeps the division in Show away from zero.
  float pixelsPerUnit = std::max(canvas->scaleFactor(), 1e-3f);
  const Vector3 player = plane->transform().position();
  engine::Engine::Current().FindGameObjectsWithTag(StaticConfig::ENEMY_TAG, found_);
  for (engine::GameObject* o : found_) {
    PlaneAIController* ai = o->GetComponent<PlaneAIController>();
    if (!ai || ai->isCrash) continue;
    Show(*camera, o->transform().position(), player, ai->CanSeePlayer(), pixelsPerUnit);
  }
  for (HomingMissile* m : HomingMissile::Active()) {
    if (m->targetTag == StaticConfig::PLAYER_TAG) Show(*camera, m->transform().position(), player, true, pixelsPerUnit);
  }
  // Arrows lit last frame but not taken in this one would otherwise stay visible.
  HideFrom(shown_);
}

}  // namespace tidewing
