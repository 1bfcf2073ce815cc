#include "tests/engine/ui/support.h"

namespace {

using namespace engine;
using namespace uitest;

// The game's layout: a stick at the bottom left, the fire button at the bottom right.
class Controls : public UITest {
 protected:
  Controls() {
    stick = &ui::CreateTouchStick(canvas.transform(), "Stick");
    stick->GetComponent<ui::RectTransform>()->Place({0, 0}, {0, 0}, {60, 60},
                                                    {200, 200});  // centre (160, 160)
    fire = &ui::CreateTouchButton(canvas.transform(), "Fire");
    fire->GetComponent<ui::RectTransform>()->Place({1, 0}, {1, 0}, {-60, 70},
                                                   {180, 180});  // centre (1130, 160)
  }
  GameObject& canvas = ui::CreateCanvas();
  ui::TouchStick* stick = nullptr;
  ui::TouchButton* fire = nullptr;
};

TEST_F(Controls, StickReadsMinusOneAtFullLeftAndZeroWhenReleased) {
  in().InjectTouchBegin(10, {160, 160});
  Frame();
  EXPECT_EQ(ControlsKit::GetDualAxis("DPad"), Vector2(0, 0));
  in().InjectTouchMove(10, {-400, 160});  // far past the left edge
  Frame();
  EXPECT_EQ(ControlsKit::GetDualAxis("DPad"), Vector2(-1, 0));
  EXPECT_EQ(ControlsKit::GetAxis("Horizontal"), -1.0f);
  EXPECT_EQ(stick->knob->anchoredPosition, Vector2(-100, 0));
  in().InjectTouchMove(10, {210, 160});  // half way to the right
  Frame();
  EXPECT_NEAR(ControlsKit::GetAxis("Horizontal"), 0.5f, 1e-6f);
  in().InjectTouchEnd(10, {210, 160});
  Frame();
  EXPECT_EQ(ControlsKit::GetDualAxis("DPad"), Vector2(0, 0));
  EXPECT_EQ(ControlsKit::GetAxis("Horizontal"), 0.0f);
  EXPECT_EQ(stick->knob->anchoredPosition, Vector2(0, 0));
  // Past the edge a little off the axis: the steering axis is exactly -1; the stick's vector has length 1.
  in().InjectTouchBegin(11, {160, 160});
  Frame();
  in().InjectTouchMove(11, {-400, 200});
  Frame();
  EXPECT_EQ(ControlsKit::GetAxis("Horizontal"), -1.0f);
  EXPECT_GT(ControlsKit::GetDualAxis("DPad").x, -1.0f);
  EXPECT_NEAR(glm::length(ControlsKit::GetDualAxis("DPad")), 1.0f, 1e-6f);
  // Diagonals are limited to length 1.
  in().InjectTouchMove(11, {160 + 300, 160 + 300});
  Frame();
  EXPECT_NEAR(glm::length(ControlsKit::GetDualAxis("DPad")), 1.0f, 1e-6f);
}

TEST_F(Controls, StickAndFireFollowTwoFingersIndependently) {
  in().InjectTouchBegin(100, {160, 160});
  Frame();
  in().InjectTouchBegin(200, {1130, 160});
  in().InjectTouchMove(100, {60, 160});
  Frame();
  EXPECT_EQ(ControlsKit::GetAxis("Horizontal"), -1.0f);
  EXPECT_TRUE(ControlsKit::GetButton("btn_Shooting"));
  EXPECT_TRUE(ControlsKit::GetButtonDown("btn_Shooting"));

  // The steering finger slides over the fire button: it still belongs to the stick.
  in().InjectTouchMove(100, {1130, 160});
  Frame();
  EXPECT_EQ(ControlsKit::GetAxis("Horizontal"), 1.0f);
  EXPECT_TRUE(fire->isHeld());

  // Lifting the fire finger stops firing and leaves the stick alone, and the other way round.
  in().InjectTouchEnd(200, {1130, 160});
  Frame();
  EXPECT_FALSE(ControlsKit::GetButton("btn_Shooting"));
  EXPECT_TRUE(ControlsKit::GetButtonUp("btn_Shooting"));
  EXPECT_EQ(ControlsKit::GetAxis("Horizontal"), 1.0f);
  in().InjectTouchBegin(201, {1130, 160});
  in().InjectTouchEnd(100, {1130, 160});
  Frame();
  EXPECT_EQ(ControlsKit::GetAxis("Horizontal"), 0.0f);
  EXPECT_TRUE(ControlsKit::GetButton("btn_Shooting"));
  // A finger that starts on the fire button and slides onto the stick keeps firing and does not steer.
  in().InjectTouchMove(201, {160, 160});
  Frame();
  EXPECT_TRUE(ControlsKit::GetButton("btn_Shooting"));
  EXPECT_EQ(ControlsKit::GetAxis("Horizontal"), 0.0f);
}

TEST_F(Controls, MouseAndKeyboardDriveTheSameNames) {
  in().InjectMouseButton(kMouseLeft, true, {160, 160});
  Frame();
  in().InjectMouseMove({360, 160});
  Frame();
  EXPECT_EQ(ControlsKit::GetAxis("Horizontal"), 1.0f);
  in().InjectKey(KeyCode::A, true);  // equal deflections: the keys win
  Frame();
  EXPECT_EQ(ControlsKit::GetAxis("Horizontal"), -1.0f);
  in().InjectMouseButton(kMouseLeft, false, {360, 160});
  Frame();
  EXPECT_EQ(ControlsKit::GetAxis("Horizontal"), -1.0f);
  in().InjectKey(KeyCode::A, false);
  in().InjectKey(KeyCode::Space, true);
  Frame();
  EXPECT_TRUE(ControlsKit::GetButton("btn_Shooting"));
  EXPECT_FALSE(fire->isHeld());
}

TEST_F(Controls, HidingAControlReleasesIt) {
  in().InjectTouchBegin(1, {1130, 160});
  in().InjectTouchBegin(2, {160, 160});
  Frame();
  in().InjectTouchMove(2, {0, 160});
  Frame();
  EXPECT_TRUE(ControlsKit::GetButton("btn_Shooting"));
  fire->gameObject().SetActive(false);
  stick->gameObject().SetActive(false);
  Frame();
  EXPECT_FALSE(ControlsKit::GetButton("btn_Shooting"));
  EXPECT_EQ(ControlsKit::GetAxis("Horizontal"), 0.0f);
  // Shown again while the fingers are still down: the old fingers do not grab them.
  fire->gameObject().SetActive(true);
  stick->gameObject().SetActive(true);
  Frame();
  EXPECT_FALSE(ControlsKit::GetButton("btn_Shooting"));
  EXPECT_EQ(ControlsKit::GetAxis("Horizontal"), 0.0f);
}

TEST_F(Controls, DPadGivesExactSides) {
  stick->gameObject().SetActive(false);
  auto& pad = ui::CreateImage(canvas.transform(), "DPad").gameObject().AddComponent<ui::TouchDPad>();
  pad.GetComponent<ui::RectTransform>()->Place({0, 0}, {0, 0}, {0, 0}, {300, 100});  // centre (150, 50)
  in().InjectTouchBegin(7, {20, 50});
  Frame();
  EXPECT_EQ(ControlsKit::GetAxis("Horizontal"), -1.0f);
  EXPECT_EQ(ControlsKit::GetDualAxis("DPad"), Vector2(-1, 0));
  in().InjectTouchMove(7, {160, 90});  // the centre band
  Frame();
  EXPECT_EQ(ControlsKit::GetAxis("Horizontal"), 0.0f);
  in().InjectTouchMove(7, {290, 10});
  Frame();
  EXPECT_EQ(ControlsKit::GetAxis("Horizontal"), 1.0f);
  EXPECT_EQ(ControlsKit::GetDualAxis("DPad").y, 0.0f);  // left/right only
  in().InjectTouchEnd(7, {290, 10});
  Frame();
  EXPECT_EQ(ControlsKit::GetAxis("Horizontal"), 0.0f);
}

}  // namespace
