/*
 * Builds small lines through the public Line calls and checks the geometry, flags, upload counts
 * and log messages that result, without opening a window. A typical test creates a line, sets
 * positions, width, colour, joins or caps by shape index, draws, and then reads the built buffers.
 * A segment takes four vertices of the strip, so segment k starts at vertex 4 * k. The clock and
 * the host factory are set through free functions and outlive a line, so the tests that replace
 * them put the defaults back at the end. The closing tests hash whole builds and compare the
 * hashes with stored numbers.
 */
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "tests/vellumpaint/capture.h"
#include "vellumpaint/internal.h"
#include "vellumpaint/vellumpaint.h"

namespace VellumPaint {
namespace {

using testing::LogCapture;

// As a UV step, infinity selects the mode that spreads U once over the whole shape, from 0 at its
// start to 1 at its end.
constexpr float kInf = std::numeric_limits<float>::infinity();

// The default name matters to the tests that compare log text: the warning expected when the round
// budget runs out quotes "ring".
std::unique_ptr<Line> Make(const char* name = "ring") {
  std::unique_ptr<Line> line;
  Line::Create_Game(line, name);
  return line;
}

// Compares each component with an absolute tolerance. The type of the first argument picks the
// overload, which lets callers write the expected value as a plain braced list.
void Expect_Near(glm::vec3 a, glm::vec3 b, float eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

void Expect_Near(glm::vec2 a, glm::vec2 b, float eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
}

// Compares raw bytes instead of naming the fields, so a flag added to the struct later is covered
// without a change here. This relies on Flags having no padding, whose bytes would not be fixed.
bool Same_Flags(const Flags& a, const Flags& b) {
  return std::memcmp(&a, &b, sizeof(Flags)) == 0;
}

// A 90-degree left turn at (2, 0): (0, 0) -> (2, 0) -> (2, 2), width 1.
const std::vector<glm::vec2> kLeftTurn = {{0, 0}, {2, 0}, {2, 2}};

// A draw with no shapes still counts as an upload, and both the strip and the caps mesh come out
// empty instead of being skipped.
TEST(VellumPaintLine, EmptyLineDrawsEmptyMeshes) {
  auto line = Make();
  EXPECT_EQ(line->Get_Shapes(), 0);
  line->Draw_Game();
  EXPECT_EQ(line->Get_Uploads(), 1u);
  EXPECT_TRUE(line->Get_Mesh().vertices.empty());
  EXPECT_TRUE(line->Get_Mesh().triangles.empty());
  EXPECT_TRUE(line->Get_Mesh_Caps().vertices.empty());
}

// Caps for shape 0 and joins for shape 1 are set before any positions exist. The settings are
// accepted, but shapes without positions add no geometry, so the result is just the two quads of
// shape 3, which is 8 vertices.
TEST(VellumPaintLine, PositionsOnShapeThreeCreatesEmptyShapes) {
  auto line = Make();
  line->Change_Caps(0, Cap::Left, Cap::Right);
  line->Change_Joins(1, true, 4, true, true, 2, 0.1f, 0.001f);
  line->Positions(3, kLeftTurn);
  EXPECT_EQ(line->Get_Shapes(), 4);
  for (int s = 0; s < 3; ++s) EXPECT_EQ(line->Get_Positions(s), 0);
  EXPECT_EQ(line->Get_Positions(3), 3);
  line->Draw_Game();
  EXPECT_EQ(line->Get_Segments_Main(), 2);
  EXPECT_EQ(line->Get_Segments_Caps(), 0);
  EXPECT_TRUE(line->Get_Round().vertices.empty());
  EXPECT_TRUE(line->Get_Bevel_Triangles().empty());
  EXPECT_EQ(line->Get_Mesh().vertices.size(), 8u);
}

TEST(VellumPaintLine, DefaultsAreTransparentBlackAndWidthOne) {
  auto line = Make();
  line->Positions(0, std::vector<glm::vec2>{{0, 0}, {2, 0}});
  line->Draw_Game();
  const Buffers& m = line->Get_Main();
  ASSERT_EQ(m.vertices.size(), 4u);
  // 0 = start left, 1 = end left, 2 = end right, 3 = start right; left is +y for a segment along +x.
  Expect_Near(m.vertices[0], {0, 0.5f, 0});
  Expect_Near(m.vertices[1], {2, 0.5f, 0});
  Expect_Near(m.vertices[2], {2, -0.5f, 0});
  Expect_Near(m.vertices[3], {0, -0.5f, 0});
  for (const glm::vec4& c : m.colors) EXPECT_EQ(c, glm::vec4(0.0f));
  // Both triangles share the diagonal from vertex 1 to vertex 3 and wind the same way round, so
  // the quad has a single front side.
  EXPECT_EQ(m.triangles, (std::vector<std::uint32_t>{0, 1, 3, 3, 1, 2}));
}

// A call that sets a value for the whole shape also empties the per-position list of that value.
// Callers who want both must therefore make the shape call first and the per-position calls after
// it.
TEST(VellumPaintLine, ShapeChangeDiscardsPerPositionValues) {
  auto line = Make();
  line->Positions(0, kLeftTurn);
  line->Change_Color_Positions(0, 1, {1, 0, 0, 1});
  line->Change_Width_Positions(0, 1, 3.0f);
  line->Change_Offset_Positions(0, 1, glm::vec3(0, 0, 5));
  // Setting position 1 grows the list to two entries, index plus one, and not to the three
  // positions of the shape.
  ASSERT_EQ(line->Get_Colors()[0].size(), 2u);
  ASSERT_EQ(line->Get_Widths()[0].size(), 2u);
  ASSERT_EQ(line->Get_Offsets()[0].size(), 2u);
  line->Change_Color(0, {0, 1, 0, 1});
  line->Change_Width(0, 2.0f);
  line->Change_Offset(0, glm::vec2(1, 1));
  EXPECT_TRUE(line->Get_Colors()[0].empty());
  EXPECT_TRUE(line->Get_Widths()[0].empty());
  EXPECT_TRUE(line->Get_Offsets()[0].empty());
  line->Draw_Game();
  for (const glm::vec4& c : line->Get_Main().colors) EXPECT_EQ(c, glm::vec4(0, 1, 0, 1));
  // Position (2, 0) plus the new offset (1, 1). The z of 5 set for this position earlier has to be
  // gone.
  Expect_Near(line->Get_Visual(0)[1], {3, 1, 0});
  Expect_Near(line->Get_Main().vertices[0], {1, 2, 0});  // start left: (1, 1) + (0, 1)
}

// No positions are set in this test: the value lists grow by the index passed in and do not depend
// on the number of positions.
TEST(VellumPaintLine, WidthPositionsFillsEarlierEntriesWithBaseWidth) {
  auto line = Make();
  line->Change_Width(0, 3.0f);
  line->Change_Width_Positions(0, 5, 7.0f);
  EXPECT_EQ(line->Get_Widths()[0], (std::vector<float>{3, 3, 3, 3, 3, 7}));
  // Growing the base widths fills with 1.0, the colour and offset fills with the shape's base value.
  line->Change_Width_Positions(2, 1, 4.0f);
  // Shape 2 had no base width, so the base list grew from {3} to {3, 1, 1}. Entry 0 of that
  // shape's own list is then filled from its new base of 1, not from the 3 of shape 0.
  EXPECT_EQ(line->Get_Width(), (std::vector<float>{3, 1, 1}));
  EXPECT_EQ(line->Get_Widths()[2], (std::vector<float>{1, 4}));
  line->Change_Color(1, {0, 0, 1, 1});
  line->Change_Color_Positions(1, 2, {1, 1, 1, 1});
  EXPECT_EQ(line->Get_Colors()[1][0], glm::vec4(0, 0, 1, 1));
  EXPECT_EQ(line->Get_Colors()[1][2], glm::vec4(1, 1, 1, 1));
}

// Follows the dirty flags through three draws. The second draw finds nothing stale and uploads
// nothing, and the colour change invalidates the structure flag while the vertex flag stays valid,
// so the third draw refills just the colours.
TEST(VellumPaintLine, TwoDrawsUploadOnceAndColourChangeRebuildsOnlyColours) {
  auto line = Make();
  line->Positions(0, kLeftTurn);
  line->Change_Joins(0, true, 0, false, false, 2, 0.1f, 0.001f);
  line->Draw_Game();
  line->Draw_Game();
  EXPECT_EQ(line->Get_Uploads(), 1u);
  // This must be a copy taken before the redraw, because a reference would follow the line's own
  // buffer and compare it with itself.
  const std::vector<glm::vec3> before = line->Get_Main().vertices;
  line->Change_Color(0, {1, 0, 0, 1});
  EXPECT_FALSE(line->Get_Flags().structureRight);
  EXPECT_TRUE(line->Get_Flags().mainVerticesRight);
  line->Draw_Game();
  EXPECT_EQ(line->Get_Uploads(), 2u);
  // Tested for equality and not as a bit mask, so a redraw that also marked vertices or UVs as
  // changed would fail here.
  EXPECT_EQ(line->Get_Mesh().changed, kColors);
  EXPECT_EQ(line->Get_Main().vertices, before);
  EXPECT_EQ(line->Get_Main().colors[0], glm::vec4(1, 0, 0, 1));
}

// The bends are about 0.0005 and 0.001 rad, far below the 0.01 passed as the last argument, so
// they count as straight although miter, round, bevel and the closing join are all switched on.
TEST(VellumPaintLine, StraightLineMakesNoJoinGeometry) {
  auto line = Make();
  line->Positions(0, std::vector<glm::vec2>{{0, 0}, {1, 0}, {2, 0.0005f}, {3, 0}});
  line->Change_Joins(0, true, 20, true, true, 5, 0.1f, 0.01f);
  line->Draw_Game();
  EXPECT_TRUE(line->Get_Round().vertices.empty());
  EXPECT_TRUE(line->Get_Bevel_Triangles().empty());
  for (int t : line->Get_Joins_Type()[0]) EXPECT_EQ(t, 0);
  // Three segments of two triangles each make 18 indices, so nothing was added for the joins.
  EXPECT_EQ(line->Get_Mesh().triangles.size(), 18u);
}

// With half width 0.5 the left edges are y = 0.5 and x = 1.5 and the right edges y = -0.5 and x =
// 2.5. They cross at (1.5, 0.5) and (2.5, -0.5). Each corner moves 0.5 along its edge, which is
// under the limit of 0.6.
TEST(VellumPaintLine, MiterMovesCornersToTheEdgeIntersections) {
  auto line = Make();
  line->Positions(0, kLeftTurn);
  line->Change_Joins(0, true, 0, false, false, 0.6f, 0.1f, 0.001f);
  line->Draw_Game();
  const auto& v = line->Get_Main().vertices;
  // The join type is a code: -1 is a miter, -2 a bevel, 0 no join, and a positive number is the
  // count of arc vertices in a round join.
  EXPECT_EQ(line->Get_Joins_Type()[0][0], -1);
  EXPECT_EQ(line->Get_Joins_Orientation()[0][0], Orientation::Left);
  // Inner (left) corner and outer (right) corner shared by both quads.
  Expect_Near(v[1], {1.5f, 0.5f, 0});
  Expect_Near(v[4], {1.5f, 0.5f, 0});
  Expect_Near(v[2], {2.5f, -0.5f, 0});
  Expect_Near(v[7], {2.5f, -0.5f, 0});
  // U shifts: inner side (left, entry 0) pulled back, outer side (right, entry 1) pushed forwards.
  EXPECT_NEAR(line->Get_UV_Offset()[0][0].x, -0.5f, 1e-5f);
  // The shifts are lengths along the segment, not U values. The UV step turns them into texture
  // coordinates if correction is on.
  EXPECT_NEAR(line->Get_UV_Offset()[0][1].x, 0.5f, 1e-5f);
}

// The limit is strict: a corner that would move by exactly the limit is refused. Bevel is switched
// on here as well but does not step in, so both quads keep their plain ends and the join type is
// 0.
TEST(VellumPaintLine, MiterLimitLeavesFarCornersUntouched) {
  auto line = Make();
  line->Positions(0, kLeftTurn);
  line->Change_Joins(0, true, 0, true, false, 0.5f, 0.1f, 0.001f);  // inner corner exactly 0.5 away
  line->Draw_Game();
  EXPECT_EQ(line->Get_Joins_Type()[0][0], 0);
  EXPECT_TRUE(line->Get_Bevel_Triangles().empty());
  Expect_Near(line->Get_Main().vertices[1], {2, 0.5f, 0});
  Expect_Near(line->Get_Main().vertices[4], {1.5f, 0, 0});
}

TEST(VellumPaintLine, RoundJoinBuildsArcWithClosingTriangle) {
  LogCapture log;
  auto line = Make();
  line->Positions(0, kLeftTurn);
  line->Change_Joins(0, false, 10, false, false, 2, 0.5f, 0.001f);
  line->Draw_Game();
  // A quarter turn at 0.5 rad steps: 3 arc vertices and a closing triangle.
  EXPECT_EQ(line->Get_Joins_Type()[0][0], 3);
  // The strip's two quads own vertices 0 to 7, so the three arc vertices are numbered from 8.
  const auto& round = line->Get_Round();
  ASSERT_EQ(round.vertices.size(), 3u);
  // This is -pi/2, the direction from the join point (2, 0) to the outer end of the first quad at
  // (2, -0.5).
  const float a1 = -1.5707964f;
  for (int m = 1; m <= 3; ++m)
    Expect_Near(round.vertices[m - 1],
                {2 + 0.5f * std::cos(a1 + 0.5f * m), 0.5f * std::sin(a1 + 0.5f * m), 0});
  // A fan around vertex 4, the inner start of the second quad. It runs from vertex 2, the first
  // quad's outer end, over the arc vertices 8, 9 and 10, and its last triangle closes the gap to
  // vertex 7, the second quad's outer start.
  EXPECT_EQ(round.triangles, (std::vector<std::uint32_t>{4, 8, 2, 4, 9, 8, 4, 10, 9, 4, 7, 10}));
  EXPECT_EQ(line->Get_Mesh().vertices.size(), 11u);
  EXPECT_EQ(line->Get_Mesh().triangles.size(), 12u + 12u);
  // Arc vertices take the colour of quad a's outer end.
  EXPECT_TRUE(log.warnings.empty());
}

// Arc vertices sit at P + r (cos, sin) of the outer end's angle stepped by `angle`, for both turn directions,
// for coarse and fine steps, and for steps too fine to be tabulated.
TEST(VellumPaintLine, RoundArcsStepAroundTheJoinPoint) {
  // Both signs cover left and right turns, and 2.9 rad is nearly a full reversal, where the inner
  // corner lies furthest away.
  for (const float turn : {1.2f, -1.2f, 2.9f, -2.9f}) {
    for (const float angle : {0.7f, 0.1f, 0.002f, 0.0009f}) {
      auto line = Make();
      const std::vector<glm::vec3> p = {
          {-1, 0.25f, 0}, {1, 0.25f, 0}, {1 + std::cos(turn), 0.25f + std::sin(turn), 0}};
      line->Positions(0, p);
      line->Change_Width(0, 0.5f);
      // The vertex budget and the limit of 10 are far larger than these joins need. The finest
      // case takes about 2.9 / 0.0009, or some 3200 vertices.
      line->Change_Joins(0, false, 1 << 20, false, false, 10, angle, 0.001f);
      line->Draw_Game();
      // The type must be positive before it is used as a count, since zero and the negative codes
      // stand for other outcomes.
      const int c = line->Get_Joins_Type()[0][0];
      ASSERT_GT(c, 0) << turn << " " << angle;
      const auto& arc = line->Get_Round().vertices;
      ASSERT_EQ(arc.size(), static_cast<size_t>(c));
      // The arc starts at quad a's outer end: the right edge for a left turn, the left edge for a right turn.
      const glm::vec3 outer = line->Get_Main().vertices[turn > 0 ? 2 : 1];
      // The start angle is read back from the built vertex, so the check follows the actual end of
      // the quad and not an assumed one.
      const double a1 = std::atan2(outer.y - 0.25, outer.x - 1.0);
      for (int m = 1; m <= c; ++m) {
        // Left turns step counter-clockwise and right turns clockwise. For turn 1.2 and angle 0.7
        // the first vertex is expected at -pi/2 + 0.7, about -0.87 rad. Each vertex is measured
        // against its own multiple of the step, so rounding that builds up along a long arc would
        // show.
        const double theta = a1 + (turn > 0 ? 1.0 : -1.0) * m * static_cast<double>(angle);
        const glm::vec3 v = arc[static_cast<size_t>(m - 1)];
        ASSERT_NEAR(v.x, 1.0 + 0.25 * std::cos(theta), 2e-6) << turn << " " << angle << " " << m;
        ASSERT_NEAR(v.y, 0.25 + 0.25 * std::sin(theta), 2e-6) << turn << " " << angle << " " << m;
      }
    }
  }
}

// A budget of 3 is not enough for an arc of 3 vertices: one has to be left over. The join then
// becomes a bevel, which adds no vertices, and the draw logs a warning and no error.
TEST(VellumPaintLine, RoundBudgetRunsOutFallsBackToBevelAndWarns) {
  LogCapture log;
  auto line = Make();
  line->Positions(0, kLeftTurn);
  line->Change_Joins(0, false, 3, true, false, 2, 0.5f, 0.001f);  // 3 arc vertices needed, none to spare
  line->Draw_Game();
  EXPECT_EQ(line->Get_Joins_Type()[0][0], -2);
  EXPECT_TRUE(line->Get_Round().vertices.empty());
  // One triangle fills the wedge: the second quad's inner and outer start, then the first quad's
  // outer end.
  EXPECT_EQ(line->Get_Bevel_Triangles(), (std::vector<std::uint32_t>{4, 7, 2}));
  Expect_Near(line->Get_Main().vertices[1], {1.5f, 0.5f, 0});  // inner corner pulled in
  ASSERT_EQ(log.warnings.size(), 1u);
  // The message carries the line's name, the call that ran out, and the shape index in brackets.
  EXPECT_EQ(log.warnings[0], "VellumPaint Game Line \"ring\" Draw_Game: used all \"round[0]\"");
  EXPECT_TRUE(log.errors.empty());
}

// Goes from a build with arcs to one with every join kind off. The second draw has to drop the arc
// vertices and also put the first quad's left end at its plain place, (2, 0.5).
TEST(VellumPaintLine, SwitchingJoinsOffRestoresPlainQuads) {
  auto line = Make();
  line->Positions(0, kLeftTurn);
  line->Change_Joins(0, false, 10, true, false, 2, 0.5f, 0.001f);
  line->Draw_Game();
  ASSERT_FALSE(line->Get_Round().vertices.empty());
  line->Change_Joins(0, false, 0, false, false, 2, 0.5f, 0.001f);
  line->Draw_Game();
  EXPECT_TRUE(line->Get_Round().vertices.empty());
  EXPECT_EQ(line->Get_Mesh().vertices.size(), 8u);
  Expect_Near(line->Get_Main().vertices[1], {2, 0.5f, 0});
}

TEST(VellumPaintLine, JoinAfterACollapsedEdgeFindsNoCorner) {
  // Width 2, up from (1, 0) to (1, 1): the miter at (1, 0) pulls the second quad's left edge onto its own
  // end, so at (1, 1) that inner edge is a point and there is no corner to move.
  auto line = Make();
  line->Positions(0, std::vector<glm::vec2>{{0, 0}, {1, 0}, {1, 1}, {0, 2}});
  line->Change_Width(0, 2.0f);
  line->Change_Joins(0, true, 0, false, false, 5, 0.1f, 0.001f);
  line->Draw_Game();
  // There is one entry for each segment. The last one belongs to the closing join and stays 0
  // because that join is not asked for.
  EXPECT_EQ(line->Get_Joins_Type()[0], (std::vector<int>{-1, 0, 0}));
  const auto& v = line->Get_Main().vertices;
  // Half width is 1, so the left edges y = 1 and x = 0 cross at (0, 1). That is also where the
  // second segment's left edge ends, (1, 1) plus (-1, 0), so vertices 4 and 5 coincide.
  Expect_Near(v[4], {0, 1, 0});
  Expect_Near(v[5], {0, 1, 0});
  Expect_Near(v[6], {2, 1, 0});  // the plain quad end, not a miter corner
  // The third segment runs along (-1, 1), so its left side points along (-1, -1) and the plain
  // corner lies sqrt(0.5) from (1, 1) on both axes.
  Expect_Near(v[8], {1 - std::sqrt(0.5f), 1 - std::sqrt(0.5f), 0});
}

// Whatever changed since the last draw, the redraw equals a fresh build of the same line.
TEST(VellumPaintLine, RedrawEqualsFreshBuild) {
  using Step = std::function<void(Line&)>;
  // The redrawn line is first drawn for one viewer and then for the other, while the fresh line
  // sees just the second, so vertices left over from the first view would show up as a difference.
  const glm::vec3 viewer(0.5f, -3, -10), otherViewer(4, 2, -6);
  // The three shapes differ on purpose: a tapered miter line with caps, a closed ring with round
  // joins and bevel as fallback, and a bevel-only zigzag. They also use the three UV modes, so a
  // change to one shape must leave quite different neighbours intact.
  const Step setUp = [](Line& l) {
    l.Positions(0, std::vector<glm::vec2>{{0, 0}, {2, 0}, {2.5f, 1.5f}, {4, 1}, {4.5f, 3}});
    l.Change_Width(0, 0.6f);
    l.Change_Width_Positions(0, 2, 0.9f);
    l.Change_UV(0, 0.0f, true);
    l.Change_Caps(0, Cap::Left, Cap::Right);
    l.Change_Joins(0, true, 0, false, false, 2, 0.3f, 0.001f);
    l.Positions_Ellipse(1, glm::vec2(8, 0), 3.0f, 2.0f, 9);
    l.Change_Width(1, 0.8f);
    l.Change_UV(1, kInf, true);
    l.Change_Joins(1, false, 30, true, true, 2, 0.2f, 0.001f);
    l.Positions(2, std::vector<glm::vec2>{{0, 5}, {1, 6}, {2, 5}, {3, 6}});
    l.Change_UV(2, 0.7f, true);
    l.Change_Joins(2, false, 0, true, false, 2, 0.2f, 0.001f);
  };
  // The change is applied to both lines. For the entry with an empty change, the new viewer
  // position is itself what changes.
  struct Case {
    const char* name;
    Step change;
    bool billboard;
  };
  const std::vector<Case> cases = {
      {"Positions",
       [](Line& l) {
         l.Positions(0, std::vector<glm::vec2>{{0, 0}, {1, 1}, {3, 0}});
       },
       false},
      {"Positions_Clear", [](Line& l) { l.Positions_Clear(2); }, false},
      {"Change_Color",
       [](Line& l) {
         l.Change_Color(1, {1, 0.5f, 0, 1});
       },
       false},
      {"Change_Color_Positions",
       [](Line& l) {
         l.Change_Color_Positions(0, 3, {0, 1, 0, 1});
       },
       false},
      {"Change_Width", [](Line& l) { l.Change_Width(0, 1.4f); }, false},
      {"Change_Width_Positions", [](Line& l) { l.Change_Width_Positions(1, 4, 0.3f); }, false},
      {"Change_Offset", [](Line& l) { l.Change_Offset(0, glm::vec2(0.5f, -1)); }, false},
      {"Change_Offset_Positions", [](Line& l) { l.Change_Offset_Positions(0, 2, glm::vec2(0, 0.4f)); },
       false},
      {"Change_UV", [](Line& l) { l.Change_UV(0, 1.5f, true); }, false},
      {"Change_Caps", [](Line& l) { l.Change_Caps(2, Cap::Right, Cap::Left); }, false},
      {"Change_Joins miter to round",
       [](Line& l) { l.Change_Joins(0, false, 20, false, false, 2, 0.3f, 0.001f); }, false},
      {"Change_Joins limit", [](Line& l) { l.Change_Joins(0, true, 0, false, false, 0.4f, 0.3f, 0.001f); },
       false},
      {"Change_Joins round to bevel",
       [](Line& l) { l.Change_Joins(1, false, 0, true, true, 2, 0.2f, 0.001f); }, false},
      {"Change_Calculations", [](Line& l) { l.Change_Calculations(true, true); }, false},
      {"new billboard viewer", [](Line&) {}, true},
      {"Change_Joins on a billboard",
       [](Line& l) { l.Change_Joins(0, false, 0, true, false, 2, 0.3f, 0.001f); }, true},
  };
  // Values are compared exactly, without tolerance, since both lines should run the same
  // arithmetic. Passing both ends of both ranges makes std::equal fail on different lengths too.
  const auto expectSameMesh = [](const Mesh& a, const Mesh& b, const std::string& what) {
    auto same = [](auto x, auto y) { return std::equal(x.begin(), x.end(), y.begin(), y.end()); };
    EXPECT_TRUE(same(a.vertices, b.vertices)) << what << ": vertices";
    EXPECT_TRUE(same(a.triangles, b.triangles)) << what << ": triangles";
    EXPECT_TRUE(same(a.uv, b.uv)) << what << ": uv";
    EXPECT_TRUE(same(a.colors, b.colors)) << what << ": colours";
    EXPECT_TRUE(same(a.normals, b.normals)) << what << ": normals";
    EXPECT_TRUE(same(a.tangents, b.tangents)) << what << ": tangents";
  };
  for (const Case& c : cases) {
    auto redrawn = Make(), fresh = Make();
    setUp(*redrawn);
    if (c.billboard) {
      // This first draw is what fills the line's cached state. Without it both lines would be
      // fresh builds and the test would compare nothing of interest.
      redrawn->Draw_Game(viewer);
    } else {
      redrawn->Draw_Game();
    }
    c.change(*redrawn);
    setUp(*fresh);
    c.change(*fresh);
    if (c.billboard) {
      redrawn->Draw_Game(otherViewer);
      fresh->Draw_Game(otherViewer);
    } else {
      redrawn->Draw_Game();
      fresh->Draw_Game();
    }
    expectSameMesh(redrawn->Get_Mesh(), fresh->Get_Mesh(), std::string(c.name) + ", strip");
    expectSameMesh(redrawn->Get_Mesh_Caps(), fresh->Get_Mesh_Caps(), std::string(c.name) + ", caps");
  }
}

// The same ring is built with and without the closing join, the one between the end of segment 7
// and the start of segment 0. The other seven joins are miters in both runs.
TEST(VellumPaintLine, ClosedEllipseWithLastGetsClosingJoin) {
  for (bool last : {false, true}) {
    auto line = Make();
    line->Positions_Ellipse(0, glm::vec2(0, 0), 4.0f, 8);
    line->Change_Width(0, 0.5f);
    line->Change_Joins(0, true, 0, false, last, 2, 0.1f, 0.001f);
    line->Draw_Game();
    const auto& v = line->Get_Main().vertices;
    const auto& types = line->Get_Joins_Type()[0];
    ASSERT_EQ(types.size(), 8u);
    for (size_t j = 0; j < 7; ++j) EXPECT_EQ(types[j], -1) << j;
    EXPECT_EQ(types[7], last ? -1 : 0);
    // Counter-clockwise: left turns, inner = left edge. The last quad's end meets the first quad's start.
    const size_t lastQuad = 4 * 7;
    if (last) {
      Expect_Near(v[lastQuad + 1], v[0]);
      Expect_Near(v[lastQuad + 2], v[3]);
      // Each join owns two shift entries, left then right, so joins 0 to 7 fill entries 0 to 15
      // and entry 16 comes after them. It is negative because the left side is the inner side here
      // and is pulled back.
      EXPECT_LT(line->Get_UV_Offset()[0][16].x, 0.0f);  // the first segment's start reads the closing shifts
    } else {
      // Without the join the two plain corners lie 0.25 from the same point and 45 degrees apart,
      // which leaves a gap of about 0.19.
      EXPECT_GT(glm::distance(v[lastQuad + 1], v[0]), 0.01f);
      EXPECT_EQ(line->Get_UV_Offset()[0][16].x, 0.0f);
    }
  }
}

// Shape 0 is never given positions, so the count is 2 shapes but just 32 segments, and the normals
// and tangents number 4 * 32 = 128.
TEST(VellumPaintLine, CircleMarkerSetUp) {
  LogCapture log;
  std::unique_ptr<Line> line;
  Line::Create_Game(line, "Line Circle");
  EXPECT_EQ(line->Get_Name_Caps(), "Line Circle Caps");
  line->Change_Calculations(true, true);
  line->Positions_Ellipse(1, glm::vec3(0, 0, 0), 3.0f, 32);
  line->Change_Color(1, {1, 1, 1, 1});
  line->Change_Width(1, 0.2f);
  line->Change_Joins(1, true, 0, false, true, 2, 0.1f, 0.001f);
  line->Draw_Game();
  EXPECT_EQ(line->Get_Shapes(), 2);
  EXPECT_EQ(line->Get_Segments_Main(), 32);
  EXPECT_EQ(line->Get_Mesh().normals.size(), 128u);
  EXPECT_EQ(line->Get_Mesh().tangents.size(), 128u);
  EXPECT_TRUE(line->Get_Mesh_Caps().vertices.empty());
  // The point passed to Positions_Ellipse is a corner of the ellipse's box and not its middle: a
  // ring of size 3 placed at (0, 0) is centred on (1.5, 1.5).
  const Bounds& b = line->Get_Bounds();
  EXPECT_NEAR(b.center.x, 1.5f, 1e-3f);
  EXPECT_NEAR(b.center.y, 1.5f, 1e-3f);
  EXPECT_TRUE(log.errors.empty());
  // Too few segments: the ring stays empty, the rest still works.
  std::unique_ptr<Line> small;
  Line::Create_Game(small, "Line Circle");
  small->Positions_Ellipse(1, glm::vec3(0, 0, 0), 3.0f, 2);
  ASSERT_EQ(log.errors.size(), 1u);
  EXPECT_EQ(log.errors[0],
            "VellumPaint Game Line \"Line Circle\" Positions_Ellipse: must be \"segments >= 3\"");
  small->Draw_Game();
  EXPECT_TRUE(small->Get_Mesh().vertices.empty());
}

// The segments are 1 and 2 long. Step 0 stretches U from 0 to 1 on each segment. A finite step
// divides the distance within the segment, so 1 / 2 gives 0.5 and U restarts at the next segment.
// An infinite step divides the distance along the shape by its total of 3.
TEST(VellumPaintLine, UVModes) {
  struct Case {
    float step;
    std::vector<float> u;  // u of vertices 0 and 1 of each segment
  };
  const std::vector<Case> cases = {
      {0.0f, {0, 1, 0, 1}},
      {2.0f, {0, 0.5f, 0, 1}},
      {kInf, {0, 1.0f / 3, 1.0f / 3, 1}},
  };
  for (const Case& c : cases) {
    auto line = Make();
    line->Positions(0, std::vector<glm::vec2>{{0, 0}, {1, 0}, {3, 0}});
    line->Change_UV(0, c.step, false);
    line->Draw_Game();
    const auto& uv = line->Get_Main().uv;
    for (size_t k = 0; k < 2; ++k) {
      // V does not depend on the mode: it is 1 on the left edge and 0 on the right.
      Expect_Near(uv[4 * k + 0], {c.u[2 * k], 1});
      Expect_Near(uv[4 * k + 1], {c.u[2 * k + 1], 1});
      Expect_Near(uv[4 * k + 2], {c.u[2 * k + 1], 0});
      Expect_Near(uv[4 * k + 3], {c.u[2 * k], 0});
    }
  }
}

// With step 0, U counts in segment lengths, so a shift of 0.5 on a segment of length 2 is worth
// 0.25. The left end lands at 1.5 / 2 = 0.75 and the right end at 2.5 / 2 = 1.25, outside the
// usual 0 to 1.
TEST(VellumPaintLine, UVCorrectionFollowsMiterShiftsAndTaper) {
  auto line = Make();
  line->Positions(0, kLeftTurn);
  line->Change_UV(0, 0.0f, true);
  line->Change_Joins(0, true, 0, false, false, 2, 0.1f, 0.001f);
  line->Draw_Game();
  const auto& uv = line->Get_Main().uv;
  // Segment 0 (length 2): its left end pulled back 0.5, its right end pushed 0.5.
  Expect_Near(uv[1], {0.75f, 1});
  Expect_Near(uv[2], {1.25f, 0});
  // Segment 1 starts where segment 0's shifts left off.
  Expect_Near(uv[4], {0.25f, 1});
  // The inner side starts 0.5 late, which is 0.25 in U, and the outer side 0.5 early, which is
  // -0.25.
  Expect_Near(uv[7], {-0.25f, 0});

  // On a taper, correction scales V by the ratio to the widest point. The start is 1 wide against
  // 2, so it covers half of V around the middle, from 0.25 to 0.75, while the wide end covers all
  // of it.
  auto taper = Make();
  taper->Positions(0, std::vector<glm::vec2>{{0, 0}, {2, 0}});
  taper->Change_Width_Positions(0, 1, 2.0f);  // 1 -> 2
  taper->Change_UV(0, 0.0f, true);
  taper->Change_Caps(0, Cap::Left, Cap::Right);
  taper->Draw_Game();
  const auto& t = taper->Get_Main().uv;
  Expect_Near(t[0], {0, 0.75f});
  Expect_Near(t[3], {0, 0.25f});
  Expect_Near(t[1], {1, 1});
  Expect_Near(t[2], {1, 0});
  const auto& cap = taper->Get_Caps().uv;
  Expect_Near(cap[0], {0, 0.75f});  // start cap, Left: outer u = 0, inset of the narrow start
  // A cap covers half of U. The start cap reaches 0.5 where it meets the line.
  Expect_Near(cap[1], {0.5f, 0.75f});
  Expect_Near(cap[5], {1, 1});  // end cap, Right: outer u = 1
}

// Repeated points give segments without a direction, where a plain normalise would divide by zero.
// Shape 0 is a single point throughout, and shape 1 starts with an empty segment followed by a
// real one. UV correction, caps, joins, normals and tangents are all on, so a bad value in one
// stage can reach the next.
TEST(VellumPaintLine, ZeroLengthShapesStayFinite) {
  auto line = Make();
  line->Positions(0, std::vector<glm::vec2>{{1, 1}, {1, 1}, {1, 1}});
  line->Positions(1, std::vector<glm::vec2>{{0, 0}, {0, 0}, {2, 0}});
  for (int s = 0; s < 2; ++s) {
    line->Change_UV(s, kInf, true);
    line->Change_Caps(s, Cap::Left, Cap::Right);
    line->Change_Joins(s, true, 8, true, true, 2, 0.1f, 0.001f);
  }
  line->Change_Calculations(true, true);
  line->Draw_Game();
  // Works for spans of two, three and four component vectors alike, and rejects both NaN and
  // infinity. Shape 0 fills vertices 0 to 7, so the empty segment of shape 1 is the quad at 8 to
  // 11.
  auto finite = [](auto span) {
    for (const auto& v : span)
      for (int i = 0; i < v.length(); ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
  };
  EXPECT_TRUE(finite(line->Get_Mesh().vertices));
  EXPECT_TRUE(finite(line->Get_Mesh().uv));
  EXPECT_TRUE(finite(line->Get_Mesh().normals));
  EXPECT_TRUE(finite(line->Get_Mesh().tangents));
  EXPECT_TRUE(finite(line->Get_Mesh_Caps().vertices));
  // A shape of zero total length maps U to 0 everywhere in the infinite mode.
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(line->Get_Main().uv[i].x, 0.0f);
  // The zero-length segment is a flat quad at its point.
  for (size_t i = 8; i < 12; ++i) EXPECT_EQ(line->Get_Main().vertices[i], glm::vec3(0.0f));
}

TEST(VellumPaintLine, LengyelTangentsOnAQuad) {
  auto line = Make();
  line->Positions(0, std::vector<glm::vec2>{{0, 0}, {2, 0}});
  line->Change_Calculations(true, true);
  line->Draw_Game();
  const Mesh& m = line->Get_Mesh();
  ASSERT_EQ(m.tangents.size(), 4u);
  // The w component holds the handedness. cross((0, 0, -1), (1, 0, 0)) is (0, -1, 0), opposite to
  // the direction of V, which makes w -1.
  for (size_t i = 0; i < 4; ++i) {
    Expect_Near(m.normals[i], {0, 0, -1});
    EXPECT_NEAR(m.tangents[i].x, 1.0f, 1e-5f);
    EXPECT_NEAR(m.tangents[i].y, 0.0f, 1e-5f);
    EXPECT_EQ(m.tangents[i].w, -1.0f);  // V runs along +y, against cross(normal, tangent)
  }
  // The helper alone: UVs equal to the positions, normal +z: tangent +x, right-handed.
  const std::vector<glm::vec3> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  // Here cross((0, 0, 1), (1, 0, 0)) is (0, 1, 0), the same way as V, so w is +1.
  const std::vector<std::uint32_t> tri = {0, 1, 2, 0, 2, 3};
  const std::vector<glm::vec2> uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const std::vector<glm::vec3> n(4, glm::vec3(0, 0, 1));
  std::vector<glm::vec4> t;
  Drawing::Math_Tangents(v, tri, uv, n, t);
  for (const glm::vec4& x : t) EXPECT_EQ(x, glm::vec4(1, 0, 0, 1));
  // Switching tangents off drops them from the mesh at once.
  line->Change_Calculations(true, false);
  EXPECT_TRUE(line->Get_Mesh().tangents.empty());
  EXPECT_FALSE(line->Get_Mesh().normals.empty());
}

TEST(VellumPaintLine, BillboardFacesTheViewerAndPlainDrawRestoresIt) {
  auto line = Make();
  line->Positions(0, std::vector<glm::vec2>{{0, 0}, {2, 0}});
  line->Draw_Game(glm::vec3(1, 0, -10));
  // Normal = cross(B - A, P - A) = (2,0,0) x (1,0,-10): along +z... normalised (0, 20, 0) / 20.
  Expect_Near(line->Get_Main().vertices[0], {0, 0.5f, 0});
  // From above, cross((2, 0, 0), (1, 10, 0)) is (0, 0, 20), so the left side turns to +z and the
  // half width of 0.5 moves from y to z.
  line->Draw_Game(glm::vec3(1, 10, 0));
  Expect_Near(line->Get_Main().vertices[0], {0, 0, 0.5f});
  EXPECT_EQ(line->Get_Uploads(), 2u);
  // The same viewer again with nothing else changed is not a reason to rebuild.
  line->Draw_Game(glm::vec3(1, 10, 0));
  EXPECT_EQ(line->Get_Uploads(), 2u);
  // The draw without a viewer must not reuse the billboard vertices, so it rebuilds and uploads
  // although no setter was called.
  line->Draw_Game();
  Expect_Near(line->Get_Main().vertices[0], {0, 0.5f, 0});
  EXPECT_EQ(line->Get_Uploads(), 3u);
}

// Each cap is a quad as long as the line is wide, here 1, so the caps reach from x = -1 to 0 and
// from 2 to 3. They have their own mesh, with indices counted from 0.
TEST(VellumPaintLine, CapsExtendByTheWidth) {
  auto line = Make();
  line->Positions(0, std::vector<glm::vec2>{{0, 0}, {2, 0}});
  line->Change_Caps(0, Cap::Right, Cap::Left);
  line->Change_Color(0, {0, 0, 1, 1});
  line->Draw_Game();
  const auto& c = line->Get_Caps();
  ASSERT_EQ(c.vertices.size(), 8u);
  Expect_Near(c.vertices[0], {-1, 0.5f, 0});
  Expect_Near(c.vertices[3], {-1, -0.5f, 0});
  Expect_Near(c.vertices[5], {3, 0.5f, 0});
  // The cap side decides which texture edge lies at the outer end: Right puts U = 1 there and Left
  // puts U = 0, at the start and at the end of the line alike.
  Expect_Near(c.uv[0], {1, 1});
  Expect_Near(c.uv[5], {0, 1});
  EXPECT_EQ(c.colors[0], glm::vec4(0, 0, 1, 1));
  EXPECT_EQ(c.triangles, (std::vector<std::uint32_t>{0, 1, 3, 3, 1, 2, 4, 5, 7, 7, 5, 6}));
  // The line's bounds take in the caps. The strip alone would reach just from 0 to 2.
  const Bounds& b = line->Get_Bounds();
  EXPECT_NEAR(b.Min().x, -1.0f, 1e-6f);
  EXPECT_NEAR(b.Max().x, 3.0f, 1e-6f);
}

TEST(VellumPaintLine, EditorModeFlipsYAndRendersWhenStale) {
  double now = 0.0;
  // A clock under the test's control makes the timed re-render exact, with no waiting.
  Set_Clock([&] { return now; });
  std::unique_ptr<Line> line;
  Line::Create_Editor(line, "preview");
  line->Positions(0, std::vector<glm::vec2>{{0, 1}, {2, 1}});
  line->Draw_Editor(1.0f);
  // GUI space has y pointing down, so y = 1 becomes -1 in the built positions.
  Expect_Near(line->Get_Visual(0)[0], {0, -1, 0});
  EXPECT_EQ(line->Get_Renders(), 1u);
  line->Draw_Editor(1.0f);
  EXPECT_EQ(line->Get_Renders(), 1u);
  now = 1.5;
  // The last render was at 0 and the clock now reads 1.5, past the allowed age of 1, so the
  // picture is made again although nothing changed.
  line->Draw_Editor(1.0f);  // the timer elapsed
  EXPECT_EQ(line->Get_Renders(), 2u);
  line->Draw_Editor();  // infinite time: only changes re-render
  EXPECT_EQ(line->Get_Renders(), 2u);
  line->Change_AmbientLight_Editor({1, 1, 1, 1});
  line->Draw_Editor();
  EXPECT_EQ(line->Get_Renders(), 3u);
  // Three renders but one upload: neither the timer nor the ambient light makes the mesh stale.
  EXPECT_EQ(line->Get_Uploads(), 1u);
  // The installed clock refers to the local variable now, so it has to be replaced before this
  // function returns.
  Set_Clock({});
}

// Stands in for the engine side and writes down each call in order, so the test can compare the
// whole sequence at once.
struct RecordingHost : Host {
  // Borrowed, not owned. The list must outlive the host, because the destructor still writes to
  // it.
  std::vector<std::string>* events;
  explicit RecordingHost(std::vector<std::string>* e) : events(e) {}
  ~RecordingHost() override { events->push_back("destroy"); }
  void Reset() override { events->push_back("reset"); }
  void Rename(const std::string& n, const std::string& c) override {
    events->push_back("rename " + n + "/" + c);
  }
  void Upload(const Mesh& strip, const Mesh* caps) override {
    // The vertex count shows that the mesh is already built when the host receives it. The caps
    // mesh may be null and is then logged as a dash.
    events->push_back("upload " + strip.name + " " + std::to_string(strip.vertices.size()) + "/" +
                      (caps ? caps->name : "-"));
  }
};

TEST(VellumPaintLine, HostFactoryFollowsTheLifecycle) {
  std::vector<std::string> events;
  Set_Host_Factory([&](Kind kind, Mode mode, const std::string& name, const std::string& caps) {
    events.push_back("create " + std::to_string(static_cast<int>(kind)) +
                     std::to_string(static_cast<int>(mode)) + " " + name + "/" + caps);
    return std::make_unique<RecordingHost>(&events);
  });
  auto line = Make("a");
  EXPECT_EQ(line->Get_Holder_Game(), line->Get_Host());
  line->Positions(0, kLeftTurn);
  line->Draw_Game();
  // Recreate keeps the existing host: it is renamed and reset, and no second create event appears.
  line->Recreate("b");
  Line::Destroy(line);
  EXPECT_EQ(line, nullptr);
  // Cleared after the line is gone and before the event list goes out of scope, since the factory
  // holds a reference to that list.
  Set_Host_Factory({});
  EXPECT_EQ(events, (std::vector<std::string>{"create 00 a/a Caps", "reset", "upload a 8/a Caps",
                                              "rename b/b Caps", "reset", "destroy"}));
}

// Every rejected call logs exactly this one line and leaves the line as it was.
TEST(VellumPaintLine, RejectedCallsLogOneLineAndChangeNothing) {
  struct Case {
    std::function<void(Line&)> call;
    std::string expected;
    bool editor = false;
  };
  const std::string g = "VellumPaint Game Line \"ring\"";
  const std::string e = "VellumPaint Editor Line \"ring\"";
  const std::vector<glm::vec3> one = {{0, 0, 0}};
  const std::vector<glm::vec3> four = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
  // Some calls pass several bad arguments at once, and the expected text then fixes the order of
  // the checks. Change_UV(-1, -1, false) must report the step before the shape, and Change_Joins
  // reports round, limit, angle and inaccuracy before the shape. A NaN width fails too, because
  // NaN > 0 is false. Four points make three spans, so 4 segments fail the Catmull-Rom test, as 4
  // % 3 is 1.
  const std::vector<Case> cases = {
      {[](Line& l) { l.Get_Positions(-1); }, g + " Get_Positions: must be \"shape >= 0\""},
      {[](Line& l) { l.Get_Segments(1); }, g + " Get_Segments: must be \"shape < positions.Length\""},
      {[](Line& l) { l.Get_Visual(1); }, g + " Get_Visual: must be \"shape < positions.Length\""},
      {[](Line& l) { l.Get_Real(-2); }, g + " Get_Real: must be \"shape >= 0\""},
      {[](Line& l) { l.Positions_Clear(1); }, g + " Positions_Clear: must be \"shape < positions.Length\""},
      {[](Line& l) { l.Get_Host_Game_Canvas(); }, e + " Get_Host_Game_Canvas: must be \"!Editor\"", true},
      {[](Line& l) { l.Get_Host_Caps_Game_Canvas(); }, e + " Get_Host_Caps_Game_Canvas: must be \"!Editor\"",
       true},
      {[](Line& l) { l.Get_Holder_Game(); }, e + " Get_Holder_Game: must be \"Game\"", true},
      {[](Line& l) { l.Get_Holder_Caps_Game(); }, e + " Get_Holder_Caps_Game: must be \"Game\"", true},
      {[](Line& l) { l.Draw_Game(); }, e + " Draw_Game: must be \"Game\"", true},
      {[](Line& l) { l.Get_Light_Editor(0); }, g + " Get_Light_Editor: must be \"Editor\""},
      {[](Line& l) { l.Get_Light_Editor(-1); }, e + " Get_Light_Editor: must be \"number >= 0\"", true},
      {[](Line& l) { l.Get_Light_Editor(2); }, e + " Get_Light_Editor: must be \"number < 2\"", true},
      {[](Line& l) { l.Change_Calculations(false, true); },
       g + " Change_Calculations: must be \"normals == true\", when \"tangents == true\""},
      {[](Line& l) { l.Change_AmbientLight_Editor({}); },
       g + " Change_AmbientLight_Editor: must be \"Editor\""},
      {[](Line& l) { l.Change_UV(-1, -1, false); }, g + " Change_UV: must be \"step >= 0f\""},
      {[](Line& l) { l.Change_UV(-1, 1, false); }, g + " Change_UV: must be \"shape >= 0\""},
      {[](Line& l) { l.Change_Caps(-1, Cap::Left, Cap::Left); }, g + " Change_Caps: must be \"shape >= 0\""},
      {[](Line& l) { l.Change_Offset(-1, glm::vec3(0)); }, g + " Change_Offset: must be \"shape >= 0\""},
      {[](Line& l) { l.Change_Color(-1, {}); }, g + " Change_Color: must be \"shape >= 0\""},
      {[](Line& l) { l.Change_Joins(0, true, -1, false, false, 0, 0, 0); },
       g + " Change_Joins: must be \"round >= 0\""},
      {[](Line& l) { l.Change_Joins(0, true, 0, false, false, 0, 0, 0); },
       g + " Change_Joins: must be \"limit > 0f\""},
      {[](Line& l) { l.Change_Joins(0, true, 0, false, false, 1, 0, 0); },
       g + " Change_Joins: must be \"angle > 0f\""},
      {[](Line& l) { l.Change_Joins(0, true, 0, false, false, 1, 1, 0); },
       g + " Change_Joins: must be \"inaccuracy > 0f\""},
      {[](Line& l) { l.Change_Joins(-1, true, 0, false, false, 1, 1, 1); },
       g + " Change_Joins: must be \"shape >= 0\""},
      {[](Line& l) { l.Change_Offset_Positions(-1, 0, glm::vec3(0)); },
       g + " Change_Offset_Positions: must be \"shape >= 0\""},
      {[](Line& l) { l.Change_Offset_Positions(0, -1, glm::vec2(0)); },
       g + " Change_Offset_Positions: must be \"position >= 0\""},
      {[](Line& l) { l.Change_Color_Positions(0, -1, {}); },
       g + " Change_Color_Positions: must be \"position >= 0\""},
      {[](Line& l) { l.Change_Width(0, 0); }, g + " Change_Width: must be \"width > 0f\""},
      {[](Line& l) { l.Change_Width(-1, 1); }, g + " Change_Width: must be \"shape >= 0\""},
      {[](Line& l) { l.Change_Width(0, std::nanf("")); }, g + " Change_Width: must be \"width > 0f\""},
      {[](Line& l) { l.Change_Width_Positions(0, 0, -1); },
       g + " Change_Width_Positions: must be \"width > 0f\""},
      {[](Line& l) { l.Change_Width_Positions(-1, 0, 1); },
       g + " Change_Width_Positions: must be \"shape >= 0\""},
      {[](Line& l) { l.Change_Width_Positions(0, -1, 1); },
       g + " Change_Width_Positions: must be \"position >= 0\""},
      {[](Line& l) { l.Positions(-1, std::vector<glm::vec3>{}); }, g + " Positions: must be \"shape >= 0\""},
      {[one](Line& l) { l.Positions(0, one); }, g + " Positions: must be \"positions.Length >= 2\""},
      {[](Line& l) { l.Positions(0, std::span<const glm::vec3>()); },
       g + " Positions: must be \"positions.Length >= 2\""},
      {[](Line& l) { l.Draw_Editor(); }, g + " Draw_Editor: must be \"Editor\""},
      {[](Line& l) { l.Draw_Editor(-1.0f); }, e + " Draw_Editor: must be \"time >= 0f\"", true},
      {[](Line& l) { l.Draw_Editor(glm::vec2(0, 1), glm::vec2(0)); },
       e + " Draw_Editor: must be \"scale.x > 0f\"", true},
      {[](Line& l) { l.Draw_Editor(glm::vec3(0), 1.0f, glm::vec2(1, 0), glm::vec2(0)); },
       e + " Draw_Editor: must be \"scale.y > 0f\"", true},
      {[](Line& l) { l.Recreate(nullptr); }, "VellumPaint Game Line \"\" Recreate: must be \"name != null"},
      {[](Line& l) { l.Positions_Rectangle(-1, glm::vec2(0), 1); },
       g + " Positions_Rectangle: must be \"shape >= 0\""},
      {[](Line& l) { l.Positions_Rectangle(0, glm::vec2(0), 0); },
       g + " Positions_Rectangle: must be \"length > 0f\""},
      {[](Line& l) { l.Positions_Rectangle(0, glm::vec3(0), 1, 0); },
       g + " Positions_Rectangle: must be \"height > 0f\""},
      {[](Line& l) { l.Positions_Rectangle(0, glm::vec3(0), 0, 1); },
       g + " Positions_Rectangle: must be \"width > 0f\""},
      {[](Line& l) { l.Positions_Ellipse(0, glm::vec2(0), -1, 8); },
       g + " Positions_Ellipse: must be \"length > 0f\""},
      {[](Line& l) { l.Positions_Ellipse(0, glm::vec2(0), 1, 1, 2); },
       g + " Positions_Ellipse: must be \"segments >= 3\""},
      {[](Line& l) { l.Positions_Ellipse(0, glm::vec2(0), 1, 0, 8); },
       g + " Positions_Ellipse: must be \"height > 0f\""},
      {[one](Line& l) { l.Positions_CatmullRom(0, one, 4, true); },
       g + " Positions_CatmullRom: must be \"positions.Length >= 3\""},
      {[four](Line& l) { l.Positions_CatmullRom(0, four, 2, false); },
       g + " Positions_CatmullRom: must be \"segments >= positions.Length - 1\""},
      {[four](Line& l) { l.Positions_CatmullRom(0, four, 4, true); },
       g + " Positions_CatmullRom: must be \"segments % (positions.Length - 1) == 0\""},
      {[four](Line& l) { l.Positions_QuadraticBezier(0, four, 4, true); },
       g + " Positions_QuadraticBezier: must be \"(positions.Length - 1) % 2 == 0\""},
      {[four](Line& l) { l.Positions_CubicBezier(-1, four, 4, true); },
       g + " Positions_CubicBezier: must be \"shape >= 0\""},
      {[four](Line& l) { l.Positions_CubicBezier(0, four, 0, true); },
       g + " Positions_CubicBezier: must be \"segments >= (positions.Length - 1) / 3\""},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Line> line;
    if (c.editor) {
      Line::Create_Editor(line, "ring");
    } else {
      Line::Create_Game(line, "ring");
    }
    // Gives the line a known state to be left alone: one shape, normals on, tangents off. The
    // checks after the call look for exactly this.
    line->Positions(0, kLeftTurn);
    line->Change_Calculations(true, false);
    const Flags before = line->Get_Flags();
    // Capture starts after the set-up, so the single error counted below comes from the call under
    // test.
    LogCapture log;
    c.call(*line);
    ASSERT_EQ(log.errors.size(), 1u) << c.expected;
    EXPECT_EQ(log.errors[0], c.expected);
    EXPECT_TRUE(log.warnings.empty());
    EXPECT_TRUE(Same_Flags(before, line->Get_Flags())) << c.expected;
    EXPECT_EQ(line->Get_Shapes(), 1) << c.expected;
    EXPECT_EQ(line->Get_Name(), "ring");
    EXPECT_TRUE(line->Get_Normals());
    EXPECT_FALSE(line->Get_Tangents());
  }
}

// The failure is visible to the caller just as a log line and a pointer that is still null. With
// no name to quote, the message puts the word null in its place.
TEST(VellumPaintLine, CreateWithNullNameLogsAndLeavesTheReference) {
  LogCapture log;
  std::unique_ptr<Line> line;
  Line::Create_Game(line, nullptr);
  Line::Create_Editor(line, nullptr);
  EXPECT_EQ(line, nullptr);
  EXPECT_EQ(log.errors, (std::vector<std::string>{
                            "VellumPaint Game Line \"null\" Create_Game: must be \"name != null",
                            "VellumPaint Editor Line \"null\" Create_Editor: must be \"name != null"}));
}

TEST(VellumPaintLine, CanvasModeOnlyChecksModes) {
  LogCapture log;
  // Built through the constructor, whose first argument is the start of each log message up to the
  // quote that opens the name.
  Line line("VellumPaint Canvas Line \"", "c", Mode::Canvas, true);
  EXPECT_EQ(line.Get_Host_Game_Canvas(), nullptr);
  EXPECT_TRUE(log.errors.empty());
  EXPECT_EQ(line.Get_Mesh_Game_Editor(), nullptr);
  line.Draw_Game();
  EXPECT_EQ(log.errors, (std::vector<std::string>{
                            "VellumPaint Canvas Line \"c\" Get_Mesh_Game_Editor: must be \"!Canvas\"",
                            "VellumPaint Canvas Line \"c\" Draw_Game: must be \"Game\""}));
}

// Bounds found four vertices at a time equal those of one min/max run in vertex order, bit for bit: zeros of
// both signs tie, and the run's order decides which one the bounds keep.
TEST(VellumPaintLine, BoundsMatchAnOrderedRun) {
  // The reference that the faster routine has to match, written as one pass in vertex order.
  auto ordered = [](const std::vector<glm::vec3>& v) {
    glm::vec3 lo = v[0], hi = v[0];
    for (size_t i = 0; i + 1 < v.size(); ++i)
      for (int a = 0; a < 3; ++a) {
        // On a tie this takes the later value, so among zeros the last sign wins. A NaN also
        // replaces the running value and is then replaced by the next one: for -2.25, NaN, 1.5 and
        // a last 3 the minimum ends as 1.5, with -2.25 forgotten.
        lo[a] = lo[a] < v[i][a] ? lo[a] : v[i][a];
        hi[a] = hi[a] > v[i][a] ? hi[a] : v[i][a];
      }
    // The last vertex is handled apart because glm::min and glm::max keep their first argument on
    // a tie. With a running 0.0 and a last -0.0 the result stays 0.0, the opposite of the choice
    // in the loop.
    lo = glm::min(lo, v.back());
    hi = glm::max(hi, v.back());
    return Bounds{(lo + hi) * 0.5f, (hi - lo) * 0.5f};
  };
  std::uint32_t seed = 99u;
  // Unsigned arithmetic wraps in a defined way, so the sequence is the same wherever the test
  // runs. The low eight bits are dropped because they repeat after short periods.
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  const float picks[] = {0.0f, -0.0f, 1.5f, -2.25f, 0.0f, -0.0f, 3.0f, std::nanf("")};
  // Lengths 1 to 13 cover runs shorter than one group of four as well as each possible remainder
  // after full groups.
  for (size_t n = 1; n <= 13; ++n) {
    for (int trial = 0; trial < 300; ++trial) {
      std::vector<glm::vec3> v(n);
      // Mostly zeros of either sign, sometimes one sign only, now and then a NaN.
      const unsigned kinds = trial % 3 == 0 ? 2u : (trial % 7 == 0 ? 8u : 7u);
      // Entries 0 and 4 are both +0.0, so every third trial uses a single sign. The NaN is the
      // last entry and can be drawn just when kinds is 8, for trials that are a multiple of 7 but
      // not of 3.
      for (glm::vec3& p : v)
        for (int a = 0; a < 3; ++a) p[a] = picks[trial % 3 == 0 ? next() % 2 * 4 : next() % kinds];
      const Bounds got = detail::Bounds_Of(v), want = ordered(v);
      // A byte comparison is needed, since == would call 0.0 and -0.0 equal and a NaN different
      // from itself.
      ASSERT_EQ(std::memcmp(&got, &want, sizeof(Bounds)), 0) << n << " " << trial;
    }
  }
}

// Byte-for-byte fingerprint of full builds of seeded random walks, one per join kind (closed, tapered and
// per-position colours included), so that faster builds are caught if they move a single bit.
std::uint64_t Fingerprint(const Mesh& m, std::uint64_t h) {
  // Folds one byte at a time into h by xor and multiply, so both the values and their order count.
  // Taking h as a parameter lets callers chain several meshes into one number.
  auto add = [&h](const void* data, size_t bytes) {
    const auto* b = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  // The order of these four calls is part of each stored number. Normals and tangents are not
  // covered.
  add(m.vertices.data(), m.vertices.size() * sizeof(glm::vec3));
  add(m.uv.data(), m.uv.size() * sizeof(glm::vec2));
  add(m.colors.data(), m.colors.size() * sizeof(glm::vec4));
  add(m.triangles.data(), m.triangles.size() * sizeof(std::uint32_t));
  return h;
}

TEST(VellumPaintLine, FullBuildsOfRandomWalksKeepTheirBytes) {
  // The expected hash belongs to the settings together with the place in the list, because the
  // cases draw from one random sequence.
  struct Case {
    const char* name;
    bool miter;
    int round;
    bool bevel, last;
    std::uint64_t expected;
  };
  const Case cases[] = {
      {"miter", true, 0, false, false, 10199754509018794516u},
      {"round", false, 1 << 20, true, false, 11479825388480636444u},
      {"bevel", false, 0, true, false, 10070657531281533178u},
      {"closed round", false, 1 << 20, true, true, 3976408198508379202u},
      {"scarce round", true, 40, true, true, 7850753999997938889u},
  };
  // Seeded once for the whole list: adding, removing or reordering a case shifts the points of all
  // cases after it, and so their hashes.
  std::uint32_t seed = 12345u;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    // The 24 bits left after the shift fit a float exactly, so the result lies in [0, 1) without
    // rounding.
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  for (const Case& c : cases) {
    std::vector<glm::vec2> p(300);
    glm::vec2 at(0.0f);
    for (glm::vec2& q : p) {
      // Each step moves by -1 up to just under 1 on both axes, which gives turns of all sizes.
      at += glm::vec2(next() - 0.5f, next() - 0.5f) * 2.0f;
      q = at;
    }
    // A closed case needs its last point equal to the first, so that the closing join has a shared
    // point to work on.
    if (c.last) p.back() = p.front();
    auto line = Make();
    line->Positions(0, p);
    line->Change_Width(0, 0.3f);
    line->Change_Width_Positions(0, 7, 0.6f);
    line->Change_Color(0, {0.2f, 0.4f, 0.6f, 1});
    line->Change_Color_Positions(0, 11, {1, 0, 0.5f, 1});
    line->Change_UV(0, kInf, true);
    line->Change_Caps(0, Cap::Left, Cap::Right);
    // A budget of 1 << 20 has room for all arcs: even a half turn at steps of 0.1 takes about 31
    // vertices, and there are 299 segments.
    line->Change_Joins(0, c.miter, c.round, c.bevel, c.last, 2.0f, 0.1f, 0.001f);
    line->Draw_Game();
    // The inner call hashes the strip, and its result is the starting value for the caps.
    const std::uint64_t h =
        Fingerprint(line->Get_Mesh_Caps(), Fingerprint(line->Get_Mesh(), 14695981039346656037ull));
    EXPECT_EQ(h, c.expected) << c.name;
  }
}

// The other build paths (3D points with signed zeros, billboard normals, finite and zero steps, correction
// off, offsets, two shapes, a straight run, a per-position colour ramp) and the bounds: pinned the same way.
TEST(VellumPaintLine, VariedBuildsKeepTheirBytes) {
  struct Case {
    const char* name;
    bool billboard;
    float step;
    bool correction;
    bool miter;
    int round;
    bool bevel;
    std::uint64_t expected;
  };
  const Case cases[] = {
      {"3d miter, infinite", false, kInf, true, true, 0, false, 11028666141326270464u},
      {"3d round, finite", false, 0.7f, true, false, 1 << 20, true, 10925892703132127056u},
      {"3d bevel, zero step", false, 0.0f, true, false, 0, true, 16527981761160312405u},
      {"3d miter, no correction", false, 0.7f, false, true, 0, true, 12613178263362337477u},
      {"billboard miter", true, kInf, true, true, 0, false, 16252782241608118063u},
      {"billboard round", true, 0.0f, true, false, 1 << 20, true, 15132625002729502162u},
      {"plain, no joins", false, kInf, true, false, 0, false, 17795498922084821319u},
  };
  std::uint32_t seed = 777u;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  // The same folding as in Fingerprint, for plain memory. It adds the bounds to the hash.
  auto bytes = [](std::uint64_t h, const void* data, size_t n) {
    const auto* b = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    return h;
  };
  for (const Case& c : cases) {
    auto line = Make();
    for (int s = 0; s < 2; ++s) {
      std::vector<glm::vec3> p(200);
      glm::vec3 at(0.0f);
      for (size_t k = 0; k < p.size(); ++k) {
        // A straight run, repeated points and z values of both signed zeros between the turns.
        if (k % 40 < 5) {
          at.x += 0.25f;
        } else if (k % 53 != 0) {
          at += glm::vec3(next() - 0.5f, next() - 0.5f, 0.0f) * 2.0f;
        }
        // Multiples of 7 get -0.0 and the other multiples of 11 a small real height. The two zeros
        // compare equal but differ in their bytes, so the hash notices a lost sign.
        at.z = k % 7 == 0 ? -0.0f : (k % 11 == 0 ? next() - 0.5f : 0.0f);
        p[k] = at;
      }
      line->Positions(s, p);
      // Comes before the per-position widths, because the shape-wide call would empty their list.
      // The colour and offset calls below keep the same order for the same reason.
      line->Change_Width(s, 0.3f + 0.2f * static_cast<float>(s));
      for (int k = 3; k < 200; k += 17)
        line->Change_Width_Positions(s, k, 0.1f + 0.05f * static_cast<float>(k % 5));
      line->Change_Color(s, {0.2f, 0.4f, 0.6f, 1});
      // Gives the first 120 of the 200 positions their own colour and leaves the rest without one,
      // so the build has to cross the end of the list in the middle of a shape.
      for (int k = 0; k < 120; ++k)
        line->Change_Color_Positions(s, k, {static_cast<float>(k) / 120.0f, 0, 0.5f, 1});
      line->Change_Offset(s, glm::vec3(0.5f, -0.25f, 0.0f));
      // Sets a zero offset at position 9 inside a shape that is moved as a whole, with -0.0 for z
      // to carry a signed zero through the addition.
      line->Change_Offset_Positions(s, 9, glm::vec3(0.0f, 0.0f, -0.0f));
      line->Change_UV(s, c.step, c.correction);
      // Shape 1 has a cap at its end only, so the caps mesh cannot assume two caps for each shape.
      line->Change_Caps(s, s == 0 ? Cap::Left : Cap::None, Cap::Right);
      line->Change_Joins(s, c.miter, c.round, c.bevel, false, 2.0f, 0.15f, 0.001f);
    }
    if (c.billboard) {
      line->Draw_Game(glm::vec3(3.0f, -2.0f, 10.0f));
    } else {
      line->Draw_Game();
    }
    std::uint64_t h =
        Fingerprint(line->Get_Mesh_Caps(), Fingerprint(line->Get_Mesh(), 14695981039346656037ull));
    // The bounds of the strip, of the caps and of the whole line are hashed last, as one block of
    // memory.
    const Bounds b[] = {line->Get_Mesh().bounds, line->Get_Mesh_Caps().bounds, line->Get_Bounds()};
    h = bytes(h, b, sizeof(b));
    EXPECT_EQ(h, c.expected) << c.name;
  }
}

}  // namespace
}  // namespace VellumPaint
