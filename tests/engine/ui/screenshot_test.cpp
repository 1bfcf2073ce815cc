// A sample canvas drawn off-screen: panel, title, buttons, a bar, the stick and the fire button, a toggle and
// an immediate-mode window. Writes the picture to $TIDEWING_UI_SCREENSHOT (for looking at) and checks pixels.
#include <cstdlib>

#include "tests/engine/ui/support.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace engine;
using namespace uitest;

// An immediate-mode window, declared anew on each OnGUI call. The rectangle that Window returns is
// stored and passed in again next time, so the window's place lives in this component.
struct FpsWindow : Component {
  Rect rect{10, 80, 90, 40};
  void OnGUI() override {
    ui::Gui::SetColor(Color(0.3f, 1.0f, 0.3f, 1.0f));
    rect = ui::Gui::Window(0, rect, [&](int) {
      ui::GUIStyle s;
      s.alignment = ui::TextAnchor::MiddleCenter;
      // Coordinates inside the window start at its own corner, so the label's box begins at 0, 0
      // and not at rect.x, rect.y.
      ui::Gui::Label(Rect(0, 0, rect.width, rect.height), "60.0 FPS", s);
    });
  }
};

// Sprites from the generated assets when they are there, plain colours otherwise.
std::shared_ptr<Texture> Sprite(const char* path) {
  // The result goes straight into the image; where it matters, BuildSampleCanvas looks at the
  // image's texture afterwards and picks a colour to suit.
  return ui::LoadSprite(path);
}

// Needs a live engine and a default font. Siblings draw in the order they are created, so the
// backdrop comes first. The test below reads pixels at fixed places, so moving or recolouring the
// backdrop, the panel, the bar or the stick means updating its coordinates too.
void BuildSampleCanvas() {
  GameObject& canvas = ui::CreateCanvas();
  auto& sky = ui::CreateImage(canvas.transform(), "Backdrop", nullptr, Color(0.16f, 0.45f, 0.62f, 1.0f));
  sky.rectTransform().Stretch();

  auto& panel =
      ui::CreateImage(canvas.transform(), "Panel", Sprite("UI/Panel"), Color(0.13f, 0.21f, 0.35f, 0.95f));
  // The tint multiplies the sprite, so the dark blue meant for a plain panel gives way to white.
  if (panel.texture) panel.color = Color(1.0f);
  panel.type = ui::Image::Type::Sliced;
  panel.border = Vector4(32.0f);
  // At 1280x720 this covers x 360 to 920 and y 190 to 610.
  panel.rectTransform().Place({0.5f, 0.5f}, {0.0f, 40.0f}, {560.0f, 420.0f});

  auto& title = ui::CreateText(panel.transform(), "Title", "TIDEWING", 56.0f, ui::TextAnchor::UpperCenter);
  title.style = ui::Text::Style::Bold;
  title.outline = true;
  title.rectTransform().Place({0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, -28.0f}, {500.0f, 70.0f});
  auto& credits = ui::CreateText(panel.transform(), "Credits", "CREDITS : 20,000", 28.0f,
                                 ui::TextAnchor::UpperCenter, Color(1.0f, 0.85f, 0.3f, 1.0f));
  credits.shadow = true;
  // The title ends 28 + 70 = 98 below the panel's top, so starting at 104 leaves a gap of 6.
  credits.rectTransform().Place({0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, -104.0f}, {500.0f, 40.0f});

  auto& play = ui::CreateButton(panel.transform(), "Play", "PLAY", Sprite("UI/Button"),
                                Color(0.55f, 0.85f, 0.45f, 1.0f));
  auto& playImg = *play.GetComponent<ui::Image>();
  playImg.type = ui::Image::Type::Sliced;
  playImg.border = Vector4(40.0f);
  play.GetComponent<ui::RectTransform>()->Place({0.5f, 0.0f}, {0.5f, 0.0f}, {-130.0f, 110.0f},
                                                {220.0f, 80.0f});
  play.GetComponentInChildren<ui::Text>()->color = Color(0.1f, 0.2f, 0.1f, 1.0f);
  auto& shop = ui::CreateButton(panel.transform(), "Shop", "SHOP", Sprite("UI/Button"),
                                Color(0.95f, 0.75f, 0.35f, 1.0f));
  auto& shopImg = *shop.GetComponent<ui::Image>();
  shopImg.type = ui::Image::Type::Sliced;
  shopImg.border = Vector4(40.0f);
  // Centres 130 either side of the middle with a width of 220 leave a gap of 40 between the two
  // buttons.
  shop.GetComponent<ui::RectTransform>()->Place({0.5f, 0.0f}, {0.5f, 0.0f}, {130.0f, 110.0f},
                                                {220.0f, 80.0f});
  shop.GetComponentInChildren<ui::Text>()->color = Color(0.25f, 0.15f, 0.05f, 1.0f);
  shop.interactable = false;  // drawn in the disabled tint

  auto& sound = ui::CreateToggle(panel.transform(), "Sound");
  sound.GetComponent<ui::RectTransform>()->Place({0.0f, 0.0f}, {0.0f, 0.0f}, {40.0f, 30.0f}, {48.0f, 48.0f});
  auto& soundLabel =
      ui::CreateText(panel.transform(), "SoundLabel", "SOUND", 26.0f, ui::TextAnchor::MiddleLeft);
  // The box is 8 lower than the toggle's, but both are centred 54 above the panel's bottom: 34 +
  // 20 and 30 + 24.
  soundLabel.rectTransform().Place({0.0f, 0.0f}, {0.0f, 0.0f}, {100.0f, 34.0f}, {200.0f, 40.0f});

  // What comes back is the fill image; the dark background is its parent, fetched below to be
  // shaped and placed.
  auto& bar = ui::CreateBar(canvas.transform(), "HealthBar", Color(0.0f, 0.0f, 0.0f, 0.5f),
                            Color(0.3f, 0.9f, 0.35f, 1.0f), Sprite("UI/Bar"));
  bar.fillAmount = 0.65f;
  // The fill amount has to cut a sliced image as well, since the test expects the right end to be
  // dark.
  bar.type = ui::Image::Type::Sliced;
  bar.border = Vector4(16.0f, 0.0f, 16.0f, 0.0f);
  auto& barBack = *bar.transform().parent()->GetComponent<ui::Image>();
  barBack.type = ui::Image::Type::Sliced;
  barBack.border = Vector4(16.0f, 0.0f, 16.0f, 0.0f);
  // The bar covers x 30 to 390 and y 658 to 690. At 0.65 the fill is about 234 wide and ends near
  // x 264.
  barBack.rectTransform().Place({0.0f, 1.0f}, {0.0f, 1.0f}, {30.0f, -30.0f}, {360.0f, 32.0f});

  auto& stick =
      ui::CreateTouchStick(canvas.transform(), "Stick", Sprite("UI/StickBase"), Sprite("UI/StickKnob"));
  // The centre is at (50 + 110, 40 + 110) = (160, 150), exactly where the test puts its finger
  // down.
  stick.GetComponent<ui::RectTransform>()->Place({0.0f, 0.0f}, {0.0f, 0.0f}, {50.0f, 40.0f},
                                                 {220.0f, 220.0f});
  if (!stick.GetComponent<ui::Image>()->texture)
    stick.GetComponent<ui::Image>()->color = Color(1, 1, 1, 0.25f);
  auto& fire = ui::CreateTouchButton(canvas.transform(), "Fire", "btn_Shooting", Sprite("UI/FireButton"));
  fire.GetComponent<ui::RectTransform>()->Place({1.0f, 0.0f}, {1.0f, 0.0f}, {-50.0f, 50.0f},
                                                {180.0f, 180.0f});
  if (!fire.GetComponent<ui::Image>()->texture)
    fire.GetComponent<ui::Image>()->color = Color(0.9f, 0.25f, 0.2f, 1.0f);

  // The window sits on an object of its own, outside the canvas.
  GameObject::Create("FPS").AddComponent<FpsWindow>();
}

