// Small builders for the game's screens: canvases, panels, labels, buttons and bars in the game's look.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/render/texture.h"
#include "engine/ui/graphics.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace tidewing::ui_factory {

using engine::Color;
using engine::Vector2;

// The game's palette.
inline const Color kPanel{0.06f, 0.12f, 0.2f, 0.88f};
inline const Color kAccent{1.0f, 0.74f, 0.18f, 1.0f};
inline const Color kText{1.0f, 1.0f, 1.0f, 1.0f};
inline const Color kButton{0.15f, 0.45f, 0.78f, 1.0f};
inline const Color kDanger{0.86f, 0.24f, 0.2f, 1.0f};
inline const Color kHealth{0.3f, 0.85f, 0.35f, 1.0f};
inline const Color kAmmo{1.0f, 0.8f, 0.25f, 1.0f};
inline const Color kEnergy{0.35f, 0.75f, 1.0f, 1.0f};

// A UI texture by resource path ("UI/Panel"); null when missing (the widget then draws plain colour).
std::shared_ptr<engine::Texture> Sprite(const std::string& path);

engine::GameObject& MakeCanvas(const std::string& name, int sortingOrder = 0);
// An object with a RectTransform placed at `anchor` (also its pivot), moved by `position`, of `size`.
engine::GameObject& MakeBox(engine::Transform& parent, const std::string& name, Vector2 anchor, Vector2 position,
                            Vector2 size);
engine::GameObject& MakeFullScreen(engine::Transform& parent, const std::string& name);
engine::ui::Image& MakePanel(engine::Transform& parent, const std::string& name, Vector2 anchor, Vector2 position,
                             Vector2 size, Color color = kPanel);
engine::ui::Text& MakeLabel(engine::Transform& parent, const std::string& name, const std::string& text,
                            Vector2 anchor, Vector2 position, Vector2 size, float fontSize,
                            engine::ui::TextAnchor alignment = engine::ui::TextAnchor::MiddleCenter,
                            bool bold = false, Color color = kText);
engine::ui::Button& MakeButton(engine::Transform& parent, const std::string& name, const std::string& label,
                               Vector2 anchor, Vector2 position, Vector2 size, std::function<void()> onClick,
                               Color color = kButton, const std::string& icon = "");
// A round icon button (pause, sound, ...).
engine::ui::Button& MakeIconButton(engine::Transform& parent, const std::string& name, const std::string& icon,
                                   Vector2 anchor, Vector2 position, float size, std::function<void()> onClick);
// A horizontal bar: a dark track with a fill image; returns the fill (set its fillAmount).
engine::ui::Image& MakeBar(engine::Transform& parent, const std::string& name, Vector2 anchor, Vector2 position,
                           Vector2 size, Color fill, const std::string& icon = "");
engine::ui::Image& MakeIcon(engine::Transform& parent, const std::string& name, const std::string& icon,
                            Vector2 anchor, Vector2 position, Vector2 size, Color color = kText);

}  // namespace tidewing::ui_factory
