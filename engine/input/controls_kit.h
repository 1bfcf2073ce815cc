// engine/input: the controls kit, named axes and buttons fed together by on-screen controls, the keyboard and
// the gamepad ("Horizontal", "DPad", "btn_Shooting").
#pragma once

#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/codes.h"

namespace engine {

// Controls kit: named axes and buttons that on-screen controls (engine/ui: TouchStick, TouchDPad,
// TouchButton), the keyboard and the gamepad feed together. A name is one of three kinds:
//   - an axis: one value in [-1, 1] ("Horizontal"),
//   - a dual axis: two values in [-1, 1] ("DPad"),
//   - a button: held or not ("btn_Shooting").
// Keys give exactly -1, 0 or 1 (both directions held give 0). Sources are combined by taking, per component,
// the value of largest magnitude, so a key held at full deflection reads as exactly -1 or 1.

struct AxisBinding {
  std::vector<KeyCode> negative;  // any of these held: -1
  std::vector<KeyCode> positive;  // any of these held: +1
  std::vector<GamepadAxis> gamepadAxes;
  GamepadButton gamepadNegative = GamepadButton::Count;  // Count: none
  GamepadButton gamepadPositive = GamepadButton::Count;
};

struct DualAxisBinding {
  AxisBinding x, y;
};

struct ButtonBinding {
  std::vector<KeyCode> keys;
  std::vector<GamepadButton> gamepadButtons;
  std::vector<int> mouseButtons;  // a mouse button anywhere on the screen; usually empty
};

class ControlsKit {
 public:
  // Reading (zero and false for names nobody registered).
  static float GetAxis(std::string_view name);
  static Vector2 GetDualAxis(std::string_view name);
  static bool GetButton(std::string_view name);
  static bool GetButtonDown(std::string_view name);  // went down this frame
  static bool GetButtonUp(std::string_view name);    // went up this frame

  // Registration: replaces the key and gamepad bindings of a name (on-screen sources stay attached).
  static void RegisterAxis(std::string_view name, AxisBinding binding);
  static void RegisterDualAxis(std::string_view name, DualAxisBinding binding);
  static void RegisterButton(std::string_view name, ButtonBinding binding);
  static bool HasAxis(std::string_view name);
  static bool HasDualAxis(std::string_view name);
  static bool HasButton(std::string_view name);

  // On-screen sources: a control sets its current value by name each frame (engine/ui does this).
  // The value stays until it is set again; a control sets zero / false when released or disabled.
  static void SetPointerAxis(std::string_view name, float value);
  static void SetPointerDualAxis(std::string_view name, Vector2 value);
  static void SetPointerButton(std::string_view name, bool held);

  // The bindings the game's controls use: "Horizontal" and "Vertical" axes, the "DPad" dual axis (arrows and
  // A/D, W/S; the gamepad's left stick and D-pad) and the "btn_Shooting" button (Space; the gamepad's south
  // button). Installed on first use of an engine's kit.
  static void RegisterDefaults();

  // Gamepad sticks inside this radius read zero; the rest is rescaled to 0..1.
  static constexpr float kGamepadDeadZone = 0.2f;
};

}  // namespace engine
