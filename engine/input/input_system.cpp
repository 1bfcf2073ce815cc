/*
 * Turns raw device state into per-frame queries and named game controls. BeginFrame first
 * remembers which named buttons were held, then polls the platform and advances the state, so
 * later queries can compare the present with that snapshot. ControlsKit looks a name up in the
 * system's control map and combines the bound keys, mouse buttons and gamepad inputs with a
 * pointer value set from code. Input's static functions forward to the state of the current
 * engine. Without an engine, queries return false, zero or empty results and the kit's setters do
 * nothing.
 */
#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"

namespace engine {

// ---------------------------------------------------------------------------------------------------------------
// InputSystem

void InputSystem::BeginFrame() {
  // Snapshot the kit's buttons before new events land, for GetButtonDown/GetButtonUp.
  for (auto& [name, c] : controls_) {
    // The snapshot covers keys, mouse, gamepad and pointer together, so moving from a held key to
    // a held pointer is no new press. Taken after the poll, it could already contain the new press
    // and GetButtonDown would miss the change.
    if (c.kind == KitControl::Kind::Button) c.heldLastFrame = EvaluateButton(c);
  }
  if (pollPlatform_) PollPlatform();
  // Runs after the poll, and also when polling is off, so a frame fed by injected input alone
  // still advances the state.
  state_.BeginFrame(Time::realtimeAsDouble());
}

int InputSystem::AddWindowListener(std::function<void(const WindowEvent&)> listener) {
  // Ids count up from 1 and are not handed out again after a removal, so a stale id cannot remove
  // somebody else's listener.
  int id = nextListenerId_++;
  windowListeners_.emplace_back(id, std::move(listener));
  return id;
}

void InputSystem::RemoveWindowListener(int id) {
  // An id that is not registered matches nothing and leaves the list as it was.
  std::erase_if(windowListeners_, [id](const auto& l) { return l.first == id; });
}

void InputSystem::DispatchWindowEvent(const WindowEvent& e) {
  // The tap runs before the state changes and before the listeners, so a recording holds the event
  // ahead of whatever the listeners cause.
  if (windowEventTap_) windowEventTap_(e);
  if (e.type == WindowEvent::Type::Resized) state_.SetScreenSize(e.width, e.height);
  // Once the focus is gone, key releases may go to another window; without this, keys could stay
  // held.
  if (e.type == WindowEvent::Type::FocusLost) state_.ReleaseAll();
  // Copy: a listener may remove itself.
  auto listeners = windowListeners_;
  // Because of the copy, a listener added during the dispatch first hears the next event, and one
  // removed by an earlier listener is still called for this one.
  for (auto& [id, fn] : listeners) fn(e);
}

// Returns null for an unknown name. The first lookup installs the default controls, so a program
// that registers "Horizontal" itself gets the defaults first and then replaces them, rather than
// being overwritten later.
InputSystem::KitControl* InputSystem::FindControl(std::string_view name) {
  if (!defaultsInstalled_) {
    // Must be set before the call: RegisterDefaults registers through Control, which comes back
    // here and would otherwise recurse without end.
    defaultsInstalled_ = true;
    ControlsKit::RegisterDefaults();
  }
  auto it = controls_.find(name);
  return it == controls_.end() ? nullptr : &it->second;
}

// Finds or creates a control. `kind` applies to a new entry only; an existing one keeps its kind,
// which is why the Register functions set it again. The reference stays valid when more controls
// are added, since map nodes do not move.
InputSystem::KitControl& InputSystem::Control(std::string_view name, KitControl::Kind kind) {
  if (KitControl* c = FindControl(name)) return *c;
  KitControl& c = controls_[std::string(name)];
  c.kind = kind;
  return c;
}

// Keys give -1, 0 or 1, with opposite keys cancelling out. The gamepad value replaces that result
// only when its magnitude is larger, so on a tie the keys win, and with both keys held the pad
// decides.
float InputSystem::Evaluate(const AxisBinding& b) const {
  float keys = 0.0f;
  if (std::any_of(b.negative.begin(), b.negative.end(), [&](KeyCode k) { return state_.GetKey(k); }))
    keys -= 1.0f;
  if (std::any_of(b.positive.begin(), b.positive.end(), [&](KeyCode k) { return state_.GetKey(k); }))
    keys += 1.0f;
  float value = keys;
  if (state_.gamepadConnected()) {
    float pad = 0.0f;
    if (b.gamepadNegative != GamepadButton::Count && state_.GetGamepadButton(b.gamepadNegative)) pad -= 1.0f;
    if (b.gamepadPositive != GamepadButton::Count && state_.GetGamepadButton(b.gamepadPositive)) pad += 1.0f;
    for (GamepadAxis a : b.gamepadAxes) {
      float raw = state_.GetGamepadAxis(a);
      float mag = std::fabs(raw);
      // Inside the dead zone a stick counts as centred, so a slight drift does not move anything.
      if (mag < ControlsKit::kGamepadDeadZone) continue;
      // Rescales the rest of the range so that the value starts at 0 at the edge of the dead zone
      // instead of jumping. With a dead zone of 0.2, a raw -0.6 becomes -(0.6 - 0.2) / 0.8 = -0.5,
      // and -1 stays -1.
      float v =
          std::copysign((mag - ControlsKit::kGamepadDeadZone) / (1.0f - ControlsKit::kGamepadDeadZone), raw);
      // The strongest of the bound axes and the pad buttons wins; they are not added up.
      if (std::fabs(v) > std::fabs(pad)) pad = v;
    }
    if (std::fabs(pad) > std::fabs(value)) value = pad;
  }
  return math::Clamp(value, -1.0f, 1.0f);
}

// A control is held while at least one of its sources is. Gamepad buttons count only while a pad
// is connected.
bool InputSystem::EvaluateButton(const KitControl& c) const {
  if (c.pointerHeld) return true;
  const ButtonBinding& b = c.button;
  if (std::any_of(b.keys.begin(), b.keys.end(), [&](KeyCode k) { return state_.GetKey(k); })) return true;
  if (std::any_of(b.mouseButtons.begin(), b.mouseButtons.end(),
                  [&](int m) { return state_.GetMouseButton(m); }))
    return true;
  return state_.gamepadConnected() &&
         std::any_of(b.gamepadButtons.begin(), b.gamepadButtons.end(),
                     [&](GamepadButton g) { return state_.GetGamepadButton(g); });
}

// ---------------------------------------------------------------------------------------------------------------
// ControlsKit

namespace {

InputSystem* Kit() {
  return Engine::Exists() ? &Engine::Current().GetSubsystem<InputSystem>() : nullptr;
}

// Picks the value further from zero and keeps its sign: -0.7 and 0.4 give -0.7. On a tie the first
// argument wins, which for the callers below is the bound devices over the pointer.
float Stronger(float a, float b) {
  return std::fabs(b) > std::fabs(a) ? b : a;
}

// NaN and infinities become 0 instead of being clamped, so a bad pointer value reads as centred;
// 1.5 becomes 1.
float Sanitize(float v) {
  return std::isfinite(v) ? math::Clamp(v, -1.0f, 1.0f) : 0.0f;
}

}  // namespace

// Reads the x part without checking the kind, so a dual axis queried here yields its horizontal
// value. An unknown name reads as 0.
float ControlsKit::GetAxis(std::string_view name) {
  InputSystem* s = Kit();
  if (!s) return 0.0f;
  InputSystem::KitControl* c = s->FindControl(name);
  if (!c) return 0.0f;
  return Stronger(s->Evaluate(c->axes.x), c->pointer.x);
}

Vector2 ControlsKit::GetDualAxis(std::string_view name) {
  InputSystem* s = Kit();
  if (!s) return Vector2(0.0f);
  InputSystem::KitControl* c = s->FindControl(name);
  if (!c) return Vector2(0.0f);
  // Each component picks its own source, so x may come from the keys while y comes from the
  // pointer. The result is not normalized: both at full give (1, 1).
  return Vector2(Stronger(s->Evaluate(c->axes.x), c->pointer.x),
                 Stronger(s->Evaluate(c->axes.y), c->pointer.y));
}

bool ControlsKit::GetButton(std::string_view name) {
  InputSystem* s = Kit();
  InputSystem::KitControl* c = s ? s->FindControl(name) : nullptr;
  return c && s->EvaluateButton(*c);
}

bool ControlsKit::GetButtonDown(std::string_view name) {
  InputSystem* s = Kit();
  InputSystem::KitControl* c = s ? s->FindControl(name) : nullptr;
  // Compares the present state with the snapshot from BeginFrame, so the answer stays the same
  // however often it is asked while the state does not change.
  return c && s->EvaluateButton(*c) && !c->heldLastFrame;
}

bool ControlsKit::GetButtonUp(std::string_view name) {
  InputSystem* s = Kit();
  InputSystem::KitControl* c = s ? s->FindControl(name) : nullptr;
  return c && !s->EvaluateButton(*c) && c->heldLastFrame;
}

// Registering an existing name replaces its bindings and kind but keeps its pointer value, so an
// input held through the pointer survives a rebinding.
void ControlsKit::RegisterAxis(std::string_view name, AxisBinding binding) {
  if (InputSystem* s = Kit()) {
    auto& c = s->Control(name, InputSystem::KitControl::Kind::Axis);
    c.kind = InputSystem::KitControl::Kind::Axis;
    c.axes = DualAxisBinding{std::move(binding), {}};
  }
}

void ControlsKit::RegisterDualAxis(std::string_view name, DualAxisBinding binding) {
  if (InputSystem* s = Kit()) {
    auto& c = s->Control(name, InputSystem::KitControl::Kind::DualAxis);
    c.kind = InputSystem::KitControl::Kind::DualAxis;
    c.axes = std::move(binding);
  }
}

void ControlsKit::RegisterButton(std::string_view name, ButtonBinding binding) {
  if (InputSystem* s = Kit()) {
    auto& c = s->Control(name, InputSystem::KitControl::Kind::Button);
    c.kind = InputSystem::KitControl::Kind::Button;
    c.button = std::move(binding);
  }
}

// Matches the exact kind: a dual axis is not reported here, although GetAxis can read it.
bool ControlsKit::HasAxis(std::string_view name) {
  InputSystem* s = Kit();
  InputSystem::KitControl* c = s ? s->FindControl(name) : nullptr;
  return c && c->kind == InputSystem::KitControl::Kind::Axis;
}

bool ControlsKit::HasDualAxis(std::string_view name) {
  InputSystem* s = Kit();
  InputSystem::KitControl* c = s ? s->FindControl(name) : nullptr;
  return c && c->kind == InputSystem::KitControl::Kind::DualAxis;
}

bool ControlsKit::HasButton(std::string_view name) {
  InputSystem* s = Kit();
  InputSystem::KitControl* c = s ? s->FindControl(name) : nullptr;
  return c && c->kind == InputSystem::KitControl::Kind::Button;
}

// Creates the control when the name is new, so a pointer control works without any binding. The
// value is stored, not added up, and a later call overwrites it; the caller has to send 0 on
// release.
void ControlsKit::SetPointerAxis(std::string_view name, float value) {
  if (name.empty()) return;
  if (InputSystem* s = Kit())
    s->Control(name, InputSystem::KitControl::Kind::Axis).pointer = Vector2(Sanitize(value), 0.0f);
}

void ControlsKit::SetPointerDualAxis(std::string_view name, Vector2 value) {
  if (name.empty()) return;
  if (InputSystem* s = Kit())
    s->Control(name, InputSystem::KitControl::Kind::DualAxis).pointer =
        Vector2(Sanitize(value.x), Sanitize(value.y));
}

void ControlsKit::SetPointerButton(std::string_view name, bool held) {
  if (name.empty()) return;
  if (InputSystem* s = Kit()) s->Control(name, InputSystem::KitControl::Kind::Button).pointerHeld = held;
}

void ControlsKit::RegisterDefaults() {
  InputSystem* s = Kit();
  if (!s) return;
  // Set here too, for a direct call: the first registration below would otherwise find the flag
  // clear and run the defaults a second time.
  s->defaultsInstalled_ = true;
  AxisBinding horizontal{{KeyCode::LeftArrow, KeyCode::A},
                         {KeyCode::RightArrow, KeyCode::D},
                         {GamepadAxis::LeftX},
                         GamepadButton::DPadLeft,
                         GamepadButton::DPadRight};
  AxisBinding vertical{{KeyCode::DownArrow, KeyCode::S},
                       {KeyCode::UpArrow, KeyCode::W},
                       {GamepadAxis::LeftY},
                       GamepadButton::DPadDown,
                       GamepadButton::DPadUp};
  RegisterAxis("Horizontal", horizontal);
  RegisterAxis("Vertical", vertical);
  // Holds its own copies of both bindings, so registering "Horizontal" or "Vertical" anew does not
  // change "DPad".
  RegisterDualAxis("DPad", {horizontal, vertical});
  RegisterButton("btn_Shooting", {{KeyCode::Space}, {GamepadButton::South}, {}});
}

// ---------------------------------------------------------------------------------------------------------------
// Input

namespace {

// Looks the engine up on every call instead of caching it, so the readers below follow whichever
// engine is current and see null when there is none.
const InputState* Current() {
  return Engine::Exists() ? &Engine::Current().GetSubsystem<InputSystem>().state() : nullptr;
}

}  // namespace

InputState& Input::state() {
  if (Engine::Exists()) return Engine::Current().GetSubsystem<InputSystem>().state();
  // Without an engine: a scratch state that nothing reads back.
  static InputState orphan;
  return orphan;
}

bool Input::GetKey(KeyCode key) {
  auto* s = Current();
  return s && s->GetKey(key);
}
bool Input::GetKeyDown(KeyCode key) {
  auto* s = Current();
  return s && s->GetKeyDown(key);
}
bool Input::GetKeyUp(KeyCode key) {
  auto* s = Current();
  return s && s->GetKeyUp(key);
}
bool Input::anyKey() {
  auto* s = Current();
  return s && s->anyKey();
}
bool Input::anyKeyDown() {
  auto* s = Current();
  return s && s->anyKeyDown();
}
bool Input::GetMouseButton(int b) {
  auto* s = Current();
  return s && s->GetMouseButton(b);
}
bool Input::GetMouseButtonDown(int b) {
  auto* s = Current();
  return s && s->GetMouseButtonDown(b);
}
bool Input::GetMouseButtonUp(int b) {
  auto* s = Current();
  return s && s->GetMouseButtonUp(b);
}
Vector2 Input::mousePosition() {
  auto* s = Current();
  return s ? s->mousePosition() : Vector2(0.0f);
}
Vector2 Input::mouseScrollDelta() {
  auto* s = Current();
  return s ? s->mouseScrollDelta() : Vector2(0.0f);
}
int Input::touchCount() {
  auto* s = Current();
  return s ? s->touchCount() : 0;
}
Touch Input::GetTouch(int index) {
  auto* s = Current();
  return s ? s->GetTouch(index) : Touch{};
}
const std::vector<Touch>& Input::touches() {
  // The caller gets a reference, so the empty list needs static lifetime; a local vector would
  // dangle.
  static const std::vector<Touch> kNone;
  auto* s = Current();
  return s ? s->touches() : kNone;
}
bool Input::gamepadConnected() {
  auto* s = Current();
  return s && s->gamepadConnected();
}
bool Input::GetGamepadButton(GamepadButton b) {
  auto* s = Current();
  return s && s->GetGamepadButton(b);
}
bool Input::GetGamepadButtonDown(GamepadButton b) {
  auto* s = Current();
  return s && s->GetGamepadButtonDown(b);
}
bool Input::GetGamepadButtonUp(GamepadButton b) {
  auto* s = Current();
  return s && s->GetGamepadButtonUp(b);
}
float Input::GetGamepadAxis(GamepadAxis a) {
  auto* s = Current();
  return s ? s->GetGamepadAxis(a) : 0.0f;
}

}  // namespace engine
