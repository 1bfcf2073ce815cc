/*
 * Checks Points, which draws square dots, in two modes: as a mesh built by Draw_Game and as pixels
 * painted into an Image by Draw_Texture. Game and Painter each make an object for one mode, and
 * calls that belong to the other mode are rejected with a logged line. Tests set positions and
 * looks first, since both draw calls work from what is stored. Painting blends into what the Image
 * already holds and is skipped when neither the points nor the target has changed, so repeated
 * draws on one Image build on each other.
 */
#include <cstring>
#include <functional>
#include <limits>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "tests/vellumpaint/capture.h"
#include "vellumpaint/vellumpaint.h"

namespace VellumPaint {
namespace {

using testing::LogCapture;

std::unique_ptr<Points> Game() {
  std::unique_ptr<Points> p;
  Points::Create_Game(p, "dots");
  return p;
}

std::unique_ptr<Points> Painter() {
  std::unique_ptr<Points> p;
  Points::Create_Texture(p, "brush");
  return p;
}

void Expect_Points(std::span<const glm::vec3> got, const std::vector<glm::vec3>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-5f) << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-5f) << i;
    EXPECT_NEAR(got[i].z, want[i].z, 1e-5f) << i;
  }
}

// Compares with an all-zero pixel, so it suits images that start out empty; paint that leaves zero
// in all four channels would count as unpainted.
bool Painted(const Image& img, int x, int y) {
  return img.Get_Pixel(x, y) != glm::vec4(0.0f);
}

TEST(VellumPaintPoints, EllipseIsAnOpenRingOfDots) {
  auto p = Game();
  // The position is the corner of the bounding box, so width 2 puts the centre at (1, 1) with
  // radius 1. The dots run counterclockwise from the rightmost one, and the first is not repeated
  // at the end.
  p->Positions_Ellipse(0, glm::vec2(0, 0), 2.0f, 4);
  Expect_Points(p->Get_Real(0), {{2, 1, 0}, {1, 2, 0}, {0, 1, 0}, {1, 0, 0}});
}

TEST(VellumPaintPoints, CurvesAreCountedInPoints) {
  const std::vector<glm::vec3> c = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
  auto p = Game();
  // The third argument counts dots, and n dots span n - 1 stretches, so 5 dots match the Line
  // curve made with 4 segments.
  p->Positions_CatmullRom(0, c, 5, true);
  Expect_Points(p->Get_Real(0), Line::Shape_CatmullRom(c, 4, true));
  const std::vector<glm::vec2> q = {{0, 0}, {1, 2}, {2, 0}};
  // The three dots fall at t = 0, 0.5 and 1; the middle one is 0.5 * (1, 2) + 0.25 * (2, 0) = (1,
  // 1).
  p->Positions_QuadraticBezier(1, q, 3, true);
  Expect_Points(p->Get_Real(1), {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}});
  LogCapture log;
  // Four dots leave 3 stretches, which do not divide evenly over the 2 spans between three
  // positions. The cubic call has one span, so it needs at least 3 / 3 + 1 = 2 dots and gets 1.
  p->Positions_CatmullRom(2, c, 4, true);
  p->Positions_CubicBezier(2, std::vector<glm::vec3>(4, glm::vec3(0)), 1, false);
  EXPECT_EQ(log.errors,
            (std::vector<std::string>{
                "VellumPaint Game Points \"dots\" Positions_CatmullRom: must be \"(segments - 1) % "
                "(positions.Length - 1) == 0\"",
                "VellumPaint Game Points \"dots\" Positions_CubicBezier: must be \"segments >= "
                "(positions.Length - 1) / 3 + 1\""}));
}

