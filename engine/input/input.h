// engine/input: keyboard, mouse, touches and gamepad read once per frame (from SDL when a window exists, from
// injected events in tests and headless runs), and the controls kit of named axes and buttons.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"

namespace engine {

// ---------------------------------------------------------------------------------------------------------------
// Codes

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

// ---------------------------------------------------------------------------------------------------------------
// Input state: the frame-by-frame state of every device, fed by events. Events are queued as they arrive and
// applied at the start of the next frame, so "pressed this frame" holds for exactly one frame. A press and a
// release of a finger within the same frame are spread over two frames, so that quick taps are never lost.

class InputState {
 public:
  InputState();

  // Injection (tests, headless runs, the SDL back end). Positions in pixels, origin bottom left.
  void InjectKey(KeyCode key, bool down);
  void InjectMouseButton(int button, bool down);
  void InjectMouseButton(int button, bool down, Vector2 position);
  void InjectMouseMove(Vector2 position);
  void InjectMouseWheel(Vector2 delta);
  // `id` is any number that names the finger while it is down (SDL's finger id).
  void InjectTouchBegin(int64_t id, Vector2 position);
  void InjectTouchMove(int64_t id, Vector2 position);
  void InjectTouchEnd(int64_t id, Vector2 position);
  void InjectTouchCancel(int64_t id);
  void InjectGamepadConnected(bool connected);
  void InjectGamepadButton(GamepadButton button, bool down);
  void InjectGamepadAxis(GamepadAxis axis, float value);
  // The size of the screen in pixels: mouse and touch positions are clamped to it by nobody, but the controls
  // and the canvas read it. The SDL back end keeps it up to date; headless runs keep 1280 x 720 unless told.
  void SetScreenSize(int width, int height);
  // Drops every held key, button and touch (focus lost): held things are released next frame.
  void ReleaseAll();

  // Applies the queued events: the start of a frame. `now` is real time in seconds.
  void BeginFrame(double now);

  // Keyboard.
  bool GetKey(KeyCode key) const { return Bit(keysHeld_, key); }
  bool GetKeyDown(KeyCode key) const { return Bit(keysDown_, key); }
  bool GetKeyUp(KeyCode key) const { return Bit(keysUp_, key); }
  bool anyKey() const { return keysHeld_.any() || mouseHeld_.any(); }
  bool anyKeyDown() const { return keysDown_.any() || mouseDown_.any(); }

  // Mouse.
  bool GetMouseButton(int b) const { return InRange(b) && mouseHeld_[static_cast<size_t>(b)]; }
  bool GetMouseButtonDown(int b) const { return InRange(b) && mouseDown_[static_cast<size_t>(b)]; }
  bool GetMouseButtonUp(int b) const { return InRange(b) && mouseUp_[static_cast<size_t>(b)]; }
  Vector2 mousePosition() const { return mousePosition_; }
  Vector2 mouseDelta() const { return mouseDelta_; }
  Vector2 mouseScrollDelta() const { return mouseScroll_; }
  // True when the mouse's latest events were made up by the platform from a touch.
  bool mouseFromTouch() const { return mouseFromTouch_; }
  void MarkMouseFromTouch(bool fromTouch) { pendingMouseFromTouch_ = fromTouch; }
  bool pendingMouseFromTouch() const { return pendingMouseFromTouch_; }

  // Touches, in the order the fingers went down.
  int touchCount() const { return static_cast<int>(touches_.size()); }
  const Touch& GetTouch(int index) const;
  const std::vector<Touch>& touches() const { return touches_; }

  // Gamepad (the first one connected).
  bool gamepadConnected() const { return gamepadConnected_; }
  bool GetGamepadButton(GamepadButton b) const { return padHeld_[Index(b)]; }
  bool GetGamepadButtonDown(GamepadButton b) const { return padDown_[Index(b)]; }
  bool GetGamepadButtonUp(GamepadButton b) const { return padUp_[Index(b)]; }
  float GetGamepadAxis(GamepadAxis a) const { return padAxes_[static_cast<size_t>(a)]; }

  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }

  // One queued device event, as the back ends and injection make it. Recording taps every event at the start
  // of the frame that applies it; a replay injects them back in the same order.
  enum class EventType : uint8_t {
    Key,
    MouseButton,
    MouseMove,
    MouseWheel,
    TouchBegin,
    TouchMove,
    TouchEnd,
    TouchCancel,
    PadConnected,
    PadButton,
    PadAxis,
    ReleaseAll
  };
  struct Event {
    EventType type;
    int code = 0;
    bool down = false;
    int64_t id = 0;
    Vector2 v{0.0f};
    bool hasPosition = false;
  };
  // Called with each newly queued event as the frame that applies it begins (empty: none).
  void SetEventTap(std::function<void(const Event&)> tap) { eventTap_ = std::move(tap); }
  void InjectEvent(const Event& e) { queue_.push_back(e); }

  // Quick taps: a touch beginning within this time and distance of the end of a short tap counts up.
  static constexpr double kMultiTapSeconds = 0.5;
  static constexpr float kMultiTapPixels = 50.0f;

