// The combat feedback on the HUD: the hit marker, the kill popups, the damage glow along the four screen edges
// and the streak flash, built once and driven by CombatFeedback.
#include "engine/ui/graphics.h"
#include "engine/ui/text.h"
#include "game/core/combat_feedback.h"
#include "game/scenes/level_builder.h"
#include "game/scenes/ui_factory.h"

namespace tidewing {

using engine::Color;
using engine::GameObject;
using engine::Vector2;
namespace ui = engine::ui;
using namespace ui_factory;

namespace {

ui::Image& Overlay(engine::Transform& parent, const char* name, const char* sprite, const Color& color) {
  GameObject& go = MakeFullScreen(parent, name);
  auto& img = go.AddComponent<ui::Image>();
  img.texture = Sprite(sprite);
  img.color = color;
  img.raycastTarget = false;
  go.GetComponent<ui::RectTransform>()->Stretch();
  return img;
}

}  // namespace

void BuildCombatFeedback(engine::Transform& parent) {
  GameObject& root = MakeFullScreen(parent, "CombatFeedback");
  auto& feedback = root.AddComponent<CombatFeedback>();

  const Color red(0.95f, 0.08f, 0.05f, 0.0f);
  struct EdgeBox {
    const char* name;
    const char* sprite;
    Vector2 anchorMin, anchorMax, pivot, size;
    engine::Rect uv;
  };
  // The left strip and the bottom strip, mirrored for the opposite edges; half a texel in from the texture's
  // border, where the sampler's wrap would blend in the opaque opposite side.
  constexpr float kIn = 0.5f / 64.0f;
  const EdgeBox edges[CombatFeedback::kEdges] = {
      {"DamageLeft", "UI/DamageEdge", {0, 0}, {0, 1}, {0, 0.5f}, {180, 0}, {kIn, 0, 1 - 2 * kIn, 1}},
      {"DamageRight", "UI/DamageEdge", {1, 0}, {1, 1}, {1, 0.5f}, {180, 0}, {1 - kIn, 0, -1 + 2 * kIn, 1}},
      {"DamageBottom", "UI/DamageEdgeH", {0, 0}, {1, 0}, {0.5f, 0}, {0, 150}, {0, kIn, 1, 1 - 2 * kIn}},
      {"DamageTop", "UI/DamageEdgeH", {0, 1}, {1, 1}, {0.5f, 1}, {0, 150}, {0, 1 - kIn, 1, -1 + 2 * kIn}},
  };
  for (int e = 0; e < CombatFeedback::kEdges; ++e) {
    ui::Image& img = Overlay(root.transform(), edges[e].name, edges[e].sprite, red);
    auto* rect = img.gameObject().GetComponent<ui::RectTransform>();
    rect->anchorMin = edges[e].anchorMin;
    rect->anchorMax = edges[e].anchorMax;
    rect->pivot = edges[e].pivot;
    rect->anchoredPosition = Vector2(0.0f);
    rect->sizeDelta = edges[e].size;
    img.uvRect = edges[e].uv;
    img.SetEnabled(false);
    feedback.damageEdges[e] = &img;
  }

  ui::Image& flash = Overlay(root.transform(), "StreakFlash", "UI/White", Color(1.0f, 0.97f, 0.85f, 0.0f));
  flash.SetEnabled(false);
  feedback.streakFlash = &flash;

  ui::Image& marker = MakeIcon(root.transform(), "HitMarker", "HitMarker", {0.5f, 0.5f}, {0.0f, 0.0f},
                               {44.0f, 44.0f}, Color(1.0f, 0.95f, 0.85f, 1.0f));
  marker.SetEnabled(false);
  feedback.hitMarker = &marker;

  for (int i = 0; i < CombatFeedback::kPopups; ++i) {
    ui::Text& text = MakeLabel(root.transform(), "KillPopup" + std::to_string(i), "+300", {0.5f, 0.5f},
                               {0.0f, 0.0f}, {240.0f, 64.0f}, 46.0f, ui::TextAnchor::MiddleCenter, true, kAccent);
    text.outline = true;
    text.outlineColor = Color(0.2f, 0.08f, 0.0f, 0.85f);
    text.outlineWidth = 2.5f;
    text.SetEnabled(false);
    feedback.popups[static_cast<size_t>(i)] = &text;
  }
}

}  // namespace tidewing
