/*
 * Drives the hit feedback from a few timers: an age below zero means idle, zero means just
 * started, and an edge glow counts down toward 0. PlayerHit, PlayerKill and PlayerDamaged set this
 * state, Update advances it by the frame time, and ShowAll derives visibility, place, alpha and
 * scale from it. The kill shake is the exception: it runs as a tween and shares isCameraShaking
 * with GameManager.
 */
#include "game/core/combat_feedback.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/kit/tween.h"
#include "engine/render/camera.h"
#include "engine/ui/graphics.h"
#include "engine/ui/text.h"
#include "game/core/game_manager.h"

namespace tidewing {

using engine::Vector2;
using engine::Vector3;

void CombatFeedback::Awake() { ShowAll(); }

void CombatFeedback::PlayerHit(const Vector3& where) {
  // The marker shows from the next Update on; a new hit during its life moves it and starts its
  // time again.
  hitWhere_ = where;
  hitAge_ = 0.0f;
}

void CombatFeedback::PlayerKill(const Vector3& where, int credits) {
  // The oldest popup makes way when all are showing.
  Popup* slot = &popupState_[0];
  for (Popup& p : popupState_) {
    if (p.age < 0.0f) {
      slot = &p;
      break;
    }
    // With no free slot the largest age wins: ages 0.2, 0.7 and 0.5 give up the popup at 0.7.
    if (p.age > slot->age) slot = &p;
  }
  slot->where = where;
  slot->age = 0.0f;
  // popupState_ and popups run in parallel, so the slot's position in one array finds its text in
  // the other.
  const auto index = static_cast<size_t>(slot - popupState_.data());
  if (engine::ui::Text* text = popups[index].get()) {
    text->text.clear();
    fmt::format_to(std::back_inserter(text->text), "+{}", credits);
  }

  const float now = engine::Time::time();
  // The window runs from the previous kill, not the first: kills at 0, 2.5 and 5 s make a streak
  // of 3. The far negative start value of lastKillTime_ makes the first kill count as 1.
  streak_ = now - lastKillTime_ <= kStreakWindow ? streak_ + 1 : 1;
  lastKillTime_ = now;
  // Equality makes the flash a one-time event per streak; a fourth quick kill does not repeat it.
  if (streak_ == kStreakFlashAt) flashAge_ = 0.0f;

  // A short kick of the camera, unless a longer shake (the player's own hit) is running.
  GameManager* gm = GameManager::instance.get();
  engine::Camera* cam = engine::Camera::main();
  if (gm && cam && !gm->isCameraShaking) {
    gm->isCameraShaking = true;
    engine::Tweens::ShakePosition(cam->transform(), 0.22f, 0.3f, 25.0f, 90.0f).OnComplete([gm] {
      // The manager may be gone when the tween ends, so the captured pointer is only compared with
      // the live instance, never followed.
      if (GameManager* live = GameManager::instance.get(); live == gm) live->EndCameraShaking();
    });
  }
  ShowAll();
}

std::array<float, CombatFeedback::kEdges> CombatFeedback::EdgeWeights(Vector2 direction) {
  std::array<float, kEdges> w{};
  const float length = std::hypot(direction.x, direction.y);
  // The negated comparison also catches NaN, and the second test catches infinity; both would
  // spoil the division below.
  if (!(length > 1e-4f) || !std::isfinite(length)) {
    w.fill(1.0f);
    return w;
  }
  // A direction of (3, 4) becomes (0.6, 0.8), which gives right 0.7, top 0.85, and left and bottom
  // 0.25 each.
  const Vector2 d = direction / length;
  // A faint glow all round says "hit"; the side the shot came from says "from there".
  w[kLeft] = 0.25f + 0.75f * std::max(0.0f, -d.x);
  w[kRight] = 0.25f + 0.75f * std::max(0.0f, d.x);
  w[kBottom] = 0.25f + 0.75f * std::max(0.0f, -d.y);
  w[kTop] = 0.25f + 0.75f * std::max(0.0f, d.y);
  return w;
}

void CombatFeedback::PlayerDamaged(const Vector3& player, const Vector3* shooter) {
  Vector2 direction(0.0f);
  engine::Camera* cam = engine::Camera::main();
  if (shooter && cam) {
    // The shooter's place on the screen relative to the player's; one behind the camera mirrors.
    Vector3 p = cam->WorldToViewportPoint(player);
    Vector3 s = cam->WorldToViewportPoint(*shooter);
    direction = Vector2(s.x - p.x, s.y - p.y) * (s.z < 0.0f ? -1.0f : 1.0f);
  }
  const auto weights = EdgeWeights(direction);
  // Taking the larger value keeps a second hit from dimming an edge that still glows from the
  // first.
  for (int e = 0; e < kEdges; ++e) edgeGlow_[e] = std::max(edgeGlow_[e], weights[e]);
  ShowAll();
}

void CombatFeedback::Place(engine::ui::Graphic& graphic, const Vector3& where, Vector2 offset) {
  engine::Camera* cam = engine::Camera::main();
  auto& rect = graphic.rectTransform();
  // Without a camera the graphic goes to the middle of the screen, with a depth of 1 so that it
  // passes the test below.
  Vector3 v = cam ? cam->WorldToViewportPoint(where) : Vector3(0.5f, 0.5f, 1.0f);
  const bool inFront = v.z > 0.0f && std::isfinite(v.x) && std::isfinite(v.y);
  graphic.SetEnabled(inFront);
  if (!inFront) return;
  // A target off to the side keeps its graphic at the border: x = 1.4 is shown at 0.9.
  const Vector2 at(std::clamp(v.x, 0.1f, 0.9f), std::clamp(v.y, 0.1f, 0.88f));
  rect.anchorMin = rect.anchorMax = at;
  rect.anchoredPosition = offset;
}

bool CombatFeedback::Active() const {
  if (hitAge_ >= 0.0f || flashAge_ >= 0.0f) return true;
  for (const Popup& p : popupState_) {
    if (p.age >= 0.0f) return true;
  }
  for (float g : edgeGlow_) {
    if (g > 0.0f) return true;
  }
  return false;
}

void CombatFeedback::Update() {
  const float dt = engine::Time::deltaTime();
  if (dt <= 0.0f) return;  // paused: everything holds where it is
  if (!Active()) return;   // all hidden since the last piece ended
  if (hitAge_ >= 0.0f) {
    hitAge_ += dt;
    if (hitAge_ > kHitMarkerTime) hitAge_ = -1.0f;
  }
  for (Popup& p : popupState_) {
    if (p.age >= 0.0f) {
      p.age += dt;
      if (p.age > kPopupTime) p.age = -1.0f;
    }
  }
  // The fade is linear, so a full glow lasts 0.7 s and a faint one of 0.25 lasts 0.175 s.
  for (float& g : edgeGlow_) g = std::max(0.0f, g - dt / kDamageTime);
  if (flashAge_ >= 0.0f) {
    flashAge_ += dt;
    if (flashAge_ > kFlashTime) flashAge_ = -1.0f;
  }
  // Also runs in the frame that ends the last piece, and so hides it; from then on the Active test
  // returns early.
  ShowAll();
}

void CombatFeedback::ShowAll() {
  if (engine::ui::Image* marker = hitMarker.get()) {
    if (hitAge_ >= 0.0f) {
      // Place also enables or disables the graphic, so a marker behind the camera stays hidden.
      Place(*marker, hitWhere_, Vector2(0.0f));
      const float t = hitAge_ / kHitMarkerTime;
      marker->SetAlpha(1.0f - t * t);
      const float s = 1.25f - 0.25f * t;  // snaps in slightly larger
      marker->transform().SetLocalScale(Vector3(s, s, 1.0f));
    } else {
      marker->SetEnabled(false);
    }
  }
  for (size_t i = 0; i < popups.size(); ++i) {
    engine::ui::Text* text = popups[i].get();
    if (!text) continue;
    const Popup& p = popupState_[i];
    if (p.age < 0.0f) {
      text->SetEnabled(false);
      continue;
    }
    const float t = p.age / kPopupTime;
    // The rise slows toward the end: at t = 0.5 the popup has covered 0.75 of the way and sits 40
    // + 52.5 = 92.5 units up.
    Place(*text, p.where, Vector2(0.0f, 40.0f + kPopupRise * (1.0f - (1.0f - t) * (1.0f - t))));
    // Fully opaque up to t = 0.6, then fading: t = 0.8 gives 0.5.
    text->SetAlpha(t < 0.6f ? 1.0f : 1.0f - (t - 0.6f) / 0.4f);
    // Grows from 0.7 to 1.2 by t = 0.12, then settles to 1.0 by t = 0.32. The two formulas meet at
    // 1.2, so there is no jump.
    const float pop = t < 0.12f ? 0.7f + 0.5f * (t / 0.12f) : 1.2f - 0.2f * std::min(1.0f, (t - 0.12f) / 0.2f);
    text->transform().SetLocalScale(Vector3(pop, pop, 1.0f));
  }
  for (int e = 0; e < kEdges; ++e) {
    if (engine::ui::Image* edge = damageEdges[e].get()) {
      edge->SetEnabled(edgeGlow_[e] > 0.0f);
      edge->SetAlpha(0.8f * edgeGlow_[e]);
    }
  }
  if (engine::ui::Image* flash = streakFlash.get()) {
    flash->SetEnabled(flashAge_ >= 0.0f);
    if (flashAge_ >= 0.0f) flash->SetAlpha(0.35f * (1.0f - flashAge_ / kFlashTime));
  }
}

}  // namespace tidewing
