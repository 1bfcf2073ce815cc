/*
 * Polls the steering axis each frame and tints two arrow images to match, remembering whether one
 * is lit.
 */
#include "game/combat/dpad_joystick.h"

#include "engine/input/controls_kit.h"
#include "engine/ui/graphics.h"

namespace tidewing {

namespace {
void Paint(const engine::Ref<engine::ui::Image>& image, const engine::Color& color) {
  if (engine::ui::Image* i = image.get()) i->color = color;
}
}  // namespace

void DPadJoyStick::ResetColor() {
  Paint(arrowLeft, normal);
  Paint(arrowRight, normal);
}

void DPadJoyStick::Start() { ResetColor(); }

void DPadJoyStick::Update() {
  float a = engine::ControlsKit::GetAxis(kAxis);
  // Exact comparison: a partial push such as 0.8 lights neither arrow and counts as released.
  if (a == -1.0f) {
    isPressing_ = true;
    Paint(arrowLeft, pressed);
    Paint(arrowRight, normal);
  } else if (a == 1.0f) {
    isPressing_ = true;
    Paint(arrowLeft, normal);
    Paint(arrowRight, pressed);
  } else if (isPressing_) {
    // Runs once per release, so idle frames leave the colours alone.
    ResetColor();
    isPressing_ = false;
  }
}

}  // namespace tidewing
