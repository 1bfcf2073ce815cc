// Renders known scenes into an off-screen GL context and checks pixels.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/core.h"
#include "engine/io/resources.h"
#include "engine/render/render.h"
#include "engine/ui/text.h"

namespace engine {
namespace {

// A hidden window of `width` x `height` without vsync: what every test here draws into.
render::WindowOptions HiddenWindow(int width, int height) {
  render::WindowOptions o;
  o.width = width;
  o.height = height;
  o.hidden = true;
  o.vsync = false;
  return o;
}

// Googletest builds a new fixture for each test, so a test starts with its own engine, an empty
// scene and a fresh 160 x 120 window. A test fills the scene through the helpers, draws with
// Frame() or the engine directly, then reads pixels or the statistics of the last frame.
class GlScene : public ::testing::Test {
 protected:
  // The engine is made first because the window and the scene objects are used through it.
  // ASSERT_TRUE in SetUp stops the test body from running when no context opens, while TearDown
  // still runs and drops the engine.
  void SetUp() override {
    engine_ = std::make_unique<Engine>();
    ASSERT_TRUE(render::OpenWindow(HiddenWindow(160, 120))) << "no GL context (set SDL_VIDEODRIVER=offscreen)";
  }
  // Runs after the test body has returned, so the body's own shared pointers to textures, meshes
  // and materials let go while the engine still exists.
  void TearDown() override { engine_.reset(); }

  // A quad of `size` facing the default camera, `z` ahead of it.
  GameObject& Quad(std::shared_ptr<Material> mat, Vector3 pos, float size = 1.0f, int layer = 0) {
    GameObject& go = GameObject::Create("Quad");
    // The layer is a bit number for Camera::cullingMask: a quad on layer 8 is seen by a camera
    // whose mask has bit 1 << 8 set.
    go.layer = layer;
    go.transform().SetPosition(pos);
    go.transform().SetLocalScale(Vector3(size));
    go.AddComponent<MeshFilter>().SetSharedMesh(Mesh::CreatePrimitive(PrimitiveType::Quad));
    go.AddComponent<MeshRenderer>().SetSharedMaterial(std::move(mat));
    return go;
  }
  // Makes a new material at each call. Two quads coloured by separate calls therefore do not share
  // a material, even with equal colours; a test about batching must call this once and reuse the
  // result.
  static std::shared_ptr<Material> Solid(Color c) {
    auto m = Material::Create("Unlit/Color");
    m->SetColor(c);
    return m;
  }

  // The camera keeps its default rotation and looks along +Z, which is why the tests place it at a
  // negative z and their objects around the origin.
  Camera& MakeCamera(Vector3 pos, Color clear) {
    GameObject& go = GameObject::Create("Camera");
    // Tests that project world points ask for Camera::main(), and this tag marks the camera they
    // mean. Cameras that a test adds by hand for an overlay or a second view go without it.
    go.tag = "MainCamera";
    go.transform().SetPosition(pos);
    auto& cam = go.AddComponent<Camera>();
    cam.backgroundColor = clear;
    return cam;
  }

  // Runs one whole frame and then reads it. Reading after the frame has ended works because
  // HiddenWindow leaves drawToWindow unset; a frame drawn straight into the window would read as
  // black by then.
  std::shared_ptr<Texture> Frame() {
    engine_->Frame();
    return ScreenCapture::CaptureScreenshotAsTexture();
  }

