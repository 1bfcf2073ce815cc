/*
 * These widgets and touch controls turn the pointer events that UISystem sends them into state:
 * pressed and hovered flags, a toggle or slider value, a stick or pad deflection. Selectable keeps
 * the press state shared by the widgets built on it, and its LateUpdate turns that state into a
 * tint every frame. The touch controls register with UISystem while enabled, and it reads their
 * values after routing the pointers. Disabling resets them, so nothing stays held while hidden.
 */
#include <algorithm>
#include <cmath>

#include "engine/ui/layout.h"
#include "engine/ui/ui.h"

namespace engine::ui {

namespace {

// Climbs from the object to the root; the first enabled group that is not interactable refuses. A
// group with ignoreParentGroups ends the climb, but only after its own flag was checked.
bool GroupsAllowInteraction(const GameObject& o) {
  for (const Transform* t = &o.transform(); t; t = t->parent()) {
    for (const CanvasGroup* g : t->gameObject().GetComponents<CanvasGroup>()) {
      if (!g->enabled()) continue;
      if (!g->interactable) return false;
      if (g->ignoreParentGroups) return true;
    }
  }
  return true;
}

// Pixels per canvas unit along x for this box (the canvas scale and any parent scales).
float PixelsPerUnit(const RectTransform& rt) {
  // A box 200 units wide that covers 300 pixels gives 1.5. A box without width cannot be measured
  // this way, so the canvas scale stands in, or 1 without a canvas.
  Rect local = rt.rect();
  Rect screen = rt.screenRect();
  if (local.width > 0.0f) return screen.width / local.width;
  Canvas* c = rt.canvas();
  return c ? c->scaleFactor() : 1.0f;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Selectable

bool Selectable::IsInteractable() const {
  return interactable && isActiveAndEnabled() && GroupsAllowInteraction(gameObject());
}

Graphic* Selectable::graphic() const {
  if (Graphic* g = targetGraphic.get()) return g;
  return GetComponent<Graphic>();
}

void Selectable::OnPointerDown(const PointerEvent&) {
  if (!IsInteractable()) return;
  // Counts pointers, so with two fingers on the widget lifting one leaves it pressed.
  ++pressedBy_;
  pressedOver_ = true;
}

void Selectable::OnPointerUp(const PointerEvent&) {
  // A press on a widget that was not interactable is never counted, yet its up still arrives, so
  // the count is held at zero.
  pressedBy_ = std::max(0, pressedBy_ - 1);
  if (pressedBy_ == 0) pressedOver_ = false;
}

void Selectable::OnDrag(const PointerEvent& e) {
  // The flag is shared by all pointers on the widget; the latest drag decides it.
  if (pressedBy_ > 0) pressedOver_ = e.overPressed;
}

void Selectable::OnPointerEnter(const PointerEvent&) {
  hovered_ = true;
}
void Selectable::OnPointerExit(const PointerEvent&) {
  hovered_ = false;
}

void Selectable::OnEnable() {
  // Sets the tint at once instead of leaving the old one until the next update.
  LateUpdate();
}

void Selectable::OnDisable() {
  // UISystem may drop a disabled component without sending an up, so the count would otherwise
  // stay above zero after it is enabled again.
  pressedBy_ = 0;
  pressedOver_ = false;
  hovered_ = false;
  if (Graphic* g = graphic()) g->SetTint(colors.normal);
}

void Selectable::LateUpdate() {
  Graphic* g = graphic();
  if (!g) return;
  // The order of the tests is the priority: disabled beats pressed, which beats highlighted. It is
  // worked out anew each time because a parent group can change without any event here.
  if (!IsInteractable())
    g->SetTint(colors.disabled);
  else if (isPressed())
    g->SetTint(colors.pressed);
  else if (hovered_)
    g->SetTint(colors.highlighted);
  else
    g->SetTint(colors.normal);
}

// ---------------------------------------------------------------------------------------------------------------
// Button, Toggle

void Button::OnPointerClick(const PointerEvent&) {
  Click();
}

void Button::Click() {
  // Checked here, so calls from code obey the same rule as pointer clicks.
  if (IsInteractable()) onClick.Invoke();
}

void Toggle::SetIsOn(bool on) {
  // An unchanged value raises no event, so a listener that sets the same value again does not
  // loop.
  if (on == isOn_) return;
  isOn_ = on;
  ShowCheckmark();
  onValueChanged.Invoke(isOn_);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn_ = on;
  ShowCheckmark();
}

void Toggle::OnPointerClick(const PointerEvent&) {
  if (IsInteractable()) SetIsOn(!isOn_);
}

void Toggle::Start() {
  // Brings the checkmark in line with a state set before the start.
  ShowCheckmark();
}

void Toggle::ShowCheckmark() {
  if (Graphic* g = checkmark.get()) g->SetEnabled(isOn_);
}

// ---------------------------------------------------------------------------------------------------------------
// Slider

void Slider::SetValue(float v) {
  // NaN equals nothing, itself included, so it would get past the comparison below as a change.
  if (std::isnan(v)) return;
  // Clamped before the comparison, so dragging on past the end of a full slider raises no further
  // events.
  v = math::Clamp01(v);
  if (v == value_) return;
  value_ = v;
  ShowFill();
  onValueChanged.Invoke(value_);
}

void Slider::SetValueWithoutNotify(float v) {
  if (std::isnan(v)) return;
  value_ = math::Clamp01(v);
  ShowFill();
}

void Slider::OnPointerDown(const PointerEvent& e) {
  Selectable::OnPointerDown(e);
  if (IsInteractable()) SetFromPointer(e.position);
}

void Slider::OnDrag(const PointerEvent& e) {
  Selectable::OnDrag(e);
  // A drag counts only if its press was accepted, so one begun while the slider was disabled does
  // not move it.
  if (pressedBy_ > 0 && IsInteractable()) SetFromPointer(e.position);
}

void Slider::Start() { ShowFill(); }

void Slider::SetFromPointer(Vector2 screenPoint) {
  const RectTransform* rt = GetComponent<RectTransform>();
  if (!rt) return;
  Rect r = rt->screenRect();
  if (r.width <= 0.0f) return;
  // With the box at x 100 and 200 wide, a pointer at 150 gives 0.25. Height plays no part.
  SetValue((screenPoint.x - r.x) / r.width);
}

void Slider::ShowFill() {
  if (Image* f = fill.get()) f->fillAmount = value_;
}

// ---------------------------------------------------------------------------------------------------------------
// TouchStick

void TouchStick::OnEnable() {
  Engine::Current().GetSubsystem<UISystem>().AddControl(this);
}

void TouchStick::OnDisable() {
  Release();
  // Unlike OnEnable, this allows for the subsystem not being found.
  if (auto* ui = Engine::Current().FindSubsystem<UISystem>()) ui->RemoveControl(this);
}

void TouchStick::OnPointerDown(const PointerEvent& e) {
  if (pointer_ != kNoPointer) return;  // the finger that holds it keeps it
  pointer_ = e.pointerId;
  Follow(e.position);
}

void TouchStick::OnDrag(const PointerEvent& e) {
  // A second finger pressed on the box sends its drags here too; they are ignored.
  if (e.pointerId == pointer_) Follow(e.position);
}

void TouchStick::OnPointerUp(const PointerEvent& e) {
  if (e.pointerId == pointer_) Release();
}

void TouchStick::Follow(Vector2 screenPoint) {
  const RectTransform* rt = GetComponent<RectTransform>();
  if (!rt) return;
  float ppu = PixelsPerUnit(*rt);
  float r = radius > 0.0f ? radius : rt->rect().width * 0.5f;
  float rpx = r * ppu;
  if (rpx <= 0.0f) return;
  Vector2 raw = (screenPoint - rt->screenRect().center()) / rpx;
  // Stays below 1 so that the division in rescale never meets zero.
  float dz = math::Clamp(deadZone, 0.0f, 0.99f);
  // Stretches what lies beyond the dead zone over the full range, so there is no jump at its edge:
  // with 0.2, a deflection of 0.2 reads 0, 0.6 reads 0.5 and 1 reads 1.
  auto rescale = [dz](float mag) { return mag < dz ? 0.0f : (mag - dz) / (1.0f - dz); };
  Vector2 v = raw;
  float len = glm::length(v);
  if (len > 1.0f) v /= len;
  len = std::min(len, 1.0f);
  // Only the length is rescaled, so the direction is kept; the test on len avoids dividing by zero
  // at the exact centre.
  if (dz > 0.0f) v = len > 0.0f ? v * (rescale(len) / len) : Vector2(0.0f);
  value_ = Vector2(math::Clamp(v.x, -1.0f, 1.0f), math::Clamp(v.y, -1.0f, 1.0f));
  // Works from the raw offset, not the shortened one. Without a dead zone, an offset of (-1.2,
  // 0.3) gives axes (-1, 0.3), while value_ is about (-0.97, 0.24).
  auto axis = [&](float a) { return std::copysign(rescale(std::min(std::fabs(a), 1.0f)), a); };
  axes_ = Vector2(axis(raw.x), axis(raw.y));
  // Back in canvas units, so the knob never travels further than the radius and rests in the
  // centre inside the dead zone.
  if (RectTransform* k = knob.get()) k->anchoredPosition = value_ * r;
}

void TouchStick::Release() {
  pointer_ = kNoPointer;
  value_ = Vector2(0.0f);
  axes_ = Vector2(0.0f);
  if (RectTransform* k = knob.get()) k->anchoredPosition = Vector2(0.0f);
}

// ---------------------------------------------------------------------------------------------------------------
// TouchDPad

void TouchDPad::OnEnable() {
  Engine::Current().GetSubsystem<UISystem>().AddControl(this);
}

void TouchDPad::OnDisable() {
  pointer_ = -1000;
  value_ = Vector2(0.0f);
  if (auto* ui = Engine::Current().FindSubsystem<UISystem>()) ui->RemoveControl(this);
}

void TouchDPad::OnPointerDown(const PointerEvent& e) {
  // The marker for a free pad must not be -1, which is the mouse's pointer id.
  if (pointer_ != -1000) return;
  pointer_ = e.pointerId;
  Follow(e.position);
}

void TouchDPad::OnDrag(const PointerEvent& e) {
  if (e.pointerId == pointer_) Follow(e.position);
}

void TouchDPad::OnPointerUp(const PointerEvent& e) {
  if (e.pointerId != pointer_) return;
  pointer_ = -1000;
  value_ = Vector2(0.0f);
}

void TouchDPad::Follow(Vector2 screenPoint) {
  const RectTransform* rt = GetComponent<RectTransform>();
  if (!rt) return;
  Rect r = rt->screenRect();
  if (r.width <= 0.0f || r.height <= 0.0f) return;
  // Each axis is measured in half sizes of the box, so its edges are at -1 and 1.
  Vector2 d = (screenPoint - r.center()) / (r.size() * 0.5f);
  // With a dead zone of 0.2 on a box 100 pixels wide, 8 pixels right of the centre is 0.16 and
  // reads 0, while 15 pixels is 0.3 and reads 1. There is no outer limit, so a finger dragged off
  // the box keeps its direction.
  auto side = [&](float v) { return std::fabs(v) < deadZone ? 0.0f : (v < 0.0f ? -1.0f : 1.0f); };
  value_ = Vector2(side(d.x), vertical ? side(d.y) : 0.0f);
}

// ---------------------------------------------------------------------------------------------------------------
// TouchButton

void TouchButton::OnEnable() {
  Engine::Current().GetSubsystem<UISystem>().AddControl(this);
}

void TouchButton::OnDisable() {
  pointers_.clear();
  if (Graphic* g = GetComponent<Graphic>()) g->SetTint(Color(1.0f));
  if (auto* ui = Engine::Current().FindSubsystem<UISystem>()) ui->RemoveControl(this);
}

// OnDrag is not overridden, so a finger that slides off keeps the button held until it lifts.
void TouchButton::OnPointerDown(const PointerEvent& e) {
  if (std::find(pointers_.begin(), pointers_.end(), e.pointerId) == pointers_.end())
    pointers_.push_back(e.pointerId);
}

void TouchButton::OnPointerUp(const PointerEvent& e) {
  std::erase(pointers_, e.pointerId);
}

void TouchButton::LateUpdate() {
  if (Graphic* g = GetComponent<Graphic>()) g->SetTint(isHeld() ? pressedTint : Color(1.0f));
}

}  // namespace engine::ui