TEST(UIScreenshot, SampleCanvasRendersOffScreen) {
  Engine engine;
  ui::Font::SetDefault(SystemFont(), SystemFont(true));
  if (!OpenHiddenWindow()) GTEST_SKIP() << "no GL context here";
  // The pixel positions below hold only at this width, where one reference pixel is one screen
  // pixel.
  ASSERT_EQ(Screen::width(), 1280);
  BuildSampleCanvas();
  // Hold the stick a little to the right so the knob shows off-centre.
  Input::state().InjectTouchBegin(1, {160, 150});
  // The press gets frames of its own before the finger moves, so the stick sees a touch that began
  // on it and then a drag of 50 right and 20 up. The finger is never lifted, which keeps the axis
  // deflected for the last check.
  engine.RunFrames(2);
  Input::state().InjectTouchMove(1, {210, 170});
  engine.RunFrames(2);

  // Kept where TIDEWING_UI_SCREENSHOT says, else written to a folder that goes with the test.
  ::test::TempDir scratch;
  const char* env = std::getenv("TIDEWING_UI_SCREENSHOT");
  std::filesystem::path file = env ? std::filesystem::path(env) : scratch / "ui_sample_canvas.png";
  // A picture left by an earlier run would satisfy the exists check below. Removing a file that
  // isn't there is no error.
  std::filesystem::remove(file);
  ScreenCapture::CaptureScreenshot(std::filesystem::absolute(file));
  // The capture call is followed by one more frame before the file is looked for.
  engine.Frame();
  ASSERT_TRUE(std::filesystem::exists(file)) << file;
  auto shot = Texture::LoadFile(file);
  ASSERT_TRUE(shot);
  ASSERT_EQ(shot->width(), 1280);
  // The backdrop colour at the left edge, half-way up; the panel is darker and bluer in the middle.
  Color backdrop = shot->GetPixel(700 - 600, 360);
  EXPECT_NEAR(backdrop.r, 0.16f, 0.02f);
  EXPECT_NEAR(backdrop.b, 0.62f, 0.02f);
  // This point lies in the gap between the two buttons, which runs from x 620 to 660, so it shows
  // the bare panel.
  Color panelPixel = shot->GetPixel(640, 330);
  EXPECT_LT(panelPixel.r, 0.3f);
  // The health bar's filled part is green, its empty end dark.
  Color full = shot->GetPixel(150, 720 - 46), empty = shot->GetPixel(370, 720 - 46);
  EXPECT_GT(full.g, 0.6f);
  EXPECT_LT(empty.g, 0.4f);
  EXPECT_EQ(ControlsKit::GetAxis("Horizontal") > 0.0f, true);
}

}  // namespace
