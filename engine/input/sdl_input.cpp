// SDL back end of the input subsystem: event translation into InputState, window events, game controllers.
#include <algorithm>
#include <cmath>

#include <SDL.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/render/render.h"

namespace engine {

// Drains the SDL event queue and turns each event into calls on `state_`, a window event or a quit
// request. `PollPlatform` drives it: it starts controller support on its first run with video up,
// then handles the queue until it is empty and finally passes the render size to `state_`. The
// free functions are stateless translators for keys, buttons, axes and coordinates; a code they
// don't know becomes a "none" value that the loop drops. `Backend` holds what must survive between
// polls: the one open controller, which `Rumble` also uses, and the instance id that later
// controller events are matched against.
struct InputSystem::Backend {
  bool controllersInitialised = false;
  SDL_GameController* controller = nullptr;
  SDL_JoystickID controllerId = -1;
};

namespace {

// The range checks add an offset to the first enumerator, so the letters, digits, F keys and
// keypad digits of `KeyCode` must each stay consecutive and in SDL's order. For example, SDLK_c is
// 2 past SDLK_a and gives `KeyCode::A` + 2. A key found nowhere gives `None`, which the caller
// does not inject.
KeyCode MapKey(SDL_Keycode sym, SDL_Scancode scan) {
  if (sym >= SDLK_a && sym <= SDLK_z)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (sym - SDLK_a));
  if (sym >= SDLK_0 && sym <= SDLK_9)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (sym - SDLK_0));
  if (sym >= SDLK_F1 && sym <= SDLK_F12)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (sym - SDLK_F1));
  // SDL numbers keypad 0 after keypad 9, so it can't be part of this range and has its own case
  // below.
  if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad1) + (sym - SDLK_KP_1));
  switch (sym) {
    case SDLK_SPACE:
      return KeyCode::Space;
    case SDLK_RETURN:
      return KeyCode::Return;
    case SDLK_ESCAPE:
      return KeyCode::Escape;
    case SDLK_AC_BACK:
      return KeyCode::Escape;  // the phone's back key
    case SDLK_BACKSPACE:
      return KeyCode::Backspace;
    case SDLK_TAB:
      return KeyCode::Tab;
    case SDLK_DELETE:
      return KeyCode::Delete;
    case SDLK_INSERT:
      return KeyCode::Insert;
    case SDLK_HOME:
      return KeyCode::Home;
    case SDLK_END:
      return KeyCode::End;
    case SDLK_PAGEUP:
      return KeyCode::PageUp;
    case SDLK_PAGEDOWN:
      return KeyCode::PageDown;
    case SDLK_LEFT:
      return KeyCode::LeftArrow;
    case SDLK_RIGHT:
      return KeyCode::RightArrow;
    case SDLK_UP:
      return KeyCode::UpArrow;
    case SDLK_DOWN:
      return KeyCode::DownArrow;
    case SDLK_LSHIFT:
      return KeyCode::LeftShift;
    case SDLK_RSHIFT:
      return KeyCode::RightShift;
    case SDLK_LCTRL:
      return KeyCode::LeftControl;
    case SDLK_RCTRL:
      return KeyCode::RightControl;
    case SDLK_LALT:
      return KeyCode::LeftAlt;
    case SDLK_RALT:
      return KeyCode::RightAlt;
    case SDLK_MINUS:
      return KeyCode::Minus;
    case SDLK_EQUALS:
      return KeyCode::Equals;
    case SDLK_COMMA:
      return KeyCode::Comma;
    case SDLK_PERIOD:
      return KeyCode::Period;
    case SDLK_SLASH:
      return KeyCode::Slash;
    case SDLK_SEMICOLON:
      return KeyCode::Semicolon;
    case SDLK_QUOTE:
      return KeyCode::Quote;
    case SDLK_LEFTBRACKET:
      return KeyCode::LeftBracket;
    case SDLK_RIGHTBRACKET:
      return KeyCode::RightBracket;
    case SDLK_BACKSLASH:
      return KeyCode::Backslash;
    case SDLK_BACKQUOTE:
      return KeyCode::BackQuote;
    case SDLK_KP_0:
      return KeyCode::Keypad0;
    case SDLK_KP_ENTER:
      return KeyCode::KeypadEnter;
    case SDLK_KP_PLUS:
      return KeyCode::KeypadPlus;
    case SDLK_KP_MINUS:
      return KeyCode::KeypadMinus;
    default:
      break;
  }
  // A back key may arrive with a keycode that is not listed above; its scancode still identifies
  // it.
  return scan == SDL_SCANCODE_AC_BACK ? KeyCode::Escape : KeyCode::None;
}

