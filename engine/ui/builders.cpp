/*
 * Assembles UI objects out of a few layers: CreateUIObject makes a child with a RectTransform,
 * CreateImage adds an Image to it, and the larger controls start from such an Image and add their
 * behaviour and children. Each builder sets default sizes and returns a reference, mostly to the
 * main component, so that the caller can adjust it afterwards. LoadSprite supplies textures and
 * may return null.
 */
#include <map>
#include <set>

#include "engine/core/log.h"
#include "engine/io/resources.h"
#include "engine/render/window.h"
#include "engine/ui/ui.h"

namespace engine::ui {

// The root of a UI tree: unlike the other builders it takes no parent, and its transform is what
// they are given as one.
GameObject& CreateCanvas(std::string name, Vector2 referenceResolution) {
  GameObject& o = GameObject::Create(std::move(name));
  o.AddComponent<RectTransform>();
  o.AddComponent<Canvas>().referenceResolution = referenceResolution;
  return o;
}

GameObject& CreateUIObject(std::string name, Transform& parent) {
  GameObject& o = GameObject::Create(std::move(name));
  o.transform().SetParent(&parent, false);
  o.AddComponent<RectTransform>();
  return o;
}

Image& CreateImage(Transform& parent, std::string name, std::shared_ptr<Texture> texture,
                   const Color& color) {
  GameObject& o = CreateUIObject(std::move(name), parent);
  auto& img = o.AddComponent<Image>();
  img.texture = std::move(texture);
  img.color = color;
  return img;
}

Text& CreateText(Transform& parent, std::string name, std::string text, float fontSize, TextAnchor alignment,
                 const Color& color) {
  GameObject& o = CreateUIObject(std::move(name), parent);
  // The RectTransform is there because CreateUIObject has just added it. The height follows the
  // font: size 24 gives 36, size 32 gives 48.
  o.GetComponent<RectTransform>()->sizeDelta = Vector2(300.0f, fontSize * 1.5f);
  auto& t = o.AddComponent<Text>();
  t.text.assign(text);  // into the room the text made for itself, which a label changed in play reuses
  t.fontSize = fontSize;
  t.alignment = alignment;
  t.color = color;
  return t;
}

Button& CreateButton(Transform& parent, std::string name, std::string label, std::shared_ptr<Texture> texture,
                     const Color& color) {
  Image& img = CreateImage(parent, std::move(name), std::move(texture), color);
  img.rectTransform().sizeDelta = Vector2(240.0f, 80.0f);
  auto& b = img.gameObject().AddComponent<Button>();
  // The Button sits on the same object as its Image and keeps a plain pointer to it.
  b.targetGraphic = &img;
  if (!label.empty()) {
    Text& t = CreateText(img.transform(), "Text", std::move(label), 32.0f, TextAnchor::MiddleCenter);
    // Replaces the default text size set by CreateText, so the label follows the button's size.
    t.rectTransform().Stretch(4.0f);
  }
  return b;
}

Toggle& CreateToggle(Transform& parent, std::string name, std::shared_ptr<Texture> box,
                     std::shared_ptr<Texture> check) {
  Image& img = CreateImage(parent, std::move(name), std::move(box));
  img.rectTransform().sizeDelta = Vector2(64.0f, 64.0f);
  auto& t = img.gameObject().AddComponent<Toggle>();
  t.targetGraphic = &img;
  Image& mark = CreateImage(img.transform(), "Checkmark", std::move(check), Color(0.2f, 0.8f, 0.3f, 1.0f));
  mark.rectTransform().Stretch(10.0f);
  // The mark covers part of the box, so it is kept out of raycasts and leaves presses to the box,
  // which is the toggle's target.
  mark.raycastTarget = false;
  t.checkmark = &mark;
  return t;
}

Image& CreateBar(Transform& parent, std::string name, const Color& background, const Color& fill,
                 std::shared_ptr<Texture> texture) {
  // The texture is copied here, not moved, because the fill below uses it too.
  Image& bg = CreateImage(parent, std::move(name), texture, background);
  bg.rectTransform().sizeDelta = Vector2(400.0f, 32.0f);
  Image& f = CreateImage(bg.transform(), "Fill", texture, fill);
  f.rectTransform().Stretch(3.0f);
  f.type = Image::Type::Filled;
  f.raycastTarget = false;
  // The background is not returned; it is the parent of the returned fill, so moving or resizing
  // the whole bar goes through that parent.
  return f;
}

TouchStick& CreateTouchStick(Transform& parent, std::string name, std::shared_ptr<Texture> base,
                             std::shared_ptr<Texture> knob) {
  Image& img = CreateImage(parent, std::move(name), std::move(base), Color(1.0f, 1.0f, 1.0f, 0.8f));
  img.rectTransform().sizeDelta = Vector2(220.0f, 220.0f);
  auto& stick = img.gameObject().AddComponent<TouchStick>();
  Image& k = CreateImage(img.transform(), "Knob", std::move(knob));
  k.rectTransform().sizeDelta = Vector2(100.0f, 100.0f);
  k.raycastTarget = false;
  // Points into the child object, so the knob must exist for as long as the stick uses it.
  stick.knob = &k.rectTransform();
  return stick;
}

TouchButton& CreateTouchButton(Transform& parent, std::string name, std::string buttonName,
                               std::shared_ptr<Texture> texture) {
  Image& img = CreateImage(parent, std::move(name), std::move(texture));
  img.rectTransform().sizeDelta = Vector2(180.0f, 180.0f);
  auto& b = img.gameObject().AddComponent<TouchButton>();
  // `name` names the object in the scene, while `buttonName` is the value the control itself
  // carries.
  b.buttonName = std::move(buttonName);
  return b;
}

std::shared_ptr<Texture> LoadSprite(std::string_view path) {
  // Must come before the Load, which needs a loader for textures; doing it here spares callers
  // from any setup order.
  render::RegisterResourceLoaders();
  auto t = Resources::Load<Texture>(path);
  if (!t) {
    static std::set<std::string, std::less<>> warned;
    // insert reports true only for a path not seen before, so a sprite requested every frame warns
    // once per process.
    if (warned.insert(std::string(path)).second) Log::Warning("UI: sprite \"{}\" not found", path);
  }
  return t;
}

}  // namespace engine::ui