  // Compares each channel within `tol`, bounds included, and ignores alpha. The default of 3
  // levels leaves room for rounding, as when 0.7 x 255 = 178.5 may be stored as 178 or 179.
  // Channels are checked separately, so one failure does not hide another.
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
  // The unit cube sits at the origin in front of the camera and covers the middle of the view but
  // stays well away from the edges, so the two opposite corners below must show the clear colour.
  ExpectRgb(frame->GetPixel32(80, 60), 255, 0, 0);
  ExpectRgb(frame->GetPixel32(0, 0), 0, 0, 255);
  ExpectRgb(frame->GetPixel32(159, 119), 0, 0, 255);
}

TEST_F(GlScene, CaptureToPngHasTheRequestedSizeAndShowsTheScene) {
  MakeCamera({0, 0, -5}, Color(0.0f, 0.0f, 1.0f, 1.0f));
  render::CreatePrimitive(PrimitiveType::Cube, Color(1.0f));  // lit, with no light: ambient only
  // At z = -3 the quad stands between the camera at -5 and the cube's front face at -0.5, so the
  // centre must be green and not the cube's grey.
  Quad(Solid(Color(0, 1, 0, 1)), {0, 0, -3}, 0.5f);
  // Differs from the 160 x 120 window in both size and shape, so a capture taken at the window's
  // size would fail the checks below.
  Screen::SetResolution(320, 200, false);
  auto dir = std::filesystem::temp_directory_path() / "tidewing_render_gl_capture";
  // A frame.png left by an earlier run would let the test pass without anything being written.
  std::filesystem::remove_all(dir);
  ScreenCapture::SetFolder(dir);
  // This only asks for the capture; the picture is taken from the frame that follows, so the
  // folder has to stay set until that frame is over.
  ScreenCapture::CaptureScreenshot("frame.png");
  engine_->Frame();
  ScreenCapture::SetFolder({});
  auto png = Texture::LoadFile(dir / "frame.png");
  // Put back before the first ASSERT, which leaves the function on failure and would skip the
  // reset.
  Screen::ResetResolution();
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(png->width(), 320);
  EXPECT_EQ(png->height(), 200);
  ExpectRgb(png->GetPixel32(160, 100), 0, 255, 0);
  ExpectRgb(png->GetPixel32(2, 2), 0, 0, 255);
}

TEST_F(GlScene, CamerasDrawInDepthOrderWithTheirViewportsAndLayers) {
  Camera& back = MakeCamera({0, 0, -5}, Color(1, 0, 0, 1));
  back.depth = 0;
  GameObject& go = GameObject::Create("Right");
  go.transform().SetPosition({0, 0, -5});
  auto& front = go.AddComponent<Camera>();
  front.depth = 1;
  // Left, bottom, width and height as fractions of the screen: of 160 columns the camera gets 80
  // to 159, so column 20 belongs to the back camera alone and column 140 to both.
  front.rect = {0.5f, 0.0f, 0.5f, 1.0f};
  front.backgroundColor = Color(0, 0, 1, 1);
  // Every layer but 8. The camera still clears its half to blue, and with the quad culled that
  // blue is what remains there.
  front.cullingMask = ~(1u << 8);
  Quad(Solid(Color(0, 1, 0, 1)), {0, 0, 0}, 100.0f, 8);  // fills the view, on layer 8
  auto frame = Frame();
  ExpectRgb(frame->GetPixel32(20, 60), 0, 255, 0);   // left: the back camera sees the quad
  ExpectRgb(frame->GetPixel32(140, 60), 0, 0, 255);  // right: the front camera cleared and culls layer 8
  back.depth = 2;                                    // now drawn last, over the whole screen
  // With depths 2 and 1 the order is reversed: the back camera clears and draws over the whole
  // screen after the front one, so the blue half disappears.
  frame = Frame();
  ExpectRgb(frame->GetPixel32(140, 60), 0, 255, 0);
}

TEST_F(GlScene, ClearFlagsDepthAndNothingKeepWhatIsBelow) {
  Camera& first = MakeCamera({0, 0, -5}, Color(1, 0, 0, 1));
  GameObject& go = GameObject::Create("Overlay");
  go.transform().SetPosition({0, 0, -5});
  auto& second = go.AddComponent<Camera>();
  second.depth = 1;
  // Clears depth but keeps the colours the first camera left, so a pixel the second camera does
  // not draw still shows green.
  second.clearFlags = CameraClearFlags::Depth;
  // The masks split the scene: this camera sees layer 4 alone and the first sees layer 0 alone, so
  // each quad is drawn by exactly one camera.
  second.cullingMask = 1u << 4;
  first.cullingMask = 1u;
  Quad(Solid(Color(0, 1, 0, 1)), {0, 0, 5}, 100.0f, 0);  // far, seen by the first
  // The camera stands at z = -5, so green is 10 away and yellow 15. Yellow can pass the depth test
  // over green only if the green depths were cleared in between. It is also small, which leaves
  // pixel (5, 5) green.
  Quad(Solid(Color(1, 1, 0, 1)), {0, 0, 10}, 1.0f, 4);   // farther still, but depth was cleared
  auto frame = Frame();
  ExpectRgb(frame->GetPixel32(80, 60), 255, 255, 0);
  ExpectRgb(frame->GetPixel32(5, 5), 0, 255, 0);
  second.clearFlags = CameraClearFlags::Nothing;  // the near green quad now hides the yellow one
  frame = Frame();
  ExpectRgb(frame->GetPixel32(80, 60), 0, 255, 0);
}

TEST_F(GlScene, BackFacesAreCulledAndClockwiseFacesShow) {
  // The black background makes a culled quad readable: white means drawn, black means skipped.
  Camera& cam = MakeCamera({0, 0, -5}, Color(0, 0, 0, 1));
  Quad(Solid(Color(1, 1, 1, 1)), {0, 0, 0}, 2.0f);
  ExpectRgb(Frame()->GetPixel32(80, 60), 255, 255, 255);
  cam.transform().SetPosition({0, 0, 5});
  // The half turn matters. From z = 5 without it the camera would look away from the quad, and
  // black would prove nothing about culling.
  cam.transform().SetEulerAngles({0, 180, 0});  // behind the quad, looking at its back
  ExpectRgb(Frame()->GetPixel32(80, 60), 0, 0, 0);
}

TEST_F(GlScene, TransparentBlendsAndAdditiveAdds) {
  // A grey of 0.2 in each channel, so that blending, which weakens the background, and adding,
  // which keeps it whole, give different sums.
  MakeCamera({0, 0, -5}, Color(0.2f, 0.2f, 0.2f, 1));
  auto glass = Material::Create("Unlit/Transparent");
  glass->SetColor(Color(1, 0, 0, 0.5f));
  // The quads are 1.5 wide and centred at -1 and 1, so they span -1.75 to -0.25 and 0.25 to 1.75
  // and never overlap.
  Quad(glass, {-1, 0, 0}, 1.5f);
  auto glow = Material::Create("Particles/Additive");
  glow->SetColor(Color(0.25f, 0.25f, 0.25f, 0.5f));  // 2 x tint x texel: adds 0.5 (x alpha 1)
  Quad(glow, {1, 0, 0}, 1.5f);
  auto frame = Frame();
  // Screen points count from the bottom left as GetPixel32 does, so they can be used as pixel
  // positions once cut to integers.
  Vector3 left = Camera::main()->WorldToScreenPoint({-1, 0, 0});
  Vector3 right = Camera::main()->WorldToScreenPoint({1, 0, 0});
  // Red is 0.5 x 1 + 0.5 x 0.2 = 0.6, or 153; green and blue are 0.5 x 0.2 = 0.1, or about 26.
  ExpectRgb(frame->GetPixel32(static_cast<int>(left.x), static_cast<int>(left.y)), 153, 26, 26, 4);
  // The background stays whole under the glow: 0.2 + 0.5 = 0.7, or about 179 in each channel.
  ExpectRgb(frame->GetPixel32(static_cast<int>(right.x), static_cast<int>(right.y)), 179, 179, 179, 4);
}

TEST_F(GlScene, LitSurfacesAddDirectionalLightsToTheAmbient) {
  MakeCamera({0, 0, -5}, Color(0, 0, 0, 1));
  // The ambient is reached through static calls and not through the scene, so the old values are
  // kept here and put back at the end. The checks between are EXPECTs, which do not return early
  // and so cannot skip that.
  Color ambient = RenderSettings::ambientLight();
  float intensity = RenderSettings::ambientIntensity();
  RenderSettings::SetAmbientLight(Color(0.2f, 0.2f, 0.2f, 1));
  RenderSettings::SetAmbientIntensity(1.0f);
  auto lit = Material::Create("Lit");
  lit->SetColor(Color(1, 0.5f, 1, 1));
  Quad(lit, {0, 0, 0}, 3.0f);
  auto dark = Frame()->GetPixel32(80, 60);
  // Colour times ambient with no light yet: 1 x 0.2 x 255 = 51, and for green 0.5 x 0.2 x 255 =
  // 25.5.
  ExpectRgb(dark, 51, 26, 51);
  GameObject& sun = GameObject::Create("Sun");
  sun.transform().SetEulerAngles({0, 0, 0});  // shines along +Z, straight onto the quad's front
  auto& light = sun.AddComponent<Light>();
  light.intensity = 0.5f;
  // The light falls straight on, so its full 0.5 is added to the ambient 0.2: 0.7 gives 179 and,
  // for the half green, 0.35 gives 89.
  ExpectRgb(Frame()->GetPixel32(80, 60), 179, 89, 179);
  RenderSettings::SetAmbientIntensity(2.0f);  // the menu's brighter ambient
  // Intensity scales the ambient alone: 0.2 x 2 + 0.5 = 0.9 gives 230, and half of it for green
  // gives 115. Scaling the light as well would reach 1.4 and clip at 255.
  ExpectRgb(Frame()->GetPixel32(80, 60), 230, 115, 230);
  RenderSettings::SetAmbientLight(ambient);
  RenderSettings::SetAmbientIntensity(intensity);
}

TEST_F(GlScene, TexturesAreSampledFromTheBottomLeftWithOffsetAndScale) {
  MakeCamera({0, 0, -5}, Color(0, 0, 0, 1));
  auto tex = Texture::Create(2, 2);
  // Point sampling gives the plain colour of one texel, so each expected value is exact and not a
  // mix of neighbours.
  tex->filterMode = FilterMode::Point;
  tex->SetPixel(0, 0, Color(1, 0, 0, 1));  // bottom-left
  tex->SetPixel(1, 0, Color(0, 1, 0, 1));  // bottom-right
  tex->SetPixel(0, 1, Color(0, 0, 1, 1));  // top-left
  tex->SetPixel(1, 1, Color(1, 1, 1, 1));  // top-right
  auto mat = Material::Create("Unlit/Texture");
  mat->SetMainTexture(tex);
  // The quad spans -2 to 2, so each texel covers a 2 x 2 square and the points at -1 and 1 fall in
  // the texel centres: x = -1 gives u = (-1 + 2) / 4 = 0.25.
  Quad(mat, {0, 0, 0}, 4.0f);
  Camera* cam = Camera::main();
  // Turns a point on the quad's plane into the pixel that shows it, so the checks can speak of
  // places on the quad.
  auto at = [&](const std::shared_ptr<Texture>& f, float x, float y) {
    Vector3 s = cam->WorldToScreenPoint({x, y, 0});
    return f->GetPixel32(static_cast<int>(s.x), static_cast<int>(s.y));
  };
  auto frame = Frame();
  ExpectRgb(at(frame, -1, -1), 255, 0, 0);
  ExpectRgb(at(frame, 1, -1), 0, 255, 0);
  ExpectRgb(at(frame, -1, 1), 0, 0, 255);
  ExpectRgb(at(frame, 1, 1), 255, 255, 255);
  // u moves from 0.25 to 0.75, from the red texel to the green one. A change to the material needs
  // no Apply, unlike a change to the texture's pixels.
  mat->SetMainTextureOffset({0.5f, 0.0f});
  frame = Frame();
  ExpectRgb(at(frame, -1, -1), 0, 255, 0);
  mat->SetMainTextureOffset({0.0f, 0.0f});
  // At (1, 1) both coordinates are 0.75, and half of that is 0.375, still below the texel border
  // at 0.5, so even the upper right quarter reads red.
  mat->SetMainTextureScale({0.5f, 0.5f});  // the bottom-left texel fills the quad
  frame = Frame();
  ExpectRgb(at(frame, 1, 1), 255, 0, 0);
  // New pixels reach the screen after Apply.
  mat->SetMainTextureScale({1.0f, 1.0f});
  // The texture has already been uploaded, so this write changes the pixels in memory; Apply is
  // what sends them to the texture on screen.
  tex->SetPixel(0, 0, Color(1, 1, 0, 1));
  tex->Apply();
  ExpectRgb(at(Frame(), -1, -1), 255, 255, 0);
}

TEST_F(GlScene, ImagesFromFilesGiveUpTheirPixelsOnceUploadedUnlessKept) {
  MakeCamera({0, 0, -5}, Color(0, 0, 0, 1));
  auto dir = std::filesystem::temp_directory_path() / "tidewing_render_gl_release";
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(Texture::Create(2, 2, Color(1, 0, 0, 1))->SavePng(dir / "red.png"));
  // Four textures, four cases: one that can be read again from its file, one told to keep its
  // pixels, one with no way back and one with a function that makes its pixels again.
  auto released = Texture::LoadFile(dir / "red.png");
  auto kept = Texture::LoadFile(dir / "red.png");
  auto made = Texture::Create(2, 2, Color(0, 1, 0, 1));  // nothing to make the pixels again from
  auto remade = Texture::Create(2, 2, Color(1, 1, 0, 1));
  // Returns one colour per texel, 4 for 2 x 2, and the same yellow the texture was made with, so a
  // read after the release cannot be told from the original.
  remade->SetPixelSource([] { return std::vector<Color32>(4, Color32{255, 255, 0, 255}); });
  ASSERT_TRUE(released && kept);
  // Has to be set before the first frame, since the upload during that frame is when pixels are
  // given up.
  kept->keepPixels = true;
  auto textured = [](std::shared_ptr<Texture> t) {
    auto m = Material::Create("Unlit/Texture");
    m->SetMainTexture(std::move(t));
    return m;
  };
  Quad(textured(released), {-1.5f, 0, 0});
  Quad(textured(kept), {0, 0, 0});
  Quad(textured(made), {1.5f, 0, 0});
  // Placed above the row that `at` reads. It is there to be drawn, and so uploaded and released;
  // its colour is checked through GetPixel32 instead.
  Quad(textured(remade), {0, 1.5f, 0});
  Camera* cam = Camera::main();
  auto at = [&](const std::shared_ptr<Texture>& f, float x) {
    Vector3 s = cam->WorldToScreenPoint({x, 0, 0});
    return f->GetPixel32(static_cast<int>(s.x), static_cast<int>(s.y));
  };
  auto frame = Frame();
  ExpectRgb(at(frame, -1.5f), 255, 0, 0);
  ExpectRgb(at(frame, 0), 255, 0, 0);
  ExpectRgb(at(frame, 1.5f), 0, 255, 0);
  // These checks come before any GetPixel32 on the textures, because a read brings released pixels
  // back into memory.
  EXPECT_FALSE(released->pixelsResident());
  EXPECT_TRUE(kept->pixelsResident());
  EXPECT_TRUE(made->pixelsResident());
  EXPECT_FALSE(remade->pixelsResident());
  EXPECT_EQ(remade->GetPixel32(1, 0), (Color32{255, 255, 0, 255}));
  // A read brings the pixels back from the file; a write keeps them, and they reach the screen.
  EXPECT_EQ(released->GetPixel32(1, 1), (Color32{255, 0, 0, 255}));
  // Blue differs from the red in the file, so if the pixels were dropped again after the next
  // upload, a later read would return red and the edit would be lost.
  released->SetPixel(0, 0, Color(0, 0, 1, 1));
  released->SetPixel(1, 0, Color(0, 0, 1, 1));
  released->SetPixel(0, 1, Color(0, 0, 1, 1));
  released->SetPixel(1, 1, Color(0, 0, 1, 1));
  released->Apply();
  ExpectRgb(at(Frame(), -1.5f), 0, 0, 255);
  EXPECT_TRUE(released->pixelsResident());
  EXPECT_EQ(released->GetPixel32(0, 0), (Color32{0, 0, 255, 255}));
}

TEST_F(GlScene, AnAlphaOnlyTextureSamplesAsWhiteWithItsAlpha) {
  MakeCamera({0, 0, -5}, Color(0, 0, 0, 1));
  // Red on purpose: white on screen then cannot come from the stored colour channels. The texture
  // was made in memory with no source, so its pixels stay and the red is still there for the
  // second half of the test.
  auto tex = Texture::Create(2, 2, Color(1, 0, 0, 1));
  tex->whiteWithAlpha = true;
  auto mat = Material::Create("Unlit/Texture");
  mat->SetMainTexture(tex);
  Quad(mat, {0, 0, 0}, 4.0f);
  ExpectRgb(Frame()->GetPixel32(80, 60), 255, 255, 255);
  // Back to full colour: the channels read as stored again.
  tex->whiteWithAlpha = false;
  // The switch alone does not touch what was uploaded with the old setting; Apply has the texture
  // uploaded anew.
  tex->Apply();
  ExpectRgb(Frame()->GetPixel32(80, 60), 255, 0, 0);
}

TEST_F(GlScene, AnAlphaImageHoldsOneByteATexelAndGivesItUpOnceUploadedWhenItCanBeMadeAgain) {
  MakeCamera({0, 0, -5}, Color(0, 0, 0, 1));
  EXPECT_EQ(Texture::FromAlpha(2, 2, {1, 2, 3}), nullptr);  // three bytes for four texels
  // One byte per texel, rows from the bottom: texel (0, 1) is byte 1 x 2 + 0 = 2, which holds 128.
  auto held = Texture::FromAlpha(2, 2, {0, 255, 128, 255});
  auto remade = Texture::FromAlpha(2, 2, {255, 255, 255, 255});
  ASSERT_TRUE(held && remade);
  // The source gives other bytes than the texture was made from. A later read of 10 to 40 instead
  // of 255 proves that the pixels came from here and were not kept all along.
  remade->SetAlphaSource([] { return std::vector<uint8_t>{10, 20, 30, 40}; });
  EXPECT_TRUE(held->whiteWithAlpha);
  EXPECT_EQ(held->GetPixel32(0, 1), (Color32{255, 255, 255, 128}));
  auto textured = [](std::shared_ptr<Texture> t) {
    auto m = Material::Create("Unlit/Texture");
    m->SetMainTexture(std::move(t));
    return m;
  };
  Quad(textured(held), {-1, 0, 0});
  Quad(textured(remade), {1, 0, 0});
  Camera* cam = Camera::main();
  auto frame = Frame();
  for (float x : {-1.0f, 1.0f}) {
    Vector3 p = cam->WorldToScreenPoint({x, 0, 0});
    // Full white is expected though the alphas of the first image differ: the colour is white in
    // each texel and this material does not let alpha darken it.
    ExpectRgb(frame->GetPixel32(static_cast<int>(p.x), static_cast<int>(p.y)), 255, 255, 255);
  }
  EXPECT_TRUE(held->pixelsResident());  // nothing could make it again
  EXPECT_FALSE(remade->pixelsResident());
  // Texel (1, 1) is byte 3 of the source, so its alpha is 40.
  EXPECT_EQ(remade->GetPixel32(1, 1), (Color32{255, 255, 255, 40}));
  // A write makes an ordinary image of it that keeps its pixels.
  remade->SetPixel(0, 0, Color(1, 0, 0, 1));
  remade->Apply();
  Frame();
  // After the write the source could no longer reproduce the image, so this upload must not
  // release it. The untouched texel (1, 0) still has the alpha 20 that the earlier read fetched
  // from the source.
  EXPECT_TRUE(remade->pixelsResident());
  EXPECT_EQ(remade->GetPixel32(0, 0), (Color32{255, 0, 0, 255}));
  EXPECT_EQ(remade->GetPixel32(1, 0), (Color32{255, 255, 255, 20}));
}

TEST_F(GlScene, AFontAtlasBakesTheSameGlyphsAgainAfterGivingThemUp) {
  MakeCamera({0, 0, -5}, Color(0, 0, 0, 1));
  std::shared_ptr<ui::Font> font = ui::Font::Default();
  ASSERT_NE(font, nullptr);
  const ui::Font::Atlas& atlas = font->AtlasFor(40);
  ASSERT_TRUE(atlas.texture);
  EXPECT_LT(atlas.texture->height(), atlas.texture->width());  // only the rows the glyphs fill
  // A copy, taken before the frame because drawing the atlas gives its pixels up.
  std::vector<Color32> before = atlas.texture->pixels32();
  auto m = Material::Create("Unlit/Texture");
  m->SetMainTexture(atlas.texture);
  Quad(m, {0, 0, 0});
  Frame();
  EXPECT_FALSE(atlas.texture->pixelsResident());
  // Reading bakes the glyphs again. The comparison covers the size and each texel with no
  // tolerance, so the second baking must place and shade the glyphs exactly as the first did.
  EXPECT_EQ(atlas.texture->pixels32(), before);
}

TEST_F(GlScene, VertexColoursTintLitMeshes) {
  MakeCamera({0, 0, -5}, Color(0, 0, 0, 1));
  RenderSettings::SetAmbientLight(Color(1, 1, 1, 1));
  // A copy of the primitive, so that the colours set below stay off the mesh that CreatePrimitive
  // returned.
  auto mesh = std::make_shared<Mesh>(*Mesh::CreatePrimitive(PrimitiveType::Quad));
  // One colour for each vertex. With a white ambient and no light, the lit result is the vertex
  // colour itself.
  mesh->SetColors(std::vector<Color>(mesh->vertices().size(), Color(0, 1, 1, 1)));
  GameObject& go = GameObject::Create("q");
  go.transform().SetLocalScale(Vector3(3));
  go.AddComponent<MeshFilter>().SetSharedMesh(mesh);
  go.AddComponent<MeshRenderer>().SetSharedMaterial(Material::Create("Lit"));
  ExpectRgb(Frame()->GetPixel32(80, 60), 0, 255, 255);
  RenderSettings::SetAmbientLight(Color(0.2f, 0.2f, 0.2f, 1));
}

TEST_F(GlScene, ObjectsSharingMeshAndMaterialDrawInOneCall) {
  MakeCamera({0, 10, -40}, Color(0, 0, 0, 1));
  auto mesh = Mesh::CreatePrimitive(PrimitiveType::Cube);
  auto mat = Material::Create("Lit");
  for (int i = 0; i < 200; ++i) {
    GameObject& go = GameObject::Create("Bullet");
    // A grid of 20 columns and 10 rows: i % 20 gives x from -10 to 9, and the integer division i /
    // 20 gives y from 0 to 9. From 40 units back the whole grid is in view, which the count of 200
    // visible renderers needs.
    go.transform().SetPosition({(i % 20) - 10.0f, (i / 20) * 1.0f, 0});
    go.transform().SetLocalScale(Vector3(0.5f));
    go.AddComponent<MeshFilter>().SetSharedMesh(mesh);
    go.AddComponent<MeshRenderer>().SetSharedMaterial(mat);
  }
  Frame();
  render::FrameStats st = render::GetFrameStats();
  EXPECT_EQ(st.batches3D, 1);
  EXPECT_EQ(st.drawCalls, 1);
  EXPECT_EQ(st.renderersVisible, 200);
  // A cube is 6 faces of 2 triangles, so 200 cubes make 2400, counted in full although a single
  // call draws them.
  EXPECT_EQ(st.triangles, 200 * 12);
  // Behind the camera: culled.
  for (GameObject* o : engine_->FindGameObjectsWithTag("Untagged")) {
    // The name is checked so that nothing but the cubes moves. At z = -100 they are 60 units
    // behind the camera at -40.
    if (o->name == "Bullet") o->transform().SetPosition({0, 0, -100});
  }
  Frame();
  EXPECT_EQ(render::GetFrameStats().renderersVisible, 0);
  EXPECT_EQ(render::GetFrameStats().drawCalls, 0);
}

// Batches of one mesh in one frame each draw their own instances, a mesh without normals, uvs or colours
// draws with the defaults (white), and no later frame lays out a vertex array again.
TEST_F(GlScene, BatchesOfOneMeshDrawTheirOwnInstancesAndLayoutsAreSetOnce) {
  MakeCamera({0, 0, -5}, Color(0, 0, 1, 1));
  auto quad = Mesh::CreatePrimitive(PrimitiveType::Quad);
  auto bare = std::make_shared<Mesh>("Bare");  // positions and triangles only
  bare->SetVertices(std::vector<Vector3>(quad->vertices()));
  bare->SetTriangles(std::vector<int>(quad->triangles()));
  // Gives each item a material of its own through Solid, hence a batch of its own, unless the
  // caller puts a shared material in afterwards.
  auto place = [&](const std::shared_ptr<Mesh>& mesh, Color c, float x) -> GameObject& {
    GameObject& go = GameObject::Create("Item");
    go.transform().SetPosition({x, 0, 0});
    go.AddComponent<MeshFilter>().SetSharedMesh(mesh);
    go.AddComponent<MeshRenderer>().SetSharedMaterial(Solid(c));
    return go;
  };
  auto red = Solid(Color(1, 0, 0, 1));
  for (float x : {-1.5f, 3.0f}) {
    GameObject& go = place(quad, Color(1, 0, 0, 1), x);
    go.GetComponent<MeshRenderer>()->SetSharedMaterial(red);  // one batch of two
  }
  GameObject& green = place(quad, Color(0, 1, 0, 1), 0.0f);  // the same mesh in a batch of its own
  place(bare, Color(1, 1, 0, 1), -3.0f);
  auto frame = Frame();
  // Three batches but two meshes: the red pair and the green one share the quad's layout, and the
  // bare mesh needs its own.
  EXPECT_EQ(render::GetFrameStats().vertexLayouts, 2);
  // Items stand 1.5 units or a multiple of it apart, about 31 pixels at this distance, so columns
  // 18, 49, 80, 111 and 142 are x = -3, -1.5, 0, 1.5 and 3. Nothing is at 1.5 yet, so column 111
  // shows the clear colour.
  ExpectRgb(frame->GetPixel32(18, 60), 255, 255, 0);
  ExpectRgb(frame->GetPixel32(49, 60), 255, 0, 0);
  ExpectRgb(frame->GetPixel32(80, 60), 0, 255, 0);
  ExpectRgb(frame->GetPixel32(111, 60), 0, 0, 255);
  ExpectRgb(frame->GetPixel32(142, 60), 255, 0, 0);
  // Moving one item makes its instance data change while both meshes stay the same, so the picture
  // must follow without a new layout.
  green.transform().SetPosition({1.5f, 0, 0});
  for (int i = 0; i < 6; ++i) frame = Frame();
  // The statistics are those of the sixth frame, so this shows that layouts are not set again once
  // drawing has settled.
  EXPECT_EQ(render::GetFrameStats().vertexLayouts, 0);
  ExpectRgb(frame->GetPixel32(80, 60), 0, 0, 255);
  ExpectRgb(frame->GetPixel32(111, 60), 0, 255, 0);
  ExpectRgb(frame->GetPixel32(49, 60), 255, 0, 0);
}

TEST_F(GlScene, ParticleSystemsSharingAMaterialDrawInOneCall) {
  MakeCamera({0, 0, -10}, Color(0, 0, 0, 1));
  auto mat = Material::Create("Particles/Additive");
  mat->SetColor(Color(0.5f, 0.5f, 0.5f, 0.5f));
  for (float x : {-2.0f, 2.0f}) {
    engine_->BeginConstruction();
    GameObject& go = GameObject::Create("fx");
    go.transform().SetPosition({x, 0, 0});
    auto& ps = go.AddComponent<ParticleSystem>();
    // The fields are filled in between BeginConstruction and EndConstruction, so playOnAwake is
    // already false when construction ends. Emit follows only then.
    ps.material = mat;
    ps.playOnAwake = false;
    // No speed and a point shape keep the three particles on the system's position, so they lie
    // exactly over each other and their light adds up in one place.
    ps.startSpeed = 0.0f;
    ps.startSize = 1.0f;
    ps.shape = ParticleShape::Point;
    // With no emission of its own a system holds just what Emit gives it, which makes the count
    // exact: 2 x 3 = 6.
    ps.emissionRate = 0.0f;
    engine_->EndConstruction();
    ps.Emit(3);
  }
  auto frame = Frame();
  render::FrameStats st = render::GetFrameStats();
  EXPECT_EQ(st.particleDraws, 1);
  EXPECT_EQ(st.particlesDrawn, 6);
  Vector3 s = Camera::main()->WorldToScreenPoint({2, 0, 0});
  Color32 p = frame->GetPixel32(static_cast<int>(s.x), static_cast<int>(s.y));
  EXPECT_GT(p.r, 200);  // three quads added over each other
  ExpectRgb(frame->GetPixel32(80, 60), 0, 0, 0);
}

// The warm-up draws parked objects and idle particle systems before the frame and leaves nothing of them in
// the picture, even under a camera that clears only depth.
TEST_F(GlScene, AWarmUpDrawsParkedObjectsOnceAndLeavesTheFrameAsItWas) {
  // This camera never clears colour, so anything the warm-up left in the colour buffer would still
  // be there when the frame is read.
  MakeCamera({0, 0, -5}, Color(0, 0, 1, 1)).clearFlags = CameraClearFlags::Depth;
  // Inactive, but placed and sized to cover the middle of the view, where a leftover of its
  // warm-up draw would show.
  Quad(Solid(Color(1, 0, 0, 1)), {0, 0, 0}, 4.0f).SetActive(false);
  engine_->BeginConstruction();
  GameObject& fx = GameObject::Create("fx");
  auto& ps = fx.AddComponent<ParticleSystem>();
  ps.material = Material::Create("Particles/Additive");
  ps.playOnAwake = false;
  engine_->EndConstruction();

  // A request: the draws happen within the next frame and are counted in that frame's statistics,
  // apart from its drawCalls.
  Renderer::WarmDrawStates();
  auto warmed = Frame();
  const render::FrameStats st = render::GetFrameStats();
  EXPECT_EQ(st.warmUpDraws, 3);  // the parked quad, opaque and see-through, and one quad of the particles
  EXPECT_EQ(st.drawCalls, 0);
  // Black and not the camera's blue, since clearing only depth leaves the background colour
  // unused. No tolerance here: even a faint trace of a warm-up draw must fail.
  for (auto [x, y] : {std::pair{80, 60}, {0, 0}, {159, 119}}) ExpectRgb(warmed->GetPixel32(x, y), 0, 0, 0, 0);
  Frame();
  EXPECT_EQ(render::GetFrameStats().warmUpDraws, 0);  // once per request
}

// A particle reads the mip level its size on screen asks for: a large one shows the texels, a small one
// their average (no sparkle); an invisible one is not drawn at all.
TEST_F(GlScene, ParticlesReadTheMipLevelOfTheirSizeOnScreen) {
  MakeCamera({0, 0, -10}, Color(0, 0, 0, 1));
  auto checks = std::make_shared<Texture>(32, 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      // A one-texel checkerboard of black and white, the pattern that changes most when shrunk:
      // its average is about 128, while single texels are 0 or 255.
      uint8_t v = (x + y) % 2 ? 255 : 0;
      checks->SetPixel32(x, y, Color32{v, v, v, 255});
    }
  }
  checks->Apply();
  auto mat = Material::Create("Particles/Alpha Blended");
  mat->SetMainTexture(checks);
  // The particle shaders double the tint, so 0.5 is neutral and the texture's values reach the
  // screen unchanged.
  mat->SetColor("_TintColor", Color(0.5f, 0.5f, 0.5f, 0.5f));
  auto emit = [&](float x, float size, float alpha) {
    engine_->BeginConstruction();
    GameObject& go = GameObject::Create("fx");
    go.transform().SetPosition({x, 0, 0});
    auto& ps = go.AddComponent<ParticleSystem>();
    ps.material = mat;
    ps.playOnAwake = false;
    ps.startSpeed = 0.0f;
    ps.startSize = size;
    ps.startColor = Color(1, 1, 1, alpha);
    ps.shape = ParticleShape::Point;
    ps.emissionRate = 0.0f;
    engine_->EndConstruction();
    ps.Emit(1);
  };
  // Six wide and centred at -3, this quad ends at x = 0, the middle of the screen. The black
  // expected there at the end checks the invisible particle and not this one.
  emit(-3.0f, 6.0f, 1.0f);  // about 60 pixels across 32 texels
  emit(3.0f, 0.4f, 1.0f);   // about 4 pixels across 32 texels
  emit(0.0f, 2.0f, 0.0f);
  auto frame = Frame();
  // Three were emitted; the one with alpha 0 is left out of the count.
  EXPECT_EQ(render::GetFrameStats().particlesDrawn, 2);
  Vector3 big = Camera::main()->WorldToScreenPoint({-3, 0, 0});
  int darkest = 255, brightest = 0;
  // Thirteen pixels at about two per texel cross some six texels, enough to meet both dark and
  // bright ones. The limits of 90 and 165 leave room for the blur of filtering between them.
  for (int dx = -6; dx <= 6; ++dx) {
    int v = frame->GetPixel32(static_cast<int>(big.x) + dx, static_cast<int>(big.y)).r;
    darkest = std::min(darkest, v);
    brightest = std::max(brightest, v);
  }
  EXPECT_LT(darkest, 90);
  EXPECT_GT(brightest, 165);
  Vector3 small = Camera::main()->WorldToScreenPoint({3, 0, 0});
  // About 8 texels fall on each pixel, so a single sample of the full-size image could read 0 or
  // 255; a value near 128 shows that a smaller, averaged level was read.
  ExpectRgb(frame->GetPixel32(static_cast<int>(small.x), static_cast<int>(small.y)), 128, 128, 128, 20);
  ExpectRgb(frame->GetPixel32(80, 60), 0, 0, 0);
}

TEST_F(GlScene, ParticleQuadsTrimmedToTheirTexturesVisiblePartLookTheSame) {
  MakeCamera({0, 0, -10}, Color(0.1f, 0.2f, 0.3f, 1));
  // A lopsided blob in a mostly clear texture, and the same with a texel of alpha 1/255 in each corner, which
  // makes the whole square count as visible (so its quads are not trimmed) and changes the picture by a level
  // at most.
  auto make = [](bool corners) {
    auto t = std::make_shared<Texture>(64, 64);
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        const float dx = (static_cast<float>(x) - 18.0f) / 10.0f,
                    dy = (static_cast<float>(y) - 40.0f) / 14.0f;
        // An ellipse around texel (18, 40) with radii 10 and 14: alpha is 1 in the middle, 0.75 at
        // x = 23 on the same row, and cut off at 0 outside. Being off centre, it shows a trimmed
        // quad that is shifted or mirrored.
        const float a = std::max(0.0f, 1.0f - (dx * dx + dy * dy));
        // Green rises with x, from 0 to 252, so texture coordinates that slide after trimming
        // change the colour and not just the outline.
        t->SetPixel32(x, y, Color32{255, static_cast<uint8_t>(4 * x), 90, static_cast<uint8_t>(a * 255.0f)});
      }
    }
    // Each pass sets (c, c) and (c, 63 - c), so c = 0 and c = 63 together mark all four corners.
    if (corners)
      for (int c : {0, 63})
        t->SetPixel32(c, c, Color32{0, 0, 0, 1}), t->SetPixel32(c, 63 - c, Color32{0, 0, 0, 1});
    t->wrapMode = TextureWrapMode::Clamp;
    t->Apply();
    return t;
  };
  auto trimmed = make(false), whole = make(true);
  auto alpha = Material::Create("Particles/Alpha Blended"), added = Material::Create("Particles/Additive");
  auto emit = [&](std::shared_ptr<Material> mat, float x, float y, float size) {
    engine_->BeginConstruction();
    GameObject& go = GameObject::Create("fx");
    go.transform().SetPosition({x, y, 0});
    auto& ps = go.AddComponent<ParticleSystem>();
    ps.material = std::move(mat);
    ps.playOnAwake = false;
    ps.startSpeed = 0.0f;
    // The same particles have to live through both frames; with no speed they also stay in place,
    // so the texture is the only thing that differs between the pictures.
    ps.startLifetime = 100.0f;
    ps.startSize = size;
    ps.shape = ParticleShape::Point;
    ps.emissionRate = 0.0f;
    engine_->EndConstruction();
    ps.Emit(1);
  };
  // Sizes that read mip levels 0 to 4, alpha-blended and added; drawn trimmed, then with the reference.
  const float sizes[] = {6.0f, 2.5f, 1.2f, 0.6f, 0.3f};
  // The sizes go from about 62 pixels down to about 3 for 64 texels, which takes the particles
  // from the full image to a much smaller level. Each row holds one blended and one added particle
  // of the same size.
  for (int i = 0; i < 5; ++i) {
    emit(alpha, -4.0f, 3.0f - 1.6f * static_cast<float>(i), sizes[i]);
    emit(added, 0.5f, 3.0f - 1.6f * static_cast<float>(i), sizes[i]);
  }
  alpha->SetMainTexture(trimmed);
  added->SetMainTexture(trimmed);
  auto a = Frame();
  // The particle systems share these two materials, so changing the texture here changes all ten
  // particles at once.
  alpha->SetMainTexture(whole);
  added->SetMainTexture(whole);
  auto b = Frame();
  int worst = 0, shown = 0;
  for (int y = 0; y < a->height(); ++y) {
    for (int x = 0; x < a->width(); ++x) {
      const Color32 p = a->GetPixel32(x, y), q = b->GetPixel32(x, y);
      worst = std::max({worst, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
      // The background's red is 0.1, about 26, so a value above 60 can only come from a blob.
      // Without this count two empty pictures would also match.
      shown += p.r > 60;
    }
  }
  EXPECT_GT(shown, 200);  // the blobs are there
  EXPECT_LE(worst, 2);
}

TEST_F(GlScene, OceanLooksLikeMovingWater) {
  GameObject& camGo = GameObject::Create("cam");
  camGo.transform().SetEulerAngles({50, 0, 0});
  camGo.transform().SetPosition({0, 30, -25});
  auto& cam = camGo.AddComponent<Camera>();
  // Red makes a gap visible: a pixel where the sea is missing fails the test for blue below.
  cam.backgroundColor = Color(1, 0, 0, 1);
  GameObject::Create("sun").AddComponent<Light>().transform().SetEulerAngles({50, 30, 0});
  GameObject& sea = GameObject::Create("sea");
  sea.AddComponent<MeshFilter>().SetSharedMesh(Mesh::CreateGrid(400.0f, 100));
  sea.AddComponent<MeshRenderer>().SetSharedMaterial(Material::Create("Ocean"));
  auto a = Frame();
  // Lets the engine's time run on, so that the waves in the second picture have had time to move.
  engine_->RunFrames(20);
  auto b = Frame();
  int blue = 0, changed = 0;
  // Every fourth pixel both ways: 30 rows of 40 make the 1200 samples.
  for (int y = 0; y < 120; y += 4) {
    for (int x = 0; x < 160; x += 4) {
      Color32 p = a->GetPixel32(x, y), q = b->GetPixel32(x, y);
      blue += p.b > p.r + 20;
      changed += p != q;
    }
  }
  EXPECT_GT(blue, 1000);    // the whole view is sea (of 1200 samples)
  EXPECT_GT(changed, 300);  // and it moves
}

TEST_F(GlScene, OverlayQuadsUseBottomLeftPixelsAndScissor) {
  MakeCamera({0, 0, -5}, Color(0, 0, 0, 1));
  auto white = Texture::Create(1, 1, Color(1));
  // The callback runs inside the Frame() below, while `white`, which it captures by reference,
  // still exists.
  render::AddOverlay(0, [&](render::OverlayContext& c) {
    EXPECT_TRUE(c.hasGL);
    EXPECT_EQ(c.width, 160);
    c.drawList.AddQuad(white, {10, 10}, {50, 30}, {0, 0}, {1, 1}, Color(1, 0, 0, 1));
    // Without a texture the quad is drawn in its plain colour. The quad fills columns 100 to 160
    // over the full height, and the scissor leaves the part from row 60 up.
    c.drawList.AddQuad(nullptr, {100, 0}, {160, 120}, {0, 0}, {1, 1}, Color(0, 1, 0, 0.5f),
                       render::ScissorRect{100, 60, 60, 60});
  });
  auto frame = Frame();
  ExpectRgb(frame->GetPixel32(20, 15), 255, 0, 0);
  // Were y counted from the top, the red quad would cover rows 90 to 110 and show here.
  ExpectRgb(frame->GetPixel32(20, 100), 0, 0, 0);
  ExpectRgb(frame->GetPixel32(120, 100), 0, 128, 0, 4);  // inside the scissor, half transparent
  ExpectRgb(frame->GetPixel32(120, 20), 0, 0, 0);        // clipped
  // The two quads differ in texture and scissor, so they cannot be merged into one draw.
  EXPECT_EQ(render::GetFrameStats().uiDraws, 2);
}

TEST_F(GlScene, BadMeshesAreSkippedWithOneError) {
  MakeCamera({0, 0, -5}, Color(0, 0, 0, 1));
  auto mesh = std::make_shared<Mesh>("broken");
  mesh->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  // Index 7 points past the three vertices, whose valid indices are 0 to 2, so drawing it would
  // read beyond the vertex data.
  mesh->SetTriangles({0, 1, 7});
  GameObject& go = GameObject::Create("bad");
  go.AddComponent<MeshFilter>().SetSharedMesh(mesh);
  go.AddComponent<MeshRenderer>().SetSharedMaterial(Solid(Color(1)));
  LogCapture log;
  // Three frames meet the same bad mesh, yet the log may name it just once; an error in each frame
  // would flood the log.
  engine_->RunFrames(3);
  EXPECT_EQ(log.CountContaining("broken"), 1);
  // Seen from the camera these corners run clockwise, so the triangle faces it. New triangles must
  // also make the renderer look at the mesh again instead of remembering it as bad.
  mesh->SetTriangles({0, 2, 1});  // fixed: drawn from the next frame
  engine_->Frame();
  EXPECT_EQ(render::GetFrameStats().batches3D, 1);
}

TEST_F(GlScene, DynamicMeshesAreUploadedAgainWhenTheyChange) {
  MakeCamera({0, 0, -5}, Color(0, 0, 0, 1));
  GameObject& go = GameObject::Create("trail");
  auto& filter = go.AddComponent<MeshFilter>();
  go.AddComponent<MeshRenderer>().SetSharedMaterial(Solid(Color(1, 1, 1, 1)));
  auto mesh = filter.mesh();  // created on demand
  mesh->MarkDynamic();
  mesh->SetVertices({{-3, -3, 0}, {-3, -1, 0}, {-1, -1, 0}});
  mesh->SetTriangles({0, 1, 2});
  auto frame = Frame();
  // Inside the triangle, whose long side runs from (-3, -3) to (-1, -1): the point lies above that
  // side and below y = -1.
  Vector3 s = Camera::main()->WorldToScreenPoint({-2.2f, -1.5f, 0});
  ExpectRgb(frame->GetPixel32(static_cast<int>(s.x), static_cast<int>(s.y)), 255, 255, 255);
  mesh->Clear();
  // More vertices and triangles than before, so the second upload must also cope with a mesh that
  // has grown.
  mesh->SetVertices({{1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}});
  mesh->SetTriangles({0, 1, 2, 0, 2, 3});
  frame = Frame();
  // `s` still holds the place of the first triangle, which must be empty now.
  ExpectRgb(frame->GetPixel32(static_cast<int>(s.x), static_cast<int>(s.y)), 0, 0, 0);
  // The middle of the square, on the diagonal shared by its two triangles.
  s = Camera::main()->WorldToScreenPoint({2, 2, 0});
  ExpectRgb(frame->GetPixel32(static_cast<int>(s.x), static_cast<int>(s.y)), 255, 255, 255);
}

TEST_F(GlScene, GeneratedAssetsDraw) {
  // The models and textures come from outside the test, so a machine without them skips the test
  // and does not fail it.
  if (!std::getenv("TIDEWING_ASSETS")) GTEST_SKIP() << "TIDEWING_ASSETS not set";
  auto fighter = Resources::Load<Mesh>("Models/Fighter");
  auto skin = Resources::Load<Texture>("PlaneTextures/Plane_0");
  if (!fighter || !skin) GTEST_SKIP() << "assets not generated";
  GameObject& camGo = GameObject::Create("cam");
  camGo.transform().SetEulerAngles({90, 0, 0});
  camGo.transform().SetPosition({0, 4, 0});
  camGo.AddComponent<Camera>().backgroundColor = Color(0, 0, 0, 1);
  auto mat = Material::Create("Lit");
  mat->SetMainTexture(skin);
  // White ambient and no light show the skin at its own brightness, so the count below does not
  // depend on how the model is lit.
  RenderSettings::SetAmbientLight(Color(1, 1, 1, 1));
  GameObject& plane = GameObject::Create("plane");
  plane.AddComponent<MeshFilter>().SetSharedMesh(fighter);
  plane.AddComponent<MeshRenderer>().SetSharedMaterial(mat);
  auto frame = Frame();
  RenderSettings::SetAmbientLight(Color(0.2f, 0.2f, 0.2f, 1));
  int covered = 0;
  // A sum of channels over 60 counts as covered; the black background sums to 0. The limit of 160
  // x 120 / 12 is 1600 pixels.
  for (const Color32& p : frame->pixels32()) covered += p.r + p.g + p.b > 60;
  EXPECT_GT(covered, 160 * 120 / 12);  // seen from above the fighter fills a good part of the view
}

// The phone path: the same shaders compile and draw in an OpenGL ES 3.0 context.
TEST(GlesContext, ShadersCompileAndDraw) {
  Engine engine;
  render::WindowOptions o = HiddenWindow(64, 64);
  o.gles = true;
  // Starts before the window opens, so errors logged while shaders compile during opening are
  // caught too.
  LogCapture log;
  if (!render::OpenWindow(o)) GTEST_SKIP() << "no OpenGL ES 3.0 context here";
  EXPECT_TRUE(render::IsGLES());
  EXPECT_STREQ(render::GlslVersionLine(), "#version 300 es");
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 0) << (log.Texts().empty() ? "" : log.Texts().back());
  GameObject& camGo = GameObject::Create("cam");
  camGo.transform().SetPosition({0, 0, -5});
  camGo.AddComponent<Camera>().backgroundColor = Color(0, 0, 1, 1);
  auto m = Material::Create("Unlit/Color");
  m->SetColor(Color(1, 0, 0, 1));
  GameObject& cube = GameObject::Create("cube");
  cube.AddComponent<MeshFilter>().SetSharedMesh(Mesh::CreatePrimitive(PrimitiveType::Cube));
  cube.AddComponent<MeshRenderer>().SetSharedMaterial(m);
  GameObject& sea = GameObject::Create("sea");
  // Low enough to leave the centre pixel to the cube; the sea is there so that the ocean shader
  // also runs in this context.
  sea.transform().SetPosition({0, -3, 0});
  sea.AddComponent<MeshFilter>().SetSharedMesh(Mesh::CreateGrid(50.0f, 10));
  sea.AddComponent<MeshRenderer>().SetSharedMaterial(Material::Create("Ocean"));
  engine.Frame();
  auto frame = ScreenCapture::CaptureScreenshotAsTexture();
  EXPECT_EQ(frame->GetPixel32(32, 32), (Color32{255, 0, 0, 255}));
  // Checked again after the frame, to include what was logged while drawing.
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 0);
}