// `Count` stands for "no such button" and must be checked before the result is injected, as
// `PollPlatform` does. The face buttons are mapped by position, so A, the lowest one, is `South`.
GamepadButton MapButton(Uint8 b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A:
      return GamepadButton::South;
    case SDL_CONTROLLER_BUTTON_B:
      return GamepadButton::East;
    case SDL_CONTROLLER_BUTTON_X:
      return GamepadButton::West;
    case SDL_CONTROLLER_BUTTON_Y:
      return GamepadButton::North;
    case SDL_CONTROLLER_BUTTON_BACK:
      return GamepadButton::Back;
    case SDL_CONTROLLER_BUTTON_GUIDE:
      return GamepadButton::Guide;
    case SDL_CONTROLLER_BUTTON_START:
      return GamepadButton::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
      return GamepadButton::LeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
      return GamepadButton::RightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return GamepadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return GamepadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return GamepadButton::DPadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return GamepadButton::DPadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return GamepadButton::DPadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return GamepadButton::DPadRight;
    default:
      return GamepadButton::Count;
  }
}

// The window events refer to, else the one holding the GL context, else the first one.
SDL_Window* WindowOf(Uint32 windowId) {
  // SDL never gives a window the id 0, so 0 means "no particular window" and goes straight to the
  // fallbacks. The result can still be null; `ScaleOf` accepts that.
  SDL_Window* w = windowId ? SDL_GetWindowFromID(windowId) : nullptr;
  if (!w) w = SDL_GL_GetCurrentWindow();
  if (!w) w = SDL_GetWindowFromID(1);
  return w;
}

// Window size in points and drawable size in pixels (they differ on high-density screens).
struct WindowScale {
  int pointsW = 0, pointsH = 0, pixelsW = 0, pixelsH = 0;
  // Must hold before dividing by the point sizes; a default-constructed scale, which is also what
  // a null window gives, fails it.
  bool valid() const { return pointsW > 0 && pointsH > 0 && pixelsW > 0 && pixelsH > 0; }
};

WindowScale ScaleOf(SDL_Window* w) {
  WindowScale s;
  if (!w) return s;
  SDL_GetWindowSize(w, &s.pointsW, &s.pointsH);
  SDL_GL_GetDrawableSize(w, &s.pixelsW, &s.pixelsH);
  // Without a usable drawable size, one point counts as one pixel.
  if (s.pixelsW <= 0 || s.pixelsH <= 0) {
    s.pixelsW = s.pointsW;
    s.pixelsH = s.pointsH;
  }
  return s;
}

// SDL mouse coordinates (points, origin top left) to screen pixels (origin bottom left, in the render size,
// which differs from the window when the picture is scaled).
Vector2 MousePixels(const WindowScale& s, int x, int y) {
  float px = static_cast<float>(x), py = static_cast<float>(y);
  // A window of 800x600 points with 1600x1200 pixels turns (100, 50) into (200, 100) before the
  // conversion to screen coordinates. With an invalid scale the point is passed on unscaled, which
  // avoids a division by zero.
  if (s.valid()) {
    px *= static_cast<float>(s.pixelsW) / static_cast<float>(s.pointsW);
    py *= static_cast<float>(s.pixelsH) / static_cast<float>(s.pointsH);
  }
  return Screen::WindowToScreenPoint(px, py);
}

// SDL touch coordinates (0..1 of the window, origin top left) to screen pixels.
Vector2 TouchPixels(const WindowScale& s, float x, float y) {
  // The input is already a fraction, so only the pixel size matters: 0.5 across 1600 pixels is
  // 800. A scale of zeros would put every touch at the window's origin, so the caller replaces an
  // invalid scale first.
  return Screen::WindowToScreenPoint(x * static_cast<float>(s.pixelsW), y * static_cast<float>(s.pixelsH));
}

// Finger ids are only meaningful per device, so both go into the key: finger 2 on device 5 gives 2
// * 1000003 + 5 = 2000011. Begin, move and end of one touch carry the same pair and therefore the
// same key.
int64_t FingerKey(SDL_TouchID device, SDL_FingerID finger) {
  return static_cast<int64_t>(finger) * 1000003 + static_cast<int64_t>(device);
}

float AxisValue(SDL_GameControllerAxis axis, Sint16 raw) {
  // The raw range is lopsided: -32768 / 32767 is slightly below -1, and above 1 once a Y axis is
  // negated. The clamp at the end brings both back to the limit.
  float v = static_cast<float>(raw) / 32767.0f;
  if (axis == SDL_CONTROLLER_AXIS_LEFTY || axis == SDL_CONTROLLER_AXIS_RIGHTY) v = -v;  // up is positive
  return math::Clamp(v, -1.0f, 1.0f);
}

