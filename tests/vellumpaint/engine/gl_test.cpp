// The VellumPaint engine layer in an off-screen GL context: Game-mode lines in the frame, the Editor-mode
// preview picture, and the preview drawn in an immediate-mode window without upsetting the frame.
#include <gtest/gtest.h>

#include "engine/core/core.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "vellumpaint/engine/vellumpaint_engine.h"

namespace VellumPaint {
namespace {

using engine::Color32;
using engine::GameObject;
using engine::Vector3;

// Every test runs on a GL 3.3 core context and on a GLES 3.0 one.
class GlLines : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    Install_Engine();
    engine_ = std::make_unique<engine::Engine>();
    engine::render::WindowOptions o;
    o.width = 160;
    o.height = 120;
    o.hidden = true;
    o.vsync = false;
    o.gles = GetParam();
    ASSERT_TRUE(engine::render::OpenWindow(o)) << "no GL context (set SDL_VIDEODRIVER=offscreen)";
    GameObject& cam = GameObject::Create("Camera");
    cam.tag = "MainCamera";
    cam.transform().SetPosition(Vector3(0, 0, -10));
    cam.AddComponent<engine::Camera>().backgroundColor = engine::Color(0, 0, 1, 1);
  }
  void TearDown() override {
    lines_.clear();
    engine_.reset();
    Uninstall_Engine();
  }

  // A red horizontal bar from (-2, 0) to (2, 0), one unit wide, facing the camera.
  void Red_Bar() {
    auto& line = lines_.emplace_back();
    Line::Create_Game(line, "bar");
    line->Positions(0, std::vector<glm::vec2>{{-2, 0}, {2, 0}});
    auto red = engine::Material::Create("Unlit/Texture");
    red->SetColor(engine::Color(1, 0, 0, 1));
    Apply_Material(*line, red);
    line->Draw_Game();
  }

  std::shared_ptr<engine::Texture> Frame() {
    engine_->Frame();
    return engine::ScreenCapture::CaptureScreenshotAsTexture();
  }

  static void Expect_Rgb(Color32 p, int r, int g, int b, int tol = 3) {
    EXPECT_NEAR(p.r, r, tol);
    EXPECT_NEAR(p.g, g, tol);
    EXPECT_NEAR(p.b, b, tol);
  }

  std::unique_ptr<engine::Engine> engine_;
  std::vector<std::unique_ptr<Line>> lines_;
};

TEST_P(GlLines, GameLineFacesTheCameraInTheFrame) {
  Red_Bar();
  auto frame = Frame();
  Expect_Rgb(frame->GetPixel32(80, 60), 255, 0, 0);
  Expect_Rgb(frame->GetPixel32(80, 20), 0, 0, 255);
  Expect_Rgb(frame->GetPixel32(10, 60), 0, 0, 255);
}

TEST_P(GlLines, EditorPreviewShowsTheGuiLayoutWithBothMaterials) {
  std::unique_ptr<Line> line;
  Line::Create_Editor(line, "tool");
  // In GUI space (y down): across from (0, 0) to (40, 0), then down to (40, 30); 4 wide; a start cap.
  line->Positions(0, std::vector<glm::vec2>{{0, 0}, {40, 0}, {40, 30}});
  line->Change_Width(0, 4.0f);
  line->Change_Caps(0, Cap::Left, Cap::None);
  auto green = engine::Material::Create("Unlit/Texture");
  green->SetColor(engine::Color(0, 1, 0, 1));
  Apply_Material_Caps(*line, green);
  line->Draw_Editor();
  EngineHost* host = Get_Engine_Host(*line);
  ASSERT_NE(host->Get_Render(), nullptr);
  const engine::Texture& t = *host->Get_Render();
  // x -4 .. 42 (cap and vertical stroke), y -2 .. 30.
  ASSERT_EQ(t.width(), 46);
  ASSERT_EQ(t.height(), 32);
  // Row 0 is the bottom of the picture, which is the bottom of the GUI layout: the vertical stroke's end.
  const auto at = [&](float x, float y) {
    return t.GetPixel32(static_cast<int>(x + 4), static_cast<int>(29.5f - y));
  };
  EXPECT_EQ(at(20, 0), (Color32{255, 255, 255, 255}));   // the horizontal stroke (default material)
  EXPECT_EQ(at(40, 25), (Color32{255, 255, 255, 255}));  // the vertical stroke
  EXPECT_EQ(at(-2, 0), (Color32{0, 255, 0, 255}));       // the cap
  EXPECT_EQ(at(20, 15).a, 0);                            // nothing: transparent
  EXPECT_EQ(at(0, 25).a, 0);
  EXPECT_EQ(host->Get_Renders(), 1u);
}

// The preview rendered and drawn during the GUI pass, in a window at the top-left corner.
struct Tool : engine::Component {
  Line* line = nullptr;
  void OnGUI() override {
    engine::ui::Gui::Window(3, engine::Rect(0, 0, 100, 50),
                            [&](int) { line->Draw_Editor(glm::vec2(1.0f), glm::vec2(20, 20)); });
  }
};

TEST_P(GlLines, PreviewInAWindowAppearsOnScreenAndLeavesTheSceneAlone) {
  engine::Screen::SetSimulatedDisplay(160, 120, 96.0f);
  engine_->GetSubsystem<engine::ui::UISystem>();
  Red_Bar();
  std::unique_ptr<Line> line;
  Line::Create_Editor(line, "tool");
  line->Positions(0, std::vector<glm::vec2>{{0, 0}, {60, 0}});
  line->Change_Width(0, 20.0f);
  GameObject::Create("Tool").AddComponent<Tool>().line = line.get();
  for (int i = 0; i < 2; ++i) {
    auto frame = Frame();
    // The preview, 60 x 20, at (20, 10) in the window: screen x 20..80, y 10..30 from the top.
    Expect_Rgb(frame->GetPixel32(50, 100), 255, 255, 255);
    Expect_Rgb(frame->GetPixel32(22, 108), 255, 255, 255);
    // The window's own background beside it, the scene below it.
    const Color32 beside = frame->GetPixel32(90, 100);
    EXPECT_LT(beside.r, 128);
    EXPECT_LT(beside.b, 200);
    Expect_Rgb(frame->GetPixel32(80, 60), 255, 0, 0);
    Expect_Rgb(frame->GetPixel32(150, 10), 0, 0, 255);
  }
  EXPECT_EQ(Get_Engine_Host(*line)->Get_Renders(), 1u);
  // A render between frames leaves the next frame intact too.
  line->Change_AmbientLight_Editor(glm::vec4(0.3f));
  line->Draw_Render(std::numeric_limits<float>::infinity());
  EXPECT_EQ(Get_Engine_Host(*line)->Get_Renders(), 2u);
  auto frame = Frame();
  Expect_Rgb(frame->GetPixel32(80, 60), 255, 0, 0);
  Expect_Rgb(frame->GetPixel32(150, 10), 0, 0, 255);
  Expect_Rgb(frame->GetPixel32(50, 100), 255, 255, 255);
}

INSTANTIATE_TEST_SUITE_P(Contexts, GlLines, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "GLES" : "GL";
                         });

}  // namespace
}  // namespace VellumPaint