// A hidden 32 x 32 window whose camera looks at a unit cube drawn with `material`; the centre pixel of the
// frame drawn after building it.
Color32 CentreOfACubeInANewWindow(const std::shared_ptr<Mesh>& mesh, const std::shared_ptr<Material>& material) {
  // EXPECT and not ASSERT, since ASSERT can be used only in functions that return void.
  EXPECT_TRUE(render::OpenWindow(HiddenWindow(32, 32)));
  GameObject& camGo = GameObject::Create("cam");
  camGo.transform().SetPosition({0, 0, -3});
  camGo.AddComponent<Camera>().backgroundColor = Color(0, 0, 0, 1);
  GameObject& cube = GameObject::Create("cube");
  cube.AddComponent<MeshFilter>().SetSharedMesh(mesh);
  cube.AddComponent<MeshRenderer>().SetSharedMaterial(material);
  // Draws with the engine the caller has made, so one must be alive when this function is called.
  Engine::Current().Frame();
  return ScreenCapture::CaptureScreenshotAsTexture()->GetPixel32(16, 16);
}

TEST(GlWindow, ClosingAndReopeningKeepsSharedMeshesDrawable) {
  auto mesh = Mesh::CreatePrimitive(PrimitiveType::Cube);  // outlives both devices
  for (int round = 0; round < 2; ++round) {
    // Made and destroyed within each round, so the mesh meets a second context in which nothing it
    // uploaded in the first still exists and has to be uploaded again.
    Engine engine;
    EXPECT_EQ(CentreOfACubeInANewWindow(mesh, Material::Create("Unlit/Color")), (Color32{255, 255, 255, 255}));
  }
}