// As with `MapButton`, `Count` means "not mapped" and must not be injected.
GamepadAxis MapAxis(Uint8 a) {
  switch (a) {
    case SDL_CONTROLLER_AXIS_LEFTX:
      return GamepadAxis::LeftX;
    case SDL_CONTROLLER_AXIS_LEFTY:
      return GamepadAxis::LeftY;
    case SDL_CONTROLLER_AXIS_RIGHTX:
      return GamepadAxis::RightX;
    case SDL_CONTROLLER_AXIS_RIGHTY:
      return GamepadAxis::RightY;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
      return GamepadAxis::LeftTrigger;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
      return GamepadAxis::RightTrigger;
    default:
      return GamepadAxis::Count;
  }
}

}  // namespace

InputSystem::InputSystem() : backend_(new Backend) {}

InputSystem::~InputSystem() {
  if (backend_->controller) SDL_GameControllerClose(backend_->controller);
  delete backend_;
}

bool InputSystem::Rumble(float low, float high, float seconds) {
  // Written as `!(seconds > 0.0f)` so that a NaN duration is refused along with zero and negative
  // ones.
  if (!backend_ || !backend_->controller || platformInputIgnored_ || !(seconds > 0.0f)) return false;
  // NaN has to be replaced before the clamp, which would let it through to an undefined integer
  // conversion. Infinity also becomes 0, not full strength. A strength of 0.5 gives 32767.
  auto motor = [](float v) { return static_cast<Uint16>(std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f) * 65535.0f); };
  // The cap comes before the conversion, so a huge or infinite duration becomes 10000 ms instead
  // of overflowing.
  Uint32 ms = static_cast<Uint32>(std::min(seconds, 10.0f) * 1000.0f);
  return SDL_GameControllerRumble(backend_->controller, motor(low), motor(high), ms) == 0;
}

// Can be called without an engine or an input subsystem; both cases return false, just like a pad
// that can't rumble.
bool InputSystem::RumbleGamepad(float low, float high, float seconds) {
  if (!Engine::Exists()) return false;
  InputSystem* input = Engine::Current().FindSubsystem<InputSystem>();
  return input && input->Rumble(low, high, seconds);
}

