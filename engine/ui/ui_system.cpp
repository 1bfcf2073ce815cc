/*
 * Each frame this code turns the canvas trees into a flat list of graphics in drawing order, sends
 * touches or the mouse to the components under them and hands the on-screen controls' values to
 * ControlsKit. The list, nodes_, is the shared state: every Collect rebuilds it, drawing reads it
 * front to back and hit testing reads it back to front, so what is drawn last is hit first.
 * Canvases, screen textures and controls register themselves and are held by Ref, so entries can
 * expire and are checked before use. BeginFrame handles input, while the overlay callbacks draw
 * and collect again for the size they are given.
 */
#include <algorithm>

#include "engine/core/log.h"
#include "engine/input/controls_kit.h"
#include "engine/input/devices.h"
#include "engine/input/input_system.h"
#include "engine/ui/gui_internal.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui.h"

namespace engine::ui {

namespace {

// Shares pointers_ with the finger ids of the touches, so it has to differ from all of them.
constexpr int kMousePointer = -1;
constexpr int kCanvasOverlayOrder = 1000;
constexpr int kGuiOverlayOrder = 2000;

template <class T>
void AddUnique(std::vector<Ref<T>>& list, T* item) {
  // Registering an item twice changes nothing, so a component is never drawn or fed twice.
  for (auto& r : list)
    if (r.get() == item) return;
  list.emplace_back(item);
}

template <class T>
void RemoveItem(std::vector<Ref<T>>& list, T* item) {
  // Also sweeps out the references that have expired, not just the item asked for.
  std::erase_if(list, [item](const Ref<T>& r) { return !r || r.get() == item; });
}

// The controls have PointerHandler as a second base beside Component, so reaching it takes a
// dynamic_cast. Null in gives null out, which lets callers pass an empty hit straight through.
PointerHandler* AsHandler(Component* c) {
  return c ? dynamic_cast<PointerHandler*>(c) : nullptr;
}

// Stable and allocation-free (std::stable_sort takes a buffer); the lists are short.
template <class T, class Less>
void InsertionSort(std::vector<T>& v, Less less) {
  for (size_t i = 1; i < v.size(); ++i) {
    T x = v[i];
    size_t j = i;
    // An element moves left only past strictly greater ones, so equals keep their order: with keys
    // 2a, 1, 2b the result is 1, 2a, 2b.
    for (; j > 0 && less(x, v[j - 1]); --j) v[j] = v[j - 1];
    v[j] = x;
  }
}

}  // namespace

UISystem::UISystem() : gui_(std::make_unique<GuiState>()) {
  // Input first, so that the pointers read here are this frame's.
  Engine::Current().GetSubsystem<InputSystem>();
  Font::RegisterResourceLoader();
  canvasOverlay_ = render::AddOverlay(kCanvasOverlayOrder, [this](render::OverlayContext& ctx) {
    BuildDrawList(ctx.drawList, ctx.width, ctx.height);
  });
  guiOverlay_ = render::AddOverlay(kGuiOverlayOrder, [this](render::OverlayContext& ctx) {
    RunGUIPass(ctx.drawList, ctx.width, ctx.height);
  });
}

// Both callbacks capture this, so they are removed before the members they use are destroyed.
UISystem::~UISystem() {
  render::RemoveOverlay(canvasOverlay_);
  render::RemoveOverlay(guiOverlay_);
}

int UISystem::screenWidth() const {
  return static_cast<int>(ScreenSize().x);
}
int UISystem::screenHeight() const {
  return static_cast<int>(ScreenSize().y);
}

void UISystem::AddCanvas(Canvas* c) {
  // The number is renewed on every call, so among canvases of equal sortingOrder the one enabled
  // last draws on top.
  c->enableOrder_ = ++enableCounter_;
  AddUnique(canvases_, c);
}
void UISystem::RemoveCanvas(Canvas* c) {
  RemoveItem(canvases_, c);
}
void UISystem::AddScreenTexture(ScreenTexture* t) {
  AddUnique(screenTextures_, t);
}
void UISystem::RemoveScreenTexture(ScreenTexture* t) {
  RemoveItem(screenTextures_, t);
}
void UISystem::AddControl(Component* c) {
  AddUnique(controls_, c);
}
void UISystem::RemoveControl(Component* c) {
  RemoveItem(controls_, c);
}

void UISystem::OnSceneLoaded(Scene&) {
  ++sceneLoads_;
  // Font atlases for every text of the screens now present (hidden popups too) are baked during the load, not
  // the first time a text shows in play.
  Vector2 screen = ScreenSize();
  Engine::Current().ForEachObject([&](GameObject& o) {
    Text* text = o.GetComponent<Text>();
    if (!text) return;
    Canvas* canvas = RootCanvasOf(o);
    // Without a root canvas there is no scale to bake for.
    if (!canvas) return;
    text->BakeAtlases(canvas->ScaleFactorFor(static_cast<int>(screen.x), static_cast<int>(screen.y)));
  });
}

// The order matters: hit testing needs the fresh list, and publishing comes last so that a press
// routed now reaches the controls kit in the same frame.
void UISystem::BeginFrame() {
  Vector2 screen = ScreenSize();
  Collect(static_cast<int>(screen.x), static_cast<int>(screen.y));
  RoutePointers();
  PublishControls();
}

// ---------------------------------------------------------------------------------------------------------------
// Layout pass: every visible graphic in drawing order, with its box on the screen.

const std::vector<Canvas*>& UISystem::SortedCanvases() {
  // Reuses one member vector, so the returned reference is only good until the next call.
  std::vector<Canvas*>& out = sorted_;
  out.clear();
  for (auto& r : canvases_) {
    Canvas* c = r.get();
    if (!c || !c->isActiveAndEnabled()) continue;
    if (RootCanvasOf(c->gameObject()) != c) continue;  // a nested canvas draws with its root
    out.push_back(c);
  }
  InsertionSort(out, [](const Canvas* a, const Canvas* b) {
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    return a->enableOrder_ < b->enableOrder_;
  });
  return out;
}

void UISystem::Collect(int screenWidth, int screenHeight) {
  nodes_.clear();
  for (Canvas* c : SortedCanvases()) {
    float f = c->ScaleFactorFor(screenWidth, screenHeight);
    collectingCanvasScale_ = f;
    // The root box is in canvas units: a 1920x1080 screen at scale 1.5 gives 1280x720, and the
    // scale passed down turns units back into pixels.
    Rect box(0.0f, 0.0f, static_cast<float>(screenWidth) / f, static_cast<float>(screenHeight) / f);
    CollectNode(c->gameObject(), box, Vector2(f), Vector2(0.0f), 1.0f, true, true);
  }
}

// Walks depth first, adding an object's graphics before those of its children, so children and
// later siblings land on top. Scale, offset, alpha and blocks are passed by value, so what an
// object changes reaches its own subtree and not its siblings.
void UISystem::CollectNode(GameObject& o, const Rect& parentBox, Vector2 scale, Vector2 offset, float alpha,
                           bool blocks, bool isRoot) {
  // Leaves out the whole subtree.
  if (!o.activeInHierarchy()) return;
  Mapping m{scale, offset};
  Rect box = parentBox;
  // The root keeps the full screen box whatever its own RectTransform says. An object without a
  // RectTransform hands its parent's box and mapping on unchanged.
  if (!isRoot) {
    if (const RectTransform* rt = o.GetComponent<RectTransform>()) {
      box = BoxInParent(*rt, parentBox);
      // The box stays in unscaled units; the object's scale goes into the mapping instead, about
      // the pivot, so that it applies to the children as well.
      m = m.ScaledAbout(PivotPoint(*rt, box), LocalScale2D(o));
    }
  }
  // Groups are read in a loop of their own before the graphics, so a group also affects graphics
  // that come earlier in the same object's component list.
  for (const auto& comp : o.components()) {
    if (auto* g = dynamic_cast<CanvasGroup*>(comp.get()); g && g->alive() && g->enabled()) {
      float a = math::Clamp01(g->alpha);
      // A group at 0.5 inside another at 0.5 gives 0.25; with ignoreParentGroups it gives 0.5.
      alpha = g->ignoreParentGroups ? a : alpha * a;
      blocks = g->ignoreParentGroups ? g->blocksRaycasts : blocks && g->blocksRaycasts;
    }
  }
  for (const auto& comp : o.components()) {
    auto* g = dynamic_cast<Graphic*>(comp.get());
    if (!g || !g->alive() || !g->enabled()) continue;
    // A graphic with zero alpha is still listed, so it can still block pointers.
    nodes_.push_back({g, m.Apply(box), m.scale, collectingCanvasScale_, alpha, blocks && g->raycastTarget});
  }
  for (Transform* child : o.transform().children())
    CollectNode(child->gameObject(), box, m.scale, m.offset, alpha, blocks, false);
}

// Rebuilds nodes_ for the current screen, so objects changed since the start of the frame are seen
// as they are now. The result is null where a GUI window takes the point.
Graphic* UISystem::Raycast(Vector2 screenPoint) {
  Vector2 screen = ScreenSize();
  Collect(static_cast<int>(screen.x), static_cast<int>(screen.y));
  Graphic* hit = nullptr;
  HandlerAt(screenPoint, &hit);
  return hit;
}

// The handler of the topmost blocking graphic at `p`: the first enabled PointerHandler component on its
// object or a parent (up to its canvas). The topmost graphic stops the search even when it has no handler.
Component* UISystem::HandlerAt(Vector2 p, Graphic** hit) {
  if (hit) *hit = nullptr;
  // GUI windows take the point before any canvas does.
  if (gui_ && GuiCapturesPoint(*gui_, p)) return nullptr;
  // Counts down with an unsigned index: the test reads i before the decrement, so index 0 is
  // visited and an empty list is skipped.
  for (size_t i = nodes_.size(); i-- > 0;) {
    const Node& n = nodes_[i];
    // The list is not rebuilt between pointer events, so a graphic may have stopped being alive
    // since it was collected.
    if (!n.blocks || !n.screenRect.Contains(p) || !n.graphic->alive()) continue;
    if (hit) *hit = n.graphic;
    for (Transform* t = &n.graphic->transform(); t; t = t->parent()) {
      GameObject& g = t->gameObject();
      for (const auto& c : g.components()) {
        // A disabled handler is passed over and the search goes on to the parents.
        if (c->alive() && c->enabled() && AsHandler(c.get())) return c.get();
      }
      // Only the root canvas ends the climb, after its own components were tried; a nested canvas
      // lets it continue.
      if (g.GetComponent<Canvas>() && RootCanvasOf(g) == g.GetComponent<Canvas>()) break;
    }
    return nullptr;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Pointers

void UISystem::PointerPress(Pointer& p, Vector2 at, int clickCount) {
  // A pointer that is still down is first released as cancelled, so the old handler gets its up
  // without a click before the new one gets its down.
  if (p.down) PointerRelease(p, p.lastPosition, true);
  Component* h = HandlerAt(at);
  p.down = true;
  p.pressPosition = p.lastPosition = at;
  // This can be null. The pointer then counts as down on nothing, and sliding it onto a control
  // later does not press that control.
  p.pressed = h;
  if (PointerHandler* ph = AsHandler(h)) {
    PointerEvent e{p.id, at, at, Vector2(0.0f), clickCount, true};
    ph->OnPointerDown(e);
  }
}

// Drags go to the component that was pressed, even after the pointer has left it; the last field
// of the event tells whether it is still over it. A resting finger or held mouse button sends one
// each frame with zero delta.
void UISystem::PointerMove(Pointer& p, Vector2 at) {
  if (!p.down) return;
  Vector2 delta = at - p.lastPosition;
  p.lastPosition = at;
  Component* h = p.pressed.get();
  if (!h) return;
  if (!h->isActiveAndEnabled()) {
    // Hidden while pressed: the pointer lets go of it (its OnDisable has reset it).
    p.pressed.reset();
    return;
  }
  PointerEvent e{p.id, at, p.pressPosition, delta, 1, HandlerAt(at) == h};
  if (PointerHandler* ph = AsHandler(h)) ph->OnDrag(e);
}

void UISystem::PointerRelease(Pointer& p, Vector2 at, bool cancelled) {
  if (!p.down) return;
  p.down = false;
  Ref<Component> pressed = p.pressed;
  // Cleared before the callbacks run, so the pointer no longer holds anything if they change the
  // UI. The local Ref stays to show whether the component survives OnPointerUp.
  p.pressed.reset();
  Component* h = pressed.get();
  if (!h) return;
  bool over = HandlerAt(at) == h;
  PointerEvent e{p.id, at, p.pressPosition, at - p.lastPosition, 1, over};
  p.lastPosition = at;
  PointerHandler* ph = AsHandler(h);
  ph->OnPointerUp(e);
  // A click needs a release over the same handler that was pressed, and that handler must still
  // exist and be enabled after its OnPointerUp. Pressing one button and lifting over another
  // clicks neither.
  if (!cancelled && over && pressed && pressed->isActiveAndEnabled()) ph->OnPointerClick(e);
}

void UISystem::UpdateHover(Pointer& p, Vector2 at) {
  Component* now = HandlerAt(at);
  Component* before = p.hovered.get();
  // Compares handlers, not graphics, so moving between two graphics of one button sends no events.
  if (now == before) return;
  PointerEvent e{p.id, at, p.pressPosition, Vector2(0.0f), 1, false};
  if (PointerHandler* ph = AsHandler(before)) ph->OnPointerExit(e);
  p.hovered = now;
  if (PointerHandler* ph = AsHandler(now)) ph->OnPointerEnter(e);
}

void UISystem::RoutePointers() {
  const InputState& in = Input::state();
  // While the screen fade covers anything, new presses are ignored (held ones carry on).
  bool blocked = fade_ && fade_->alpha() > 0.0f;
  // The mouse always counts as seen, so its entry outlives frames in which fingers are used. A
  // finger has to appear in this frame's touches.
  for (Pointer& p : pointers_) p.seen = p.id == kMousePointer;
  auto pointerFor = [&](int id) -> Pointer& {
    for (Pointer& p : pointers_)
      if (p.id == id) return p;
    // May move the array, so a reference from pointerFor holds only until the next call.
    pointers_.push_back(Pointer{id, nullptr, nullptr});
    return pointers_.back();
  };

  for (const Touch& t : in.touches()) {
    Pointer& p = pointerFor(t.fingerId);
    p.seen = true;
    switch (t.phase) {
      case TouchPhase::Began:
        // An ignored press leaves the pointer up, so the later moves and the end of that touch do
        // nothing either, even if the fade finishes meanwhile.
        if (!blocked) PointerPress(p, t.position, t.tapCount);
        break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary:
        PointerMove(p, t.position);
        break;
      case TouchPhase::Ended:
        // Brings the handler to the final position with a last drag before the up.
        PointerMove(p, t.position);
        PointerRelease(p, t.position, false);
        break;
      case TouchPhase::Canceled:
        PointerRelease(p, t.position, true);
        break;
    }
  }

  // The mouse, unless fingers are down (the platform makes mouse events up from them).
  if (in.touchCount() == 0 && !in.mouseFromTouch()) {
    Pointer& p = pointerFor(kMousePointer);
    p.seen = true;
    Vector2 at = in.mousePosition();
    bool down = in.GetMouseButtonDown(kMouseLeft), up = in.GetMouseButtonUp(kMouseLeft);
    bool held = in.GetMouseButton(kMouseLeft);
    // Both edges fell within one frame, and whether the button is held now tells their order. Held
    // means release then press; not held means press then release, which still gives a full click.
    if (down && up) {
      if (held) {  // released and pressed again within the frame
        PointerRelease(p, at, false);
        if (!blocked) PointerPress(p, at, 1);
      } else {
        if (!blocked) PointerPress(p, at, 1);
        PointerRelease(p, at, false);
      }
    } else if (down) {
      if (!blocked) PointerPress(p, at, 1);
    } else if (up) {
      PointerMove(p, at);
      PointerRelease(p, at, false);
    } else if (held) {
      PointerMove(p, at);
    }
    // Runs after the button events, so hover reflects what they showed or hid only as far as the
    // collected list can tell.
    UpdateHover(p, at);
  }

  // Fingers that vanished without an end are cancelled.
  for (Pointer& p : pointers_)
    if (!p.seen) PointerRelease(p, p.lastPosition, true);
  std::erase_if(pointers_, [](const Pointer& p) { return !p.seen; });
}

// ---------------------------------------------------------------------------------------------------------------
// Controls kit

void UISystem::Feed(const std::string& name, int kind, Vector2 value, bool held) {
  // An empty name switches that output of a control off.
  if (name.empty()) return;
  for (Published& p : published_) {
    if (p.kind != kind || p.name != name) continue;
    // The first feed of a frame replaces the last frame's value; later ones merge. Feeds of 0.3
    // and -0.8 on one axis give -0.8, and equal strengths keep the earlier one.
    if (!p.fed) {
      p.value = value;
      p.held = held;
    } else {
      // Two controls on one name: the stronger deflection wins per axis.
      if (std::fabs(value.x) > std::fabs(p.value.x)) p.value.x = value.x;
      if (std::fabs(value.y) > std::fabs(p.value.y)) p.value.y = value.y;
      p.held = p.held || held;
    }
    p.fed = true;
    return;
  }
  published_.push_back({name, kind, value, held, true});
}

void UISystem::PublishControls() {
  for (Published& p : published_) p.fed = false;
  for (auto& r : controls_) {
    Component* c = r.get();
    if (!c || !c->isActiveAndEnabled()) continue;
    if (auto* s = dynamic_cast<TouchStick*>(c)) {
      // The dual axis takes the value limited by length, the single axes the one limited per axis.
      Feed(s->dualAxisName, 1, s->value(), false);
      Feed(s->horizontalAxisName, 0, Vector2(s->axes().x, 0.0f), false);
      Feed(s->verticalAxisName, 0, Vector2(s->axes().y, 0.0f), false);
    } else if (auto* d = dynamic_cast<TouchDPad*>(c)) {
      Feed(d->dualAxisName, 1, d->value(), false);
      Feed(d->horizontalAxisName, 0, Vector2(d->value().x, 0.0f), false);
      Feed(d->verticalAxisName, 0, Vector2(d->value().y, 0.0f), false);
    } else if (auto* b = dynamic_cast<TouchButton*>(c)) {
      Feed(b->buttonName, 2, Vector2(0.0f), b->isHeld());
    }
  }
  // Names no control feeds any more go back to rest once.
  for (Published& p : published_) {
    if (!p.fed) {
      p.value = Vector2(0.0f);
      p.held = false;
    }
    switch (p.kind) {
      case 0:
        ControlsKit::SetPointerAxis(p.name, p.value.x);
        break;
      case 1:
        ControlsKit::SetPointerDualAxis(p.name, p.value);
        break;
      default:
        ControlsKit::SetPointerButton(p.name, p.held);
        break;
    }
  }
  // Done after the loop above, so a dropped name has had its rest value sent before it is
  // forgotten.
  std::erase_if(published_, [](const Published& p) { return !p.fed; });
  std::erase_if(controls_, [](const Ref<Component>& r) { return !r; });
}

// ---------------------------------------------------------------------------------------------------------------
// Drawing

void UISystem::BuildDrawList(render::DrawList2D& out, int width, int height) {
  // Screen-space textures first, lowest z first.
  thread_local std::vector<ScreenTexture*> textures;
  // The storage is kept between calls, so a steady number of textures allocates nothing.
  textures.clear();
  for (auto& r : screenTextures_)
    if (r && r->isActiveAndEnabled()) textures.push_back(r.get());
  InsertionSort(textures, [](ScreenTexture* a, ScreenTexture* b) {
    return a->transform().position().z < b->transform().position().z;
  });
  for (ScreenTexture* t : textures) {
    Vector3 p = t->transform().position();
    // The position is a fraction of the screen and the inset is in pixels: x 0.5 on a width of
    // 1280 with inset x -64 and width 128 covers 576 to 704.
    Rect raw(p.x * static_cast<float>(width) + t->pixelInset.x,
             p.y * static_cast<float>(height) + t->pixelInset.y, t->pixelInset.width, t->pixelInset.height);
    if (raw.width == 0.0f || raw.height == 0.0f || t->color.a <= 0.0f) continue;
    // A negative size mirrors the picture.
    Vector2 uvMin(raw.width < 0 ? 1.0f : 0.0f, raw.height < 0 ? 1.0f : 0.0f);
    Vector2 uvMax(1.0f - uvMin.x, 1.0f - uvMin.y);
    // Puts the corners in order for a negative size; the mirroring is then carried by the swapped
    // texture coordinates alone.
    Vector2 a = glm::min(raw.min(), raw.max()), b = glm::max(raw.min(), raw.max());
    out.AddQuad(t->texture, a, b, uvMin, uvMax, t->color);
  }

  // Collected again because the overlay brings its own size and objects may have changed since
  // BeginFrame.
  Collect(width, height);
  for (const Node& n : nodes_) {
    Color c = n.graphic->color * n.graphic->tint();
    c.a *= n.groupAlpha;
    Graphic::DrawContext ctx{out, n.screenRect, n.pixelScale, c, n.canvasScale};
    n.graphic->Populate(ctx);
  }

  // Added last, so it covers the textures and canvases.
  if (ScreenFade* f = fade_.get(); f && f->alpha() > 0.0f) {
    Color c = f->fadeColor;
    c.a *= f->alpha();
    out.AddQuad(nullptr, Vector2(0.0f), Vector2(static_cast<float>(width), static_cast<float>(height)),
                Vector2(0.0f), Vector2(1.0f), c);
  }
}

}  // namespace engine::ui