TEST(GlWindow, AReleasedImageIsReadFromItsFileForANewContext) {
  auto dir = std::filesystem::temp_directory_path() / "tidewing_render_gl_reopen";
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(Texture::Create(2, 2, Color(1, 0, 0, 1))->SavePng(dir / "red.png"));
  auto tex = Texture::LoadFile(dir / "red.png");  // outlives both devices
  ASSERT_NE(tex, nullptr);
  // The first round uploads the image and releases its pixels. The second has neither pixels nor
  // an earlier upload to use, so red can only come from the file, which therefore has to stay in
  // place.
  for (int round = 0; round < 2; ++round) {
    Engine engine;
    auto m = Material::Create("Unlit/Texture");
    m->SetMainTexture(tex);
    EXPECT_EQ(CentreOfACubeInANewWindow(Mesh::CreatePrimitive(PrimitiveType::Cube), m), (Color32{255, 0, 0, 255}));
    EXPECT_FALSE(tex->pixelsResident());
  }
}

// Reads the frame from a routine at the end of the frame, as the share button does.
class EndOfFrameReader : public Component {
 public:
  // Null until the routine has run, which the test uses to tell whether it did.
  std::shared_ptr<Texture> frame;
  void Start() override { StartRoutine(Read()); }
  Routine Read() {
    // The read has to wait until the scene is drawn but come before the frame is over, because a
    // frame drawn into the window cannot be read later.
    co_await WaitForEndOfFrame();
    frame = ScreenCapture::CaptureScreenshotAsTexture();
  }
};

