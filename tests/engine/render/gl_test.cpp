// Renders known scenes into an off-screen GL context and checks pixels.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/core.h"
#include "engine/render/render.h"

namespace engine {
namespace {

class GlScene : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = std::make_unique<Engine>();
    render::WindowOptions o;
    o.width = 160;
    o.height = 120;
    o.hidden = true;
    o.vsync = false;
    ASSERT_TRUE(render::OpenWindow(o)) << "no GL context (set SDL_VIDEODRIVER=offscreen)";
  }
  void TearDown() override { engine_.reset(); }

  Camera& MakeCamera(Vector3 pos, Color clear) {
    GameObject& go = GameObject::Create("Camera");
    go.tag = "MainCamera";
    go.transform().SetPosition(pos);
    auto& cam = go.AddComponent<Camera>();
    cam.backgroundColor = clear;
    return cam;
  }

  std::shared_ptr<Texture> Frame() {
    engine_->Frame();
    return ScreenCapture::CaptureScreenshotAsTexture();
  }

  static void ExpectRgb(const Color32& p, int r, int g, int b, int tol = 3) {
    EXPECT_NEAR(p.r, r, tol);
    EXPECT_NEAR(p.g, g, tol);
    EXPECT_NEAR(p.b, b, tol);
  }

  std::unique_ptr<Engine> engine_;
};

TEST_F(GlScene, CubeCoversTheCentreAndTheClearColourTheCorners) {
  MakeCamera({0, 0, -5}, Color(0.0f, 0.0f, 1.0f, 1.0f));
  GameObject& cube = GameObject::Create("Cube");
  cube.AddComponent<MeshFilter>().SetSharedMesh(Mesh::CreatePrimitive(PrimitiveType::Cube));
  auto mat = Material::Create("Unlit/Color");
  mat->SetColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
  cube.AddComponent<MeshRenderer>().SetSharedMaterial(mat);
  auto frame = Frame();
  ASSERT_EQ(frame->width(), 160);
  ASSERT_EQ(frame->height(), 120);
  ExpectRgb(frame->GetPixel32(80, 60), 255, 0, 0);
  ExpectRgb(frame->GetPixel32(0, 0), 0, 0, 255);
  ExpectRgb(frame->GetPixel32(159, 119), 0, 0, 255);
}
}  // namespace
}  // namespace engine
