// Lights the arrow of the on-screen D-pad on the side the steering axis is pushed fully to.
#pragma once

#include "engine/core/core.h"

namespace engine::ui {
class Image;
}

namespace tidewing {

class DPadJoyStick : public engine::Component {
 public:
  static constexpr const char* kAxis = "Horizontal";

  engine::Ref<engine::ui::Image> arrowLeft;
  engine::Ref<engine::ui::Image> arrowRight;
  engine::Color normal{1.0f, 1.0f, 1.0f, 0.45f};
  engine::Color pressed{1.0f, 0.82f, 0.25f, 1.0f};

  // Both arrows in `normal`.
  void ResetColor();
  bool isPressing() const { return isPressing_; }

  void Start() override;
  void Update() override;

 private:
  bool isPressing_ = false;
};

}  // namespace tidewing
