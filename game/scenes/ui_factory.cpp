/*
 * Builds screen widgets as objects on layer 5, starting from a canvas that the others are placed
 * under. Most makers take a placed rectangle from MakeBox, add an image or text to it, and return
 * the component the caller will go on to change. Buttons and bars are composites: they nest icons,
 * labels or a fill inside their own box, with sizes worked out from the size passed in. Textures
 * come through Sprite, and no state is kept here between calls.
 */
#include "game/scenes/ui_factory.h"

#include <algorithm>

#include "engine/io/resources.h"
#include "engine/render/window.h"

namespace tidewing::ui_factory {

using engine::GameObject;
using engine::Transform;
namespace ui = engine::ui;

std::shared_ptr<engine::Texture> Sprite(const std::string& path) {
  // Done on each call, so a screen can be built before any template has registered the loaders.
  engine::render::RegisterResourceLoaders();
  return engine::Resources::Load<engine::Texture>(path);
}

GameObject& MakeCanvas(const std::string& name, int sortingOrder) {
  GameObject& go = GameObject::Create(name);
  go.layer = 5;  // UI
  auto& canvas = go.AddComponent<ui::Canvas>();
  canvas.sortingOrder = sortingOrder;
  go.AddComponent<ui::RectTransform>();
  return go;
}

GameObject& MakeBox(Transform& parent, const std::string& name, Vector2 anchor, Vector2 position, Vector2 size) {
  GameObject& go = GameObject::Create(name);
  go.layer = 5;
  go.transform().SetParent(&parent, false);
  go.AddComponent<ui::RectTransform>().Place(anchor, position, size);
  return go;
}

// Fills its parent, whatever size that is, rather than the screen: MakeBar uses it inside the
// track.
GameObject& MakeFullScreen(Transform& parent, const std::string& name) {
  GameObject& go = GameObject::Create(name);
  go.layer = 5;
  go.transform().SetParent(&parent, false);
  go.AddComponent<ui::RectTransform>().Stretch();
  return go;
}

ui::Image& MakePanel(Transform& parent, const std::string& name, Vector2 anchor, Vector2 position, Vector2 size,
                     Color color) {
  GameObject& go = MakeBox(parent, name, anchor, position, size);
  auto& img = go.AddComponent<ui::Image>();
  img.texture = Sprite("UI/Panel");
  // Slicing stretches the middle of a sprite and keeps its corners, so it needs a texture; without
  // one the image falls back to a plain rectangle.
  img.type = img.texture ? ui::Image::Type::Sliced : ui::Image::Type::Simple;
  img.border = engine::Vector4(32.0f);  // the panel sprite's corner size
  img.borderScale = 0.6f;
  img.color = color;
  return img;
}

ui::Text& MakeLabel(Transform& parent, const std::string& name, const std::string& text, Vector2 anchor,
                    Vector2 position, Vector2 size, float fontSize, ui::TextAnchor alignment, bool bold,
                    Color color) {
  GameObject& go = MakeBox(parent, name, anchor, position, size);
  auto& t = go.AddComponent<ui::Text>();
  t.text = text;
  t.fontSize = fontSize;
  t.alignment = alignment;
  t.style = bold ? ui::Text::Style::Bold : ui::Text::Style::Normal;
  t.color = color;
  t.outline = true;  // readable over the bright ocean
  t.outlineColor = Color(0.0f, 0.05f, 0.12f, 0.75f);
  // The comparison is strict, so size 40 still gets the thin outline, as do button labels, which
  // are capped at 34.
  t.outlineWidth = fontSize > 40.0f ? 2.5f : 1.5f;
  t.wrap = false;
  return t;
}

ui::Button& MakeButton(Transform& parent, const std::string& name, const std::string& label, Vector2 anchor,
                       Vector2 position, Vector2 size, std::function<void()> onClick, Color color,
                       const std::string& icon) {
  GameObject& go = MakeBox(parent, name, anchor, position, size);
  auto& img = go.AddComponent<ui::Image>();
  img.texture = Sprite("UI/Button");
  img.type = img.texture ? ui::Image::Type::Sliced : ui::Image::Type::Simple;
  img.border = engine::Vector4(40.0f);  // the button sprite's corner size
  img.borderScale = 0.5f;
  img.color = color;
  auto& button = go.AddComponent<ui::Button>();
  button.targetGraphic = &img;
  // An empty function is not registered, because calling one throws.
  if (onClick) button.onClick.AddListener(std::move(onClick));
  // The label fills the part of the button right of the icon; long labels shrink to fit (bold capitals run
  // about 0.7 em wide).
  float textLeft = 12.0f;
  if (!icon.empty()) {
    // For a button 60 high the icon is 36 square and starts at 13.2, so the text starts at 13.2 +
    // 36 + 6 = 55.2.
    float s = size.y * 0.6f;
    MakeIcon(go.transform(), "Icon", icon, {0.0f, 0.5f}, {size.y * 0.22f, 0.0f}, {s, s});
    textLeft = size.y * 0.22f + s + 6.0f;
  }
  // The check also keeps the division by the label's length away from zero.
  if (!label.empty()) {
    float room = size.x - textLeft - 14.0f;
    // The largest font size that fits the room. With textLeft 55.2 a button 240 wide leaves 170.8,
    // so ten letters give 170.8 / 7 = 24.4, which beats both 34 and half of a height of 60. The
    // button must be wider than textLeft + 14 to keep this positive.
    float fit = room / (0.7f * static_cast<float>(label.size()));
    auto& text = MakeLabel(go.transform(), "Label", label, {0.0f, 0.5f}, {textLeft, 0.0f}, {room, size.y},
                           std::min({34.0f, size.y * 0.5f, fit}), ui::TextAnchor::MiddleCenter, true);
    // Presses on the text then reach the button's own image underneath.
    text.raycastTarget = false;
  }
  return button;
}

ui::Button& MakeIconButton(Transform& parent, const std::string& name, const std::string& icon, Vector2 anchor,
                           Vector2 position, float size, std::function<void()> onClick) {
  GameObject& go = MakeBox(parent, name, anchor, position, {size, size});
  auto& img = go.AddComponent<ui::Image>();
  img.texture = Sprite("UI/ButtonRound");
  img.color = Color(0.08f, 0.16f, 0.28f, 0.8f);
  auto& button = go.AddComponent<ui::Button>();
  button.targetGraphic = &img;
  if (onClick) button.onClick.AddListener(std::move(onClick));
  auto& i = MakeIcon(go.transform(), "Icon", icon, {0.5f, 0.5f}, {0.0f, 0.0f}, {size * 0.55f, size * 0.55f});
  i.raycastTarget = false;
  return button;
}

ui::Image& MakeBar(Transform& parent, const std::string& name, Vector2 anchor, Vector2 position, Vector2 size,
                   Color fill, const std::string& icon) {
  GameObject& root = MakeBox(parent, name, anchor, position, size);
  float left = 0.0f;
  if (!icon.empty()) {
    MakeIcon(root.transform(), "Icon", icon, {0.0f, 0.5f}, {0.0f, 0.0f}, {size.y * 1.3f, size.y * 1.3f}, fill);
    // The icon comes out of the bar's width: at size 200 by 20 it is 26 square, the track starts
    // at 30 and is 170 wide.
    left = size.y * 1.5f;
  }
  GameObject& track = MakeBox(root.transform(), "Track", {0.0f, 0.5f}, {left, 0.0f}, {size.x - left, size.y});
  auto& back = track.AddComponent<ui::Image>();
  back.texture = Sprite("UI/Bar");
  back.color = Color(0.0f, 0.0f, 0.0f, 0.55f);
  back.raycastTarget = false;
  GameObject& fillGo = MakeFullScreen(track.transform(), "Fill");
  // Replaces the full stretch with one inset by 3, so the dark track shows as a rim around the
  // fill.
  fillGo.GetComponent<ui::RectTransform>()->Stretch(3.0f);
  auto& img = fillGo.AddComponent<ui::Image>();
  img.texture = Sprite("UI/Bar");
  img.color = fill;
  img.type = ui::Image::Type::Filled;
  img.fillMethod = ui::Image::FillMethod::Horizontal;
  img.raycastTarget = false;
  return img;
}

ui::Image& MakeIcon(Transform& parent, const std::string& name, const std::string& icon, Vector2 anchor,
                    Vector2 position, Vector2 size, Color color) {
  GameObject& go = MakeBox(parent, name, anchor, position, size);
  auto& img = go.AddComponent<ui::Image>();
  img.texture = Sprite("UI/" + icon);
  img.color = color;
  // The size is a box to fit into, so an icon that is not square keeps its proportions.
  img.preserveAspect = true;
  img.raycastTarget = false;
  return img;
}

}  // namespace tidewing::ui_factory