TEST(VellumPaintPoints, UnitPointIsASquareOfHalfDiagonal) {
  auto p = Game();
  p->Positions(0, std::vector<glm::vec2>{{0, 0}});
  p->Change_UV_NotTexture(0, 0.5f);
  p->Change_Color(0, {1, 0, 0, 1});
  p->Draw_Game();
  const auto& v = p->Get_Main().vertices;
  ASSERT_EQ(v.size(), 4u);
  // The width of 1 is measured along the diagonal: each corner is 0.5 from the centre, so its x
  // and y are 0.5 / sqrt(2) in size.
  const float a = 0.35355339f;  // 0.3536 rounded
  Expect_Points(v, {{-a, a, 0}, {a, a, 0}, {a, -a, 0}, {-a, -a, 0}});
  EXPECT_EQ(p->Get_Main().uv[1], glm::vec2(2, 1));  // width 1 / step 0.5
  EXPECT_EQ(p->Get_Main().colors[3], glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(p->Get_Main().triangles, (std::vector<std::uint32_t>{0, 1, 3, 3, 1, 2}));
  // Per-point step overrides the shape's.
  p->Change_UV_Segments_NotTexture(0, 0, 0.0f);
  p->Draw_Game();
  EXPECT_EQ(p->Get_Main().uv[1], glm::vec2(1, 1));
}

TEST(VellumPaintPoints, BillboardSquareFacesTheViewer) {
  auto p = Game();
  p->Positions(0, std::vector<glm::vec3>{{0, 0, 0}});
  p->Draw_Game(glm::vec3(0, 0, -10));
  const auto& v = p->Get_Main().vertices;
  for (const glm::vec3& c : v) {
    EXPECT_NEAR(c.z, 0.0f, 1e-6f);  // perpendicular to the view direction
    EXPECT_NEAR(glm::length(glm::vec2(c)), 0.3536f, 1e-4f);
  }
}

TEST(VellumPaintPoints, PaintsTheClippedRectangle) {
  auto p = Painter();
  Image tex(64, 64);
  p->Positions(0, std::vector<glm::vec2>{{2, 2}});
  // A width of 10 around 2 covers -3 to 6, and the part below 0 is cut off, so 7 by 7 pixels are
  // left.
  p->Change_Width(0, 10.0f);
  p->Change_Color(0, {0.2f, 0.4f, 0.6f, 1.0f});
  EXPECT_TRUE(p->Draw_Texture(&tex));
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(Painted(tex, x, y), x <= 6 && y <= 6) << x << "," << y;
  // Opacity 1, no brush, no image: the exact colour.
  EXPECT_EQ(tex.Get_Pixel(3, 3), glm::vec4(0.2f, 0.4f, 0.6f, 1.0f));
  EXPECT_EQ(tex.Revision(), 1u);
}

TEST(VellumPaintPoints, PaintsOnceUntilSomethingChanges) {
  auto p = Painter();
  Image tex(16, 16);
  p->Positions(0, std::vector<glm::vec2>{{8, 8}});
  p->Change_Width(0, 4.0f);
  p->Change_Color(0, {1, 1, 1, 1});
  p->Change_Opacity_Texture(0, 0.5f);
  EXPECT_TRUE(p->Draw_Texture(&tex));
  EXPECT_FALSE(p->Draw_Texture(&tex));
  EXPECT_EQ(p->Get_Paints(), 1u);
  EXPECT_EQ(tex.Get_Pixel(8, 8), glm::vec4(0.5f));
  // A change paints everything again, adding to what is there.
  p->Change_Color(0, {1, 1, 1, 1});
  EXPECT_TRUE(p->Draw_Texture(&tex));
  EXPECT_EQ(tex.Get_Pixel(8, 8), glm::vec4(0.75f));
  // Another texture is painted too.
  Image other(16, 16);
  // Nothing was set since the last draw, but a different target is enough to paint.
  EXPECT_TRUE(p->Draw_Texture(&other));
  EXPECT_EQ(p->Get_Paints(), 3u);
}

TEST(VellumPaintPoints, OpacityZeroChangesNothingAndPerPositionOpacity) {
  auto p = Painter();
  Image tex(16, 16, glm::vec4(0.1f, 0.2f, 0.3f, 0.4f));
  const Image before = tex;
  p->Positions(0, std::vector<glm::vec2>{{4, 4}, {12, 12}});
  p->Change_Width(0, 4.0f);
  p->Change_Color(0, {1, 0, 0, 1});
  p->Change_Opacity_Texture(0, 0.0f);
  p->Draw_Texture(&tex);
  for (size_t i = 0; i < tex.Pixels().size(); ++i) EXPECT_EQ(tex.Pixels()[i], before.Pixels()[i]);
  p->Change_Opacity_Positions_Texture(0, 1, 1.0f);  // position 0 keeps the shape's 0
  p->Draw_Texture(&tex);
  EXPECT_EQ(tex.Get_Pixel(4, 4), before.Get_Pixel(4, 4));
  EXPECT_EQ(tex.Get_Pixel(12, 12), glm::vec4(1, 0, 0, 1));
}

TEST(VellumPaintPoints, BrushStampRowFollowsTheXOffset) {
  // A 2 x 2 brush whose alpha rises with the source row (y): the stamp's rows come from the point's x offset.
  auto brush = std::make_shared<Image>(2, 2);
  brush->Set_Pixel(0, 1, {0, 0, 0, 1});
  brush->Set_Pixel(1, 1, {0, 0, 0, 1});
  auto p = Painter();
  p->Change_Brush_Texture(brush);
  Image tex(20, 20);
  p->Positions(0, std::vector<glm::vec2>{{10, 10}});
  p->Change_Width(0, 4.0f);
  p->Change_Color(0, {1, 1, 1, 1});
  p->Draw_Texture(&tex);
  // Width 4 around 10 covers pixels 8 to 11, and the brush is scaled to 4 by 4 with alpha rows 0,
  // 0.25, 0.5 and 0.75. The pixel's x offset picks the row and y the column, so red grows with px
  // and does not depend on py.
  for (int px = 8; px < 12; ++px)
    for (int py = 8; py < 12; ++py)
      EXPECT_FLOAT_EQ(tex.Get_Pixel(px, py).r, 0.25f * (px - 8)) << px << "," << py;
}

TEST(VellumPaintPoints, ImageStampAndTiling) {
  auto image = std::make_shared<Image>(2, 2);
  image->Set_Pixel(0, 0, {1, 0, 0, 1});
  image->Set_Pixel(1, 0, {0, 1, 0, 1});
  image->Set_Pixel(0, 1, {0, 0, 1, 1});
  image->Set_Pixel(1, 1, {1, 1, 1, 1});
  auto p = Painter();
  p->Change_Image_Texture(image, 2);
  Image tex(8, 8);
  p->Positions(0, std::vector<glm::vec2>{{4, 4}});
  p->Change_Width(0, 8.0f);
  p->Change_Color(0, {0, 0, 0, 0});  // colour alpha 0: the image colour alone
  p->Draw_Texture(&tex);
  // The tile is 2 by 2 and repeats through the remainders. As with the brush, x picks the row:
  // pixel (3, 4) reads index 1 * 2 + 0 = 2.
  const auto tile = Points::Math_ScaleTextureBilinear(*image, 2);
  for (int px = 0; px < 8; ++px)
    for (int py = 0; py < 8; ++py) EXPECT_EQ(tex.Get_Pixel(px, py), tile[(px % 2) * 2 + (py % 2)]);
  // Stamped at the point's size instead.
  p->Change_Image_Texture(image, 0);
  Image stamp(8, 8);
  p->Draw_Texture(&stamp);
  // Size 0 scales the image to the dot's width of 8, so nothing repeats and pixel (1, 6) is row 1,
  // column 6, index 14.
  const auto s = Points::Math_ScaleTextureBilinear(*image, 8);
  EXPECT_EQ(stamp.Get_Pixel(1, 6), s[8 * 1 + 6]);
}

TEST(VellumPaintPoints, BilinearResamplingOfATwoByTwoImage) {
  Image img(2, 2);
  img.Set_Pixel(1, 0, {0, 0, 0, 1});
  img.Set_Pixel(1, 1, {0, 0, 0, 1});
  // Sampling steps by (source size - 1) / output size, here 0.25, so column j reads x = 0.25 * j.
  // It starts on the first source pixel and stops at 0.75, short of the last one.
  const auto up = Points::Math_ScaleAlphaBilinear(img, 4);
  ASSERT_EQ(up.size(), 16u);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(up[i * 4 + j], 0.25f * j) << i << "," << j;
  Image rows(2, 2);
  rows.Set_Pixel(0, 1, {1, 0, 0, 0});
  rows.Set_Pixel(1, 1, {1, 0, 0, 0});
  const auto c = Points::Math_ScaleTextureBilinear(rows, 2);
  EXPECT_EQ(c[0], glm::vec4(0));
  EXPECT_EQ(c[2], glm::vec4(0.5f, 0, 0, 0));  // row 1 reads half-way up the source
  // A 1 x 1 image stays in range.
  EXPECT_EQ(Points::Math_ScaleAlphaBilinear(Image(1, 1, glm::vec4(0.5f)), 3), std::vector<float>(9, 0.5f));
  EXPECT_TRUE(Points::Math_ScaleAlphaBilinear(img, 0).empty());
}

TEST(VellumPaintPoints, HugeOrFarPointsPaintSafely) {
  auto p = Painter();
  p->Change_Brush_Texture(std::make_shared<Image>(4, 4, glm::vec4(1.0f)));
  Image tex(8, 8);
  // The first dot is far larger than the image: 1e5 a side is 1e10 pixels against 64 in the
  // target, so a full-size copy of the brush would be huge. The second centre is beyond the range
  // of int, and the third dot lies wholly outside.
  p->Positions(0, std::vector<glm::vec2>{{4, 4}, {1e20f, 4}, {-5, -5}});
  p->Change_Width_Positions(0, 0, 1e5f);
  p->Change_Width_Positions(0, 2, 0.5f);
  p->Change_Color(0, {1, 1, 1, 1});
  p->Draw_Texture(&tex);
  EXPECT_EQ(tex.Get_Pixel(0, 0), glm::vec4(1));
  EXPECT_EQ(tex.Get_Pixel(7, 7), glm::vec4(1));
}

TEST(VellumPaintPoints, RejectedCallsLogOneLine) {
  const std::string t = "VellumPaint Texture Points \"brush\"";
  const std::string g = "VellumPaint Game Points \"dots\"";
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    bool texture;
    std::function<void(Points&)> call;
    std::string expected;
  };
  // The flag picks the mode in which the call is made. Two entries also fix the order of checks:
  // Draw_Texture(nullptr) on a Game object reports the mode and not the null, and size -1 with no
  // image reports the range and not the rule that ties size to image.
  const std::vector<Case> cases = {
      {true, [](Points& p) { p.Change_Image_Texture(nullptr, 4); },
       t + " Change_Image_Texture: must be \"size == 0\", when \"image == null\""},
      {true, [](Points& p) { p.Change_Image_Texture(nullptr, -1); },
       t + " Change_Image_Texture: must be \"size >= 0\""},
      {false, [](Points& p) { p.Change_Image_Texture(nullptr, 0); },
       g + " Change_Image_Texture: must be \"Texture\""},
      {false, [](Points& p) { p.Change_Brush_Texture(nullptr); },
       g + " Change_Brush_Texture: must be \"Texture\""},
      {true, [](Points& p) { p.Draw_Texture(nullptr); }, t + " Draw_Texture: must be \"texture != null"},
      {false, [](Points& p) { p.Draw_Texture(nullptr); }, g + " Draw_Texture: must be \"Texture\""},
      {true, [](Points& p) { p.Draw_Game(); }, t + " Draw_Game: must be \"Game\""},
      {true, [](Points& p) { p.Change_UV_NotTexture(0, 1); },
       t + " Change_UV_NotTexture: must be \"!Texture\""},
      {false, [inf](Points& p) { p.Change_UV_NotTexture(0, inf); },
       g + " Change_UV_NotTexture: must be \"step < Scalar.Infinity\""},
      {false, [](Points& p) { p.Change_UV_Segments_NotTexture(0, -1, 1); },
       g + " Change_UV_Segments_NotTexture: must be \"segment >= 0\""},
      {true, [](Points& p) { p.Change_Calculations_NotTexture(true, true); },
       t + " Change_Calculations_NotTexture: must be \"!Texture\""},
      {false, [](Points& p) { p.Change_Calculations_NotTexture(false, true); },
       g + " Change_Calculations_NotTexture: must be \"normals == true\", when \"tangents == true\""},
      {true, [](Points& p) { p.Apply_Material_NotTexture(); },
       t + " Apply_Material_NotTexture: must be \"!Texture\""},
      {true, [](Points& p) { p.Change_Opacity_Texture(0, 1.5f); },
       t + " Change_Opacity_Texture: must be \"opacity <= 1f\""},
      {true, [](Points& p) { p.Change_Opacity_Texture(0, -0.5f); },
       t + " Change_Opacity_Texture: must be \"opacity >= 0f\""},
      {true, [](Points& p) { p.Change_Opacity_Positions_Texture(0, -1, 0.5f); },
       t + " Change_Opacity_Positions_Texture: must be \"position >= 0\""},
      {true, [](Points& p) { p.Get_Host_Game_Canvas(); },
       t + " Get_Host_Game_Canvas: must be \"!Editor\" and \"!Texture\""},
      {true, [](Points& p) { p.Get_Mesh_Game_Editor(); },
       t + " Get_Mesh_Game_Editor: must be \"!Canvas\" and \"!Texture\""},
      {false, [](Points& p) { p.Positions(0, std::span<const glm::vec3>()); },
       g + " Positions: must be \"positions.Length >= 1\""},
      {false, [](Points& p) { p.Positions_Ellipse(0, glm::vec2(0), 1, 2); },
       g + " Positions_Ellipse: must be \"segments >= 3\""},
  };
  for (const Case& c : cases) {
    auto p = c.texture ? Painter() : Game();
    p->Positions(0, std::vector<glm::vec2>{{1, 1}});
    // A copy is needed, as Get_Flags returns a reference to the live state. Comparing the bytes
    // after the call shows whether a rejected call still changed a flag.
    const Flags before = p->Get_Flags();
    LogCapture log;
    c.call(*p);
    ASSERT_EQ(log.errors.size(), 1u) << c.expected;
    EXPECT_EQ(log.errors[0], c.expected);
    EXPECT_EQ(std::memcmp(&before, &p->Get_Flags(), sizeof(Flags)), 0) << c.expected;
    EXPECT_EQ(p->Get_Positions(0), 1);
  }
  LogCapture log;
  std::unique_ptr<Points> none;
  Points::Create_Texture(none, nullptr);
  EXPECT_EQ(log.errors, std::vector<std::string>{
                            "VellumPaint Texture Points \"null\" Create_Texture: must be \"name != null"});
}

}  // namespace
}  // namespace VellumPaint
