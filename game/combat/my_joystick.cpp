/*
 * Start turns the texture's placement into a resting pixel rectangle and, for the knob, its travel
 * limits. Update then lets a finger claim the control and turns the finger's offset into
 * `position`; ResetJoystick brings it back to rest when that finger lifts or no touches remain.
 * The joysticks share one static list, through which a claimed finger is released by the others,
 * and the first Update that finds the flag cleared rebuilds it.
 */
#include "game/combat/my_joystick.h"

#include <cmath>

#include "engine/input/codes.h"
#include "engine/input/devices.h"
#include "engine/render/screen.h"

namespace tidewing {

using engine::Rect;
using engine::Vector2;
using engine::Vector3;
namespace math = engine::math;

// Spans the positions the knob's corner may take, half the texture's size each way; Start leaves
// these limits at zero for a touch pad.
Rect MyJoystick::getBoundary() const {
  return Rect(guiBoundary_.min.x, guiBoundary_.min.y, guiBoundary_.max.x - guiBoundary_.min.x,
              guiBoundary_.max.y - guiBoundary_.min.y);
}

void MyJoystick::Disable() {
  gameObject().SetActive(false);
  enumeratedJoysticks = false;
}

// The tap count and its time window are left alone, so that lifting the finger between two quick
// taps does not lose the count.
void MyJoystick::ResetJoystick() {
  if (engine::ui::ScreenTexture* g = gui_.get()) {
    g->pixelInset = defaultRect_;
    if (touchPad) g->color.a = 0.15f;
  }
  lastFingerId_ = -1;
  position = Vector2(0.0f);
  fingerDownPos_ = Vector2(0.0f);
}

void MyJoystick::LatchedFinger(int fingerId) {
  if (lastFingerId_ == fingerId) ResetJoystick();
}

// A joystick that appears or goes away (also across scenes) makes the list be gathered again.
void MyJoystick::OnEnable() { enumeratedJoysticks = false; }
void MyJoystick::OnDisable() { enumeratedJoysticks = false; }

void MyJoystick::Start() {
  gui_ = GetComponent<engine::ui::ScreenTexture>();
  engine::Transform& t = transform();
  Vector3 p = t.position();
  if (engine::ui::ScreenTexture* g = gui_.get()) {
    defaultRect_ = g->pixelInset;
    // The transform's x and y act as fractions of the screen: 0.5 on a screen 800 pixels wide
    // shifts the rectangle by 400.
    defaultRect_.x += p.x * static_cast<float>(engine::Screen::width());
    defaultRect_.y += p.y * static_cast<float>(engine::Screen::height());
  }
  t.SetPosition(Vector3(0.0f, 0.0f, p.z));

  if (!touchPad) {
    guiTouchOffset_ = Vector2(defaultRect_.width * 0.25f, defaultRect_.height * 0.25f);
    guiCenter_ = Vector2(defaultRect_.x + guiTouchOffset_.x, defaultRect_.y + guiTouchOffset_.y);
    // A knob 100 wide resting at x 40 gets offset 25, centre 65 and limits 15 to 65, so the right
    // stop reads (65 + 25 - 65) / 25 = 1.
    guiBoundary_.min = Vector2(defaultRect_.x - guiTouchOffset_.x, defaultRect_.y - guiTouchOffset_.y);
    guiBoundary_.max = Vector2(defaultRect_.x + guiTouchOffset_.x, defaultRect_.y + guiTouchOffset_.y);
  } else if (gui_ && gui_->texture) {
    touchZone = defaultRect_;
  }
}

void MyJoystick::Update() {
  if (!enumeratedJoysticks) {
    joysticks.clear();
    for (MyJoystick* j : engine::Engine::Current().FindObjectsOfType<MyJoystick>()) joysticks.emplace_back(j);
    enumeratedJoysticks = true;
  }

  if (tapTimeWindow_ > 0.0f) {
    tapTimeWindow_ -= engine::Time::deltaTime();
  } else {
    tapCount = 0;
  }

  engine::ui::ScreenTexture* g = gui_.get();
  const std::vector<engine::Touch>& touches = engine::Input::touches();
  if (touches.empty()) {
    ResetJoystick();
  } else {
    for (const engine::Touch& touch : touches) {
      Vector2 guiTouchPos = touch.position - guiTouchOffset_;
      bool shouldLatch = touchPad ? touchZone.Contains(touch.position) : (g && g->HitTest(touch.position));

      // The finger that already holds the control is not claimed again, otherwise holding it would
      // add a tap on every frame.
      if (shouldLatch && (lastFingerId_ == -1 || lastFingerId_ != touch.fingerId)) {
        if (touchPad) {
          if (g) g->color.a = 0.3f;
          lastFingerId_ = touch.fingerId;
          fingerDownPos_ = touch.position;
        }
        lastFingerId_ = touch.fingerId;
        if (tapTimeWindow_ > 0.0f) {
          ++tapCount;
        } else {
          tapCount = 1;
          tapTimeWindow_ = tapTimeDelta;
        }
        // A finger belongs to one joystick at a time.
        for (const engine::Ref<MyJoystick>& other : joysticks) {
          if (MyJoystick* j = other.get(); j && j != this) j->LatchedFinger(touch.fingerId);
        }
      }

      if (lastFingerId_ == touch.fingerId) {
        if (touch.tapCount > tapCount) tapCount = touch.tapCount;
        if (touchPad) {
          float halfW = 0.5f * touchZone.width, halfH = 0.5f * touchZone.height;
          position.x = halfW > 0.0f ? math::Clamp((touch.position.x - fingerDownPos_.x) / halfW, -1.0f, 1.0f) : 0.0f;
          position.y = halfH > 0.0f ? math::Clamp((touch.position.y - fingerDownPos_.y) / halfH, -1.0f, 1.0f) : 0.0f;
        } else if (g) {
          g->pixelInset.x = math::Clamp(guiTouchPos.x, guiBoundary_.min.x, guiBoundary_.max.x);
          g->pixelInset.y = math::Clamp(guiTouchPos.y, guiBoundary_.min.y, guiBoundary_.max.y);
        }
        if (touch.phase == engine::TouchPhase::Ended || touch.phase == engine::TouchPhase::Canceled) ResetJoystick();
      }
    }
  }

  if (!touchPad && g) {
    // Read from the inset after the touches are handled: a lifted finger has already reset it, so
    // the axes return to 0 in the same frame.
    position.x = guiTouchOffset_.x > 0.0f ? (g->pixelInset.x + guiTouchOffset_.x - guiCenter_.x) / guiTouchOffset_.x : 0.0f;
    position.y = guiTouchOffset_.y > 0.0f ? (g->pixelInset.y + guiTouchOffset_.y - guiCenter_.y) / guiTouchOffset_.y : 0.0f;
  }
  position.x = ApplyDeadZone(position.x, deadZone.x);
  position.y = ApplyDeadZone(position.y, deadZone.y);
}

// With `normalize` the range outside the dead zone is stretched to start at 0: 0.6 with a zone of
// 0.2 gives 0.4 / 0.8 = 0.5. Without it the output jumps from 0 to the zone's edge.
float MyJoystick::ApplyDeadZone(float value, float zone) const {
  float magnitude = std::fabs(value);
  if (magnitude < zone) return 0.0f;
  if (!normalize) return value;
  // A dead zone of the whole range leaves nothing to rescale.
  if (zone >= 1.0f) return 0.0f;
  return math::Sign(value) * (magnitude - zone) / (1.0f - zone);
}

}  // namespace tidewing