 private:
  struct LiveTouch {
    int64_t id;
    double beganAt;
    double changedAt;
    bool beganThisFrame;
  };

  static bool Bit(const std::bitset<kKeyCount>& b, KeyCode k) { return b[static_cast<size_t>(k)]; }
  static bool InRange(int b) { return b >= 0 && b < kMouseButtonCount; }
  static size_t Index(GamepadButton b) { return static_cast<size_t>(b); }
  void Apply(const Event& e, double now, std::vector<Event>& deferred);
  int TouchIndexOf(int64_t id) const;
  int FreeFingerId() const;

  std::vector<Event> queue_;
  std::function<void(const Event&)> eventTap_;
  std::vector<Event> deferred_;
  std::vector<Event> scratch_;

  std::bitset<kKeyCount> keysHeld_, keysDown_, keysUp_;
  std::bitset<kMouseButtonCount> mouseHeld_, mouseDown_, mouseUp_;
  Vector2 mousePosition_{0.0f}, mouseDelta_{0.0f}, mouseScroll_{0.0f}, mouseFramePosition_{0.0f};
  bool mouseFromTouch_ = false, pendingMouseFromTouch_ = false;

  std::vector<Touch> touches_;
  std::vector<LiveTouch> live_;  // parallel to touches_
  double lastTapEnd_ = -1e9;
  Vector2 lastTapPosition_{0.0f};
  int lastTapCount_ = 0;

  bool gamepadConnected_ = false;
  std::bitset<kGamepadButtonCount> padHeld_, padDown_, padUp_;
  std::array<float, kGamepadAxisCount> padAxes_{};

  int screenWidth_ = 1280, screenHeight_ = 720;
};

// ---------------------------------------------------------------------------------------------------------------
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

// ---------------------------------------------------------------------------------------------------------------
// The input subsystem: owns the state of one engine, polls SDL at the start of each frame when a window
// exists (SDL_QUIT asks the engine to quit), and otherwise takes injected input only.

class InputSystem final : public Subsystem {
 public:
  InputSystem();
  ~InputSystem() override;

  void BeginFrame() override;

  InputState& state() { return state_; }
  const InputState& state() const { return state_; }

  // Window events (resize, focus, close) reach whoever listens; returns an id for RemoveWindowListener.
  int AddWindowListener(std::function<void(const WindowEvent&)> listener);
  void RemoveWindowListener(int id);
  void DispatchWindowEvent(const WindowEvent& e);

  // Turns SDL polling off (tests that inject input while a window exists) or back on.
  void SetPollPlatform(bool poll) { pollPlatform_ = poll; }
  // While set, the platform's device and focus events are dropped (a replay supplies them) and only quitting,
  // closing and resizing the window still come through.
  void SetPlatformInputIgnored(bool ignored) { platformInputIgnored_ = ignored; }
  // Called with every window event as it is dispatched (recording).
  void SetWindowEventTap(std::function<void(const WindowEvent&)> tap) { windowEventTap_ = std::move(tap); }

 private:
  friend class ControlsKit;
  struct Backend;
  struct KitControl {
    enum class Kind { Axis, DualAxis, Button } kind = Kind::Axis;
    DualAxisBinding axes;  // an axis uses axes.x
    ButtonBinding button;
    Vector2 pointer{0.0f};
    bool pointerHeld = false;
    bool heldLastFrame = false;
  };
  KitControl* FindControl(std::string_view name);
  KitControl& Control(std::string_view name, KitControl::Kind kind);
  float Evaluate(const AxisBinding& b) const;
  bool EvaluateButton(const KitControl& c) const;
  void PollPlatform();

  InputState state_;
  std::map<std::string, KitControl, std::less<>> controls_;
  std::vector<std::pair<int, std::function<void(const WindowEvent&)>>> windowListeners_;
  int nextListenerId_ = 1;
  bool pollPlatform_ = true;
  bool platformInputIgnored_ = false;
  std::function<void(const WindowEvent&)> windowEventTap_;
  bool defaultsInstalled_ = false;
  Backend* backend_ = nullptr;  // SDL state (engine/input/sdl_input.cpp)
};

// ---------------------------------------------------------------------------------------------------------------
// Input: the current engine's input state, read from anywhere during a frame. Without an engine everything
// reads as released.

class Input {
 public:
  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  static bool anyKey();
  static bool anyKeyDown();

  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static Vector2 mousePosition();
  static Vector2 mouseScrollDelta();

  static int touchCount();
  static Touch GetTouch(int index);
  static const std::vector<Touch>& touches();

  static bool gamepadConnected();
  static bool GetGamepadButton(GamepadButton button);
  static bool GetGamepadButtonDown(GamepadButton button);
  static bool GetGamepadButtonUp(GamepadButton button);
  static float GetGamepadAxis(GamepadAxis axis);

  // The state of the current engine (created on first use), for injection: Input::state().InjectKey(...).
  static InputState& state();
};

}  // namespace engine