TEST(GlWindow, AFrameDrawnIntoTheWindowIsReadUntilItsFrameEnds) {
  Engine engine;
  render::WindowOptions o = HiddenWindow(64, 48);
  // Draws straight into the window instead of off-screen, which limits when the picture can be
  // read.
  o.drawToWindow = true;
  ASSERT_TRUE(render::OpenWindow(o));
  GameObject& camGo = GameObject::Create("Camera");
  camGo.transform().SetPosition({0, 0, -5});
  camGo.AddComponent<Camera>().backgroundColor = Color(0, 0, 1, 1);
  GameObject& cube = GameObject::Create("Cube");
  cube.AddComponent<MeshFilter>().SetSharedMesh(Mesh::CreatePrimitive(PrimitiveType::Cube));
  cube.AddComponent<MeshRenderer>().SetSharedMaterial(Material::Create("Unlit/Color"));

  // A capture asked for before the frame and a read at its end both see it.
  auto dir = std::filesystem::temp_directory_path() / "tidewing_render_gl_window";
  std::filesystem::remove_all(dir);
  ScreenCapture::SetFolder(dir);
  ScreenCapture::CaptureScreenshot("frame.png");
  auto& reader = GameObject::Create("Reader").AddComponent<EndOfFrameReader>();
  engine.Frame();
  engine.Frame();  // the reader starts in the first frame and reads at the end of the second
  ScreenCapture::SetFolder({});
  auto png = Texture::LoadFile(dir / "frame.png");
  ASSERT_NE(png, nullptr);
  ASSERT_NE(reader.frame, nullptr);
  // Both ways of reading must give the same picture: the white cube in the middle and the clear
  // colour in the corner.
  for (const auto& frame : {png, reader.frame}) {
    ASSERT_EQ(frame->width(), 64);
    EXPECT_EQ(frame->GetPixel32(32, 24), (Color32{255, 255, 255, 255}));
    EXPECT_EQ(frame->GetPixel32(1, 1), (Color32{0, 0, 255, 255}));
  }

  // Once shown, the window holds nothing to read: black, with one warning however often it is asked.
  {
    LogCapture log;
    for (int i = 0; i < 2; ++i) {
      // Asking too late still returns a texture and not null, so callers can use the result
      // without a check.
      EXPECT_EQ(ScreenCapture::CaptureScreenshotAsTexture()->GetPixel32(32, 24), (Color32{0, 0, 0, 255}));
    }
    EXPECT_EQ(log.CountContaining("can be read only until the end of its frame"), 1);
  }

  // A render size other than the window's draws off-screen and scales: readable at any time.
  Screen::SetResolution(32, 24, false);
  engine.Frame();
  auto scaled = ScreenCapture::CaptureScreenshotAsTexture();
  // The texture already holds its picture, so the size can be reset before the checks, and a
  // failing ASSERT cannot skip the reset.
  Screen::ResetResolution();
  ASSERT_EQ(scaled->width(), 32);
  EXPECT_EQ(scaled->GetPixel32(16, 12), (Color32{255, 255, 255, 255}));
}
}  // namespace
}  // namespace engine
