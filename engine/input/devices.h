// engine/input: the devices' frame-by-frame state (keyboard, mouse, touches, gamepad), fed by events, and
// Input, which reads the current engine's state from anywhere.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/codes.h"

namespace engine {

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
