// engine/input: the input subsystem, which owns an engine's input state, polls the platform and dispatches
// window events.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/input/codes.h"
#include "engine/input/controls_kit.h"
#include "engine/input/devices.h"

namespace engine {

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

  // Shakes the connected gamepad's low- and high-frequency motors (0..1) for `seconds`; a later call replaces
  // the running one. False when there is no pad, it has no motors, or there is no window (headless runs).
  bool Rumble(float low, float high, float seconds);
  // Shorthand for the current engine's input (false without one).
  static bool RumbleGamepad(float low, float high, float seconds);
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

}  // namespace engine
