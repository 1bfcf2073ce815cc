// Images drawn on the GPU: quads cut down to the part of their texture that shows look the same as whole
// ones.
#include <algorithm>
#include <cmath>

#include "tests/engine/ui/support.h"

namespace {

using namespace engine;
using namespace uitest;

TEST(ImageTrim, AnIconCutToItsVisiblePartLooksTheSameAtEverySize) {
  Engine engine;
  Screen::SetSimulatedDisplay(1280, 720, 96.0f);
  if (!OpenHiddenWindow()) GTEST_SKIP() << "no GL context here";
  GameObject& canvas = ui::CreateCanvas();
  auto& sky = ui::CreateImage(canvas.transform(), "Backdrop", nullptr, Color(0.2f, 0.55f, 0.85f, 1.0f));
  sky.rectTransform().Stretch();
  // An off-centre arrow in a mostly clear square, as the icons are.
  auto icon = std::make_shared<Texture>(128, 128);
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      const bool in = x >= 40 && x <= 86 && y >= 21 && y <= 106 && std::abs(y - 64) < (x - 40) * 1.2f + 6;
      icon->SetPixel32(x, y,
                       Color32{250, static_cast<uint8_t>(2 * x), 40, static_cast<uint8_t>(in ? 255 : 0)});
    }
  }
  icon->wrapMode = TextureWrapMode::Clamp;
  icon->Apply();
  // At its size and smaller (mip levels 1 to 3), and filled part way as a bar is.
  const float sizes[] = {128.0f, 54.0f, 30.0f, 13.0f, 90.0f};
  std::vector<ui::Image*> images;
  float x = 20.0f;
  for (float s : sizes) {
    auto& img = ui::CreateImage(canvas.transform(), "Icon", icon, Color(1.0f, 1.0f, 1.0f, 0.9f));
    img.rectTransform().Place({0.0f, 0.0f}, {0.0f, 0.0f}, {x, 100.0f}, {s, s});
    images.push_back(&img);
    x += s + 17.3f;
  }
  images.back()->type = ui::Image::Type::Filled;
  images.back()->fillAmount = 0.6f;

  // The first frame sends the texture to the GPU and learns what of it shows; the second is trimmed.
  auto draw = [&] {
    render::DrawList2D list;
    engine.GetSubsystem<ui::UISystem>().BuildDrawList(list, 1280, 720);
    return list.vertices().size() > 4 ? list.vertices()[4].position.x : 0.0f;
  };
  const float before = draw();
  engine.RunFrames(1);
  auto whole = ScreenCapture::CaptureScreenshotAsTexture();
  EXPECT_GT(draw(), before + 30.0f);  // the first icon's quad starts at its visible part
  engine.RunFrames(1);
  auto trimmed = ScreenCapture::CaptureScreenshotAsTexture();
  ASSERT_TRUE(whole && trimmed);
  int worst = 0;
  for (int y = 80; y < 250; ++y) {
    for (int px = 0; px < 800; ++px) {
      const Color32 a = whole->GetPixel32(px, y), b = trimmed->GetPixel32(px, y);
      worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
    }
  }
  EXPECT_LE(worst, 1);
}

}  // namespace
