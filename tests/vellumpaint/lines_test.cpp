/*
 * Checks Lines, in which each pair of positions is a separate segment. A test makes a new object,
 * gives positions to a numbered shape, applies changes to the shape, a segment or a position, and
 * calls Draw_Game before it reads vertices, colours, UVs or caps. Stored values such as positions
 * and widths can be read without a draw. A segment is built as four vertices, so within the first
 * shape segment n starts at vertex 4 * n.
 */
#include <cstring>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "tests/vellumpaint/capture.h"
#include "vellumpaint/vellumpaint.h"

namespace VellumPaint {
namespace {

using testing::LogCapture;

std::unique_ptr<Lines> Make(const char* name = "l") {
  std::unique_ptr<Lines> lines;
  Lines::Create_Game(lines, name);
  return lines;
}

// ASSERT returns from this helper alone: on a size mismatch the loop is skipped, so no index goes
// out of range, but the calling test goes on.
void Expect_Points(std::span<const glm::vec3> got, const std::vector<glm::vec3>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-5f) << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-5f) << i;
    EXPECT_NEAR(got[i].z, want[i].z, 1e-5f) << i;
  }
}

// Four separate horizontal segments, one unit apart.
const std::vector<glm::vec2> kBars = {{0, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {2, 2}, {0, 3}, {2, 3}};

TEST(VellumPaintLines, OddPositionCountKeepsThePreviousPositions) {
  LogCapture log;
  auto lines = Make();
  lines->Positions(0, kBars);
  lines->Positions(0, std::vector<glm::vec2>{{0, 0}, {1, 0}, {2, 0}});
  ASSERT_EQ(log.errors.size(), 1u);
  EXPECT_EQ(log.errors[0], "VellumPaint Game Lines \"l\" Positions: must be \"positions.Length % 2 == 0\"");
  EXPECT_EQ(lines->Get_Positions(0), 8);
  EXPECT_EQ(lines->Get_Segments(0), 4);
}

TEST(VellumPaintLines, GridCrossAndParallelGenerators) {
  auto lines = Make();
  // Side 3 split into 3 gives cells of 1, and just the inner lines are made: x = 1 and x = 2, then
  // y = 1 and y = 2. The outline is not part of the grid.
  lines->Positions_Grid(0, glm::vec2(0, 0), 3.0f, 3);
  Expect_Points(lines->Get_Real(0),
                {{1, 0, 0}, {1, 3, 0}, {2, 0, 0}, {2, 3, 0}, {0, 1, 0}, {3, 1, 0}, {0, 2, 0}, {3, 2, 0}});
  lines->Positions_Grid(1, glm::vec3(0, 0, 0), 2.0f, 2, 2);
  Expect_Points(lines->Get_Real(1), {{1, 0, 0}, {1, 2, 0}, {0, 1, 0}, {2, 1, 0}});
  lines->Positions_Grid(2, glm::vec2(1, 1), 4.0f, 2.0f, 2, 4);  // 2 rows, 4 columns
  // There are rows - 1 plus columns - 1 inner lines with two positions each, here (1 + 3) * 2 = 8.
  EXPECT_EQ(lines->Get_Positions(2), 2 * (2 + 4 - 2));
  lines->Positions_Cross(3, glm::vec2(0, 0), 2.0f, 1.0f);
  Expect_Points(lines->Get_Real(3), {{0, 0, 0}, {2, 1, 0}, {2, 0, 0}, {0, 1, 0}});
  // With no height given the width serves for both, so the lines are 2 long and 2 apart.
  lines->Positions_Parallel(4, glm::vec2(0, 0), 2.0f);
  Expect_Points(lines->Get_Real(4), {{0, 0, 0}, {0, 2, 0}, {2, 0, 0}, {2, 2, 0}});
  lines->Draw_Game();
  EXPECT_EQ(lines->Get_Segments_Main(), 4 + 2 + 4 + 2 + 2);
  EXPECT_EQ(lines->Get_Mesh().triangles.size(), 6u * 14u);
}

TEST(VellumPaintLines, PerSegmentCapsFillFromTheShapeCaps) {
  auto lines = Make();
  lines->Positions(0, kBars);
  lines->Change_Caps(0, Cap::Left, Cap::Left);
  // The per-segment call has to follow the shape call, since Change_Caps drops what was set for
  // single segments.
  lines->Change_Caps_Segments(0, 2, Cap::Right, Cap::None);
  lines->Draw_Game();
  // Segments 0 and 1 keep (Left, Left), segment 2 has (Right, None), segment 3 falls back to (Left, Left).
  EXPECT_EQ(lines->Get_Segments_Caps(), 2 + 2 + 1 + 2);
  const auto& caps = lines->Get_Caps();
  // Seven caps of four vertices make 28. The size has to hold before vertices 16 and 20, the first
  // of caps 4 and 5, are read.
  ASSERT_EQ(caps.vertices.size(), 28u);
  // Cap 4 is segment 2's start cap (Right: outer u = 1) at y = 2, reaching one width before x = 0.
  EXPECT_EQ(caps.uv[16], glm::vec2(1, 1));
  EXPECT_NEAR(caps.vertices[16].x, -1.0f, 1e-6f);
  EXPECT_NEAR(caps.vertices[16].y, 2.5f, 1e-6f);
  // Cap 5 is segment 3's start cap (Left: outer u = 0).
  EXPECT_EQ(caps.uv[20], glm::vec2(0, 1));
  EXPECT_NEAR(caps.vertices[20].y, 3.5f, 1e-6f);
  // A shape change of caps discards the per-segment ones.
  lines->Change_Caps(0, Cap::None, Cap::Right);
  lines->Draw_Game();
  EXPECT_EQ(lines->Get_Segments_Caps(), 4);
}

TEST(VellumPaintLines, SegmentWidthChangeTapersNothing) {
  auto lines = Make();
  lines->Positions(0, kBars);
  lines->Change_UV(0, 0.0f, true);
  // A segment width is stored on both of its positions, so segment 1 writes positions 2 and 3. The
  // entries before them are filled with the shape's width of 1, and the later bars get no entry.
  lines->Change_Width_Segments(0, 1, 3.0f);
  EXPECT_EQ(lines->Get_Widths()[0], (std::vector<float>{1, 1, 3, 3}));
  lines->Draw_Game();
  const auto& v = lines->Get_Main().vertices;
  // Segment 1 owns vertices 4 to 7 around y = 1, half the width of 3 to each side. Both ends are
  // equally wide, so the taper correction has nothing to inset.
  EXPECT_NEAR(v[4].y, 1 + 1.5f, 1e-6f);
  EXPECT_NEAR(v[5].y, 1 + 1.5f, 1e-6f);
  EXPECT_NEAR(v[6].y, 1 - 1.5f, 1e-6f);
  for (float inset : lines->Get_UV_Offset_Y()[0]) EXPECT_EQ(inset, 0.0f);
  EXPECT_EQ(lines->Get_Main().uv[4], glm::vec2(0, 1));
}

TEST(VellumPaintLines, UVStepsAndTaperInsetPerSegment) {
  auto lines = Make();
  lines->Positions(0, std::vector<glm::vec2>{{0, 0}, {4, 0}, {0, 1}, {4, 1}});
  lines->Change_UV(0, 2.0f, false);
  lines->Change_UV_Segments(0, 1, 0.0f, true);
  lines->Change_Width_Positions(0, 3, 2.0f);  // segment 1 tapers 1 -> 2
  lines->Draw_Game();
  const auto& uv = lines->Get_Main().uv;
  EXPECT_EQ(uv[1], glm::vec2(2, 1));  // length 4 / step 2
  // The narrow end is half as wide as the other, so its v range shrinks to half around 0.5, from
  // 0.25 to 0.75. The wide end keeps the full range, and step 0 stretches u from 0 to 1 whatever
  // the length.
  EXPECT_EQ(uv[4], glm::vec2(0, 0.75f));
  EXPECT_EQ(uv[5], glm::vec2(1, 1));
  EXPECT_EQ(uv[7], glm::vec2(0, 0.25f));
  // Change_UV discards the per-segment steps and corrections.
  lines->Change_UV(0, 4.0f, false);
  lines->Draw_Game();
  EXPECT_EQ(lines->Get_Main().uv[5], glm::vec2(1, 1));
  EXPECT_EQ(lines->Get_Main().uv[4], glm::vec2(0, 1));
}

TEST(VellumPaintLines, SegmentColourAndOffsetSetBothEnds) {
  auto lines = Make();
  lines->Positions(0, kBars);
  lines->Change_Color(0, {0, 0, 1, 1});
  lines->Change_Color_Segments(0, 1, {1, 0, 0, 1});
  lines->Change_Offset_Segments(0, 1, glm::vec2(0, 10));
  lines->Change_Caps(0, Cap::Right, Cap::Right);
  lines->Draw_Game();
  const auto& c = lines->Get_Main().colors;
  EXPECT_EQ(c[0], glm::vec4(0, 0, 1, 1));
  for (int i = 4; i < 8; ++i) EXPECT_EQ(c[i], glm::vec4(1, 0, 0, 1));
  // Both ends have a cap here, so a segment takes eight cap vertices and vertex 8 is the first of
  // segment 1.
  EXPECT_EQ(lines->Get_Caps().colors[8], glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(lines->Get_Visual(0)[2], glm::vec3(0, 11, 0));
  EXPECT_EQ(lines->Get_Visual(0)[4], glm::vec3(0, 2, 0));
  // Colour-only change after the first upload.
  lines->Change_Color(0, {1, 1, 1, 1});
  lines->Draw_Game();
  // A recolour marks just the colours as changed and costs one more upload. The next draw finds
  // nothing changed and uploads nothing.
  EXPECT_EQ(lines->Get_Mesh().changed, kColors);
  EXPECT_EQ(lines->Get_Uploads(), 2u);
  lines->Draw_Game();
  EXPECT_EQ(lines->Get_Uploads(), 2u);
}

TEST(VellumPaintLines, RejectedCallsLogOneLineAndChangeNothing) {
  const std::string g = "VellumPaint Game Lines \"l\"";
  const float inf = std::numeric_limits<float>::infinity();
  // Each entry pairs a call with the line it must log. Number types in the grid calls matter, as
  // they select the overload: 1, 2, 1 is read as size, rows, columns, while 1.0f, 0.0f, 3 is read
  // as width, height, counts.
  const std::vector<std::pair<std::function<void(Lines&)>, std::string>> cases = {
      {[](Lines& l) {
         l.Positions(0, std::vector<glm::vec2>{{0, 0}});
       },
       g + " Positions: must be \"positions.Length >= 2\""},
      {[inf](Lines& l) { l.Change_UV(0, inf, false); }, g + " Change_UV: must be \"step < Scalar.Infinity\""},
      {[](Lines& l) { l.Change_UV(0, -1, false); }, g + " Change_UV: must be \"step >= 0f\""},
      {[inf](Lines& l) { l.Change_UV_Segments(0, 0, inf, false); },
       g + " Change_UV_Segments: must be \"step < Scalar.Infinity\""},
      {[](Lines& l) { l.Change_UV_Segments(-1, 0, 1, false); },
       g + " Change_UV_Segments: must be \"shape >= 0\""},
      {[](Lines& l) { l.Change_UV_Segments(0, -1, 1, false); },
       g + " Change_UV_Segments: must be \"segment >= 0\""},
      {[](Lines& l) { l.Change_Caps_Segments(0, -1, Cap::Left, Cap::Left); },
       g + " Change_Caps_Segments: must be \"segment >= 0\""},
      {[](Lines& l) { l.Change_Color_Segments(-1, 0, {}); },
       g + " Change_Color_Segments: must be \"shape >= 0\""},
      {[](Lines& l) { l.Change_Offset_Segments(0, -1, glm::vec3(0)); },
       g + " Change_Offset_Segments: must be \"segment >= 0\""},
      {[](Lines& l) { l.Change_Width_Segments(0, 0, 0); },
       g + " Change_Width_Segments: must be \"width > 0f\""},
      {[](Lines& l) { l.Change_Width_Segments(0, -1, 1); },
       g + " Change_Width_Segments: must be \"segment >= 0\""},
      {[](Lines& l) { l.Positions_Cross(0, glm::vec2(0), 0); },
       g + " Positions_Cross: must be \"length > 0f\""},
      {[](Lines& l) { l.Positions_Parallel(-1, glm::vec2(0), 1, 1); },
       g + " Positions_Parallel: must be \"shape >= 0\""},
      {[](Lines& l) { l.Positions_Parallel(0, glm::vec3(0), 1, 0); },
       g + " Positions_Parallel: must be \"height > 0f\""},
      {[](Lines& l) { l.Positions_Grid(0, glm::vec2(0), 1, 1); },
       g + " Positions_Grid: must be \"counts >= 2\""},
      {[](Lines& l) { l.Positions_Grid(0, glm::vec2(0), 1.0f, 0.0f, 3); },
       g + " Positions_Grid: must be \"height > 0f\""},
      {[](Lines& l) { l.Positions_Grid(0, glm::vec2(0), 1, 2, 1); },
       g + " Positions_Grid: must be \"columns >= 2\""},
      {[](Lines& l) { l.Positions_Grid(0, glm::vec2(0), 1.0f, 1.0f, 1, 2); },
       g + " Positions_Grid: must be \"rows >= 2\""},
      {[](Lines& l) { l.Get_Host_Caps_Game_Canvas(); }, ""},
      {[](Lines& l) { l.Change_Calculations(false, true); },
       g + " Change_Calculations: must be \"normals == true\", when \"tangents == true\""},
  };
  for (const auto& [call, expected] : cases) {
    auto lines = Make();
    lines->Positions(0, kBars);
    // Get_Flags returns a reference, so the state before the call has to be copied to be compared
    // later.
    const Flags before = lines->Get_Flags();
    LogCapture log;
    call(*lines);
    if (expected.empty()) {
      EXPECT_TRUE(log.errors.empty());
      continue;
    }
    ASSERT_EQ(log.errors.size(), 1u) << expected;
    EXPECT_EQ(log.errors[0], expected);
    EXPECT_EQ(std::memcmp(&before, &lines->Get_Flags(), sizeof(Flags)), 0) << expected;
    EXPECT_EQ(lines->Get_Positions(0), 8);
  }
  LogCapture log;
  std::unique_ptr<Lines> none;
  // Without a name to report, the message carries the word null in its place.
  Lines::Create_Editor(none, nullptr);
  EXPECT_EQ(log.errors, std::vector<std::string>{
                            "VellumPaint Editor Lines \"null\" Create_Editor: must be \"name != null"});
}

TEST(VellumPaintLines, BillboardAndNormals) {
  auto lines = Make();
  lines->Positions(0, std::vector<glm::vec3>{{0, 0, 0}, {2, 0, 0}});
  lines->Change_Calculations(true, false);
  // The viewer is straight above the middle of a segment along x. The width has to lie across both
  // the segment and the view direction, which leaves z: half of 1 gives 0.5, and the normal points
  // up at the viewer.
  lines->Draw_Game(glm::vec3(1, 10, 0));
  EXPECT_EQ(lines->Get_Main().vertices[0], glm::vec3(0, 0, 0.5f));
  ASSERT_EQ(lines->Get_Mesh().normals.size(), 4u);
  EXPECT_NEAR(lines->Get_Mesh().normals[0].y, 1.0f, 1e-6f);
}

}  // namespace
}  // namespace VellumPaint
