// engine/input: the codes of the devices: keys, mouse buttons, touches and their phases, gamepad buttons and
// axes, and the window events that reach the engine through the input subsystem.
#pragma once

#include <cstdint>

#include "engine/core/math.h"

namespace engine {

enum class KeyCode : uint8_t {
  None,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Alpha0,
  Alpha1,
  Alpha2,
  Alpha3,
  Alpha4,
  Alpha5,
  Alpha6,
  Alpha7,
  Alpha8,
  Alpha9,
  Space,
  Return,
  Escape,
  Backspace,
  Tab,
  Delete,
  Insert,
  Home,
  End,
  PageUp,
  PageDown,
  LeftArrow,
  RightArrow,
  UpArrow,
  DownArrow,
  LeftShift,
  RightShift,
  LeftControl,
  RightControl,
  LeftAlt,
  RightAlt,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Minus,
  Equals,
  Comma,
  Period,
  Slash,
  Semicolon,
  Quote,
  LeftBracket,
  RightBracket,
  Backslash,
  BackQuote,
  Keypad0,
  Keypad1,
  Keypad2,
  Keypad3,
  Keypad4,
  Keypad5,
  Keypad6,
  Keypad7,
  Keypad8,
  Keypad9,
  KeypadEnter,
  KeypadPlus,
  KeypadMinus,
  Count
};
inline constexpr int kKeyCount = static_cast<int>(KeyCode::Count);

// Mouse buttons by index, as Input::GetMouseButton takes them.
inline constexpr int kMouseLeft = 0, kMouseRight = 1, kMouseMiddle = 2, kMouseButtonCount = 3;

enum class TouchPhase : uint8_t { Began, Moved, Stationary, Ended, Canceled };

// One finger on the screen. Positions are in pixels with the origin at the bottom left.
struct Touch {
  int fingerId = 0;  // small and stable while the finger is down; reused after it lifts
  Vector2 position{0.0f};
  Vector2 rawPosition{0.0f};    // where the finger went down
  Vector2 deltaPosition{0.0f};  // movement since the previous frame
  float deltaTime = 0.0f;       // real seconds since the touch last changed
  int tapCount = 1;             // quick taps close together count up
  TouchPhase phase = TouchPhase::Began;
};

// Gamepad buttons named by position (south is A on one layout and cross on another).
enum class GamepadButton : uint8_t {
  South,
  East,
  West,
  North,
  Back,
  Guide,
  Start,
  LeftStick,
  RightStick,
  LeftShoulder,
  RightShoulder,
  DPadUp,
  DPadDown,
  DPadLeft,
  DPadRight,
  Count
};
inline constexpr int kGamepadButtonCount = static_cast<int>(GamepadButton::Count);

// Sticks in [-1, 1] with Y positive up; triggers in [0, 1].
enum class GamepadAxis : uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };
inline constexpr int kGamepadAxisCount = static_cast<int>(GamepadAxis::Count);

// Window events that reach the engine through the input subsystem.
struct WindowEvent {
  enum class Type { Resized, FocusGained, FocusLost, Minimized, Restored, CloseRequested };
  Type type = Type::Resized;
  int width = 0, height = 0;  // drawable size in pixels (Resized)
};

}  // namespace engine