void InputSystem::PollPlatform() {
  // Headless: no window, no events; only injected input counts.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  Backend& b = *backend_;
  if (!b.controllersInitialised) {
    // Set before the attempt, so a failure is logged once and not retried on every poll. Pads
    // already plugged in are announced by SDL as added events after this start and take the same
    // path as later ones.
    b.controllersInitialised = true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
      Log::Warning("Game controllers are not available: {}", SDL_GetError());
  }

  // Fallback scale for finger events whose own window gives no valid one; a size change in the
  // loop refreshes it.
  WindowScale screen = ScaleOf(WindowOf(0));

  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // Ignored events are still taken off the queue, so they can't pile up and be replayed when
    // platform input counts again.
    if (platformInputIgnored_ && e.type != SDL_QUIT && e.type != SDL_WINDOWEVENT) continue;
    switch (e.type) {
      case SDL_QUIT:
        Engine::Current().Quit();
        break;
      case SDL_WINDOWEVENT: {
        WindowEvent we;
        switch (e.window.event) {
          // SDL sends this for every size change, whether made by the user or the program. The
          // event reports pixels, not points: 800x600 points at double density arrives as
          // 1600x1200.
          case SDL_WINDOWEVENT_SIZE_CHANGED: {
            WindowScale s = ScaleOf(WindowOf(e.window.windowID));
            we.type = WindowEvent::Type::Resized;
            we.width = s.pixelsW;
            we.height = s.pixelsH;
            screen = s;
            break;
          }
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            // `continue` goes on to the next SDL event and skips the dispatch below; a `break`
            // would leave only the inner switch and dispatch an event with no type set. Size
            // changes and close requests are let through even while platform input is ignored.
            if (platformInputIgnored_) continue;
            we.type = WindowEvent::Type::FocusGained;
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            if (platformInputIgnored_) continue;
            we.type = WindowEvent::Type::FocusLost;
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
            if (platformInputIgnored_) continue;
            we.type = WindowEvent::Type::Minimized;
            break;
          case SDL_WINDOWEVENT_RESTORED:
            if (platformInputIgnored_) continue;
            we.type = WindowEvent::Type::Restored;
            break;
          case SDL_WINDOWEVENT_CLOSE:
            we.type = WindowEvent::Type::CloseRequested;
            break;
          default:
            continue;
        }
        DispatchWindowEvent(we);
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        // A held key makes SDL repeat the key-down; dropping the repeats leaves one press and one
        // release.
        if (e.key.repeat) break;
        KeyCode k = MapKey(e.key.keysym.sym, e.key.keysym.scancode);
        if (k != KeyCode::None) state_.InjectKey(k, e.type == SDL_KEYDOWN);
        break;
      }
      case SDL_MOUSEMOTION:
        // SDL also makes up mouse events from touches and gives them this id. The mark is renewed
        // with each motion and each mapped button, so it describes the latest source.
        state_.MarkMouseFromTouch(e.motion.which == SDL_TOUCH_MOUSEID);
        state_.InjectMouseMove(MousePixels(ScaleOf(WindowOf(e.motion.windowID)), e.motion.x, e.motion.y));
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        int button = e.button.button == SDL_BUTTON_LEFT     ? kMouseLeft
                     : e.button.button == SDL_BUTTON_RIGHT  ? kMouseRight
                     : e.button.button == SDL_BUTTON_MIDDLE ? kMouseMiddle
                                                            : -1;
        // Extra buttons leave before the touch mark is updated, so they change nothing in the
        // state.
        if (button < 0) break;
        state_.MarkMouseFromTouch(e.button.which == SDL_TOUCH_MOUSEID);
        state_.InjectMouseButton(button, e.type == SDL_MOUSEBUTTONDOWN,
                                 MousePixels(ScaleOf(WindowOf(e.button.windowID)), e.button.x, e.button.y));
        break;
      }
      case SDL_MOUSEWHEEL:
        if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
        // The precise values keep fractions of a notch, which smooth-scrolling devices send.
        state_.InjectMouseWheel(Vector2(e.wheel.preciseX, e.wheel.preciseY));
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;  // made up from the mouse; the mouse path has it
        WindowScale s = ScaleOf(WindowOf(e.tfinger.windowID));
        if (!s.valid()) s = screen;
        Vector2 p = TouchPixels(s, e.tfinger.x, e.tfinger.y);
        int64_t id = FingerKey(e.tfinger.touchId, e.tfinger.fingerId);
        if (e.type == SDL_FINGERDOWN)
          state_.InjectTouchBegin(id, p);
        else if (e.type == SDL_FINGERMOTION)
          state_.InjectTouchMove(id, p);
        else
          state_.InjectTouchEnd(id, p);
        break;
      }
      case SDL_CONTROLLERDEVICEADDED:
        // In an added event `which` is a device index, while removal, button and axis events carry
        // an instance id. One pad is used at a time, so a second one is passed over while the
        // first is open.
        if (!b.controller && SDL_IsGameController(e.cdevice.which)) {
          b.controller = SDL_GameControllerOpen(e.cdevice.which);
          if (b.controller) {
            b.controllerId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(b.controller));
            state_.InjectGamepadConnected(true);
            Log::Info("Gamepad connected: {}",
                      SDL_GameControllerName(b.controller) ? SDL_GameControllerName(b.controller) : "?");
          }
        }
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        if (b.controller && e.cdevice.which == b.controllerId) {
          SDL_GameControllerClose(b.controller);
          b.controller = nullptr;
          b.controllerId = -1;
          // The disconnect is injected before the search, so a replacement pad shows up as a new
          // connection rather than a continuation of the old one.
          state_.InjectGamepadConnected(false);
          // Another pad that is still plugged in takes over.
          for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (!SDL_IsGameController(i)) continue;
            // If opening fails, `controller` stays null and the loop tries the next index; the
            // first pad that opens ends the search.
            if ((b.controller = SDL_GameControllerOpen(i)) != nullptr) {
              b.controllerId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(b.controller));
              state_.InjectGamepadConnected(true);
              break;
            }
          }
        }
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        // Only the open pad's events count; input from other pads is dropped here and in the axis
        // case below.
        if (e.cbutton.which == b.controllerId) {
          GamepadButton g = MapButton(e.cbutton.button);
          if (g != GamepadButton::Count) state_.InjectGamepadButton(g, e.type == SDL_CONTROLLERBUTTONDOWN);
        }
        break;
      case SDL_CONTROLLERAXISMOTION:
        if (e.caxis.which == b.controllerId) {
          GamepadAxis a = MapAxis(e.caxis.axis);
          if (a != GamepadAxis::Count)
            state_.InjectGamepadAxis(
                a, AxisValue(static_cast<SDL_GameControllerAxis>(e.caxis.axis), e.caxis.value));
        }
        break;
      default:
        break;
    }
  }
  // The render size (the window's drawable size, or the resolution the game chose).
  state_.SetScreenSize(Screen::width(), Screen::height());
}

}  // namespace engine
