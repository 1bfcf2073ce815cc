// engine/ui: builders for scene code (canvases, images, texts, buttons, toggles, bars, touch controls) and the
// UI sprites loaded with the assets.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/texture.h"
#include "engine/ui/graphics.h"
#include "engine/ui/text.h"
#include "engine/ui/touch_controls.h"
#include "engine/ui/widgets.h"

namespace engine::ui {

// Builders for scene code: objects with a RectTransform under `parent` (a canvas or another UI object).

GameObject& CreateCanvas(std::string name = "Canvas", Vector2 referenceResolution = {1280.0f, 720.0f});
GameObject& CreateUIObject(std::string name, Transform& parent);
Image& CreateImage(Transform& parent, std::string name, std::shared_ptr<Texture> texture = nullptr,
                   const Color& color = Color(1.0f));
Text& CreateText(Transform& parent, std::string name, std::string text, float fontSize = 24.0f,
                 TextAnchor alignment = TextAnchor::MiddleCenter, const Color& color = Color(1.0f));
// A button: an Image (the target graphic) with a Text child "Text" filling it (no label when `label` is
// empty).
Button& CreateButton(Transform& parent, std::string name, std::string label = {},
                     std::shared_ptr<Texture> texture = nullptr, const Color& color = Color(1.0f));
// A toggle: an Image box with a checkmark Image child "Checkmark".
Toggle& CreateToggle(Transform& parent, std::string name, std::shared_ptr<Texture> box = nullptr,
                     std::shared_ptr<Texture> check = nullptr);
// A horizontal bar: a background Image with a filled child Image "Fill" (returned; set its fillAmount).
Image& CreateBar(Transform& parent, std::string name, const Color& background, const Color& fill,
                 std::shared_ptr<Texture> texture = nullptr);
// A stick: a base Image with a knob Image child "Knob".
TouchStick& CreateTouchStick(Transform& parent, std::string name, std::shared_ptr<Texture> base = nullptr,
                             std::shared_ptr<Texture> knob = nullptr);
TouchButton& CreateTouchButton(Transform& parent, std::string name, std::string buttonName = "btn_Shooting",
                               std::shared_ptr<Texture> texture = nullptr);

// UI sprites generated with the assets ("UI/Panel", "UI/Button", ...): loaded through Resources, cached; null
// (and one warning) when missing.
std::shared_ptr<Texture> LoadSprite(std::string_view path);

}  // namespace engine::ui
