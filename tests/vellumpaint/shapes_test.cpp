/*
 * Checks the point lists that Line's shape builders store, and its static curve functions, against
 * coordinates worked out by hand. Tests that need a line get a new one from Make, call a builder
 * with a shape index and read that shape back through Get_Real. The later tests feed input that
 * must be refused. They compare the exact text gathered by LogCapture and check through Get_Shapes
 * that the refused calls added no shape.
 */
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "tests/vellumpaint/capture.h"
#include "vellumpaint/vellumpaint.h"

namespace VellumPaint {
namespace {

using testing::LogCapture;

// The size check comes first because a failed ASSERT_EQ returns from this helper, which keeps
// got[i] in range. It does not end the calling test, so the lines after the call still run.
void Expect_Points(std::span<const glm::vec3> got, const std::vector<glm::vec3>& want, float eps = 1e-5f) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, eps) << i;
    EXPECT_NEAR(got[i].y, want[i].y, eps) << i;
    EXPECT_NEAR(got[i].z, want[i].z, eps) << i;
  }
}

// Create_Game hands the line back through its first argument. The name given here is part of the
// log texts expected below, so changing it breaks those comparisons.
std::unique_ptr<Line> Make() {
  std::unique_ptr<Line> line;
  Line::Create_Game(line, "shapes");
  return line;
}

TEST(VellumPaintShapes, EllipseOfFivePointsClosesOnItsStart) {
  auto line = Make();
  // The position is the lower left corner of the bounding box, not the centre. Size 2 at the
  // origin gives centre (1, 1) and radius 1, so the start is (2, 1), and four segments need five
  // points.
  line->Positions_Ellipse(0, glm::vec3(0, 0, 0), 2.0f, 4);
  Expect_Points(line->Get_Real(0), {{2, 1, 0}, {1, 2, 0}, {0, 1, 0}, {1, 0, 0}, {2, 1, 0}});
  // Expect_Points allows a small error, but this comparison is exact: the closing point must equal
  // the start to the last bit.
  EXPECT_EQ(line->Get_Real(0)[4], line->Get_Real(0)[0]);
  // Corner (1, 1) with width 4 and height 2 gives centre (3, 2) and radii 2 and 1, hence the start
  // at (5, 2).
  line->Positions_Ellipse(1, glm::vec2(1, 1), 4.0f, 2.0f, 4);
  Expect_Points(line->Get_Real(1), {{5, 2, 0}, {3, 3, 0}, {1, 2, 0}, {3, 1, 0}, {5, 2, 0}});
}

TEST(VellumPaintShapes, RectangleRunsCounterClockwiseFromTheLowerLeftCorner) {
  auto line = Make();
  line->Positions_Rectangle(0, glm::vec2(1, 1), 2.0f);
  Expect_Points(line->Get_Real(0), {{1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}, {1, 1, 0}});
  // Shape 2 is written while shape 1 does not exist yet, which sets up the check at the end of
  // this test. The z of the corner must carry over to all five points.
  line->Positions_Rectangle(2, glm::vec3(0, 0, 1), 3.0f, 1.0f);
  Expect_Points(line->Get_Real(2), {{0, 0, 1}, {3, 0, 1}, {3, 1, 1}, {0, 1, 1}, {0, 0, 1}});
  // The index that was jumped over reads as an empty shape.
  EXPECT_EQ(line->Get_Positions(1), 0);
}

TEST(VellumPaintShapes, CatmullRomPassesThroughItsPoints) {
  const std::vector<glm::vec3> p = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
  auto line = Make();
  // Four segments over two spans leave two per span, so one in-between point at t = 0.5 falls in
  // each. The first and last points are doubled to serve as the missing outer neighbours.
  line->Positions_CatmullRom(0, p, 4, true);
  Expect_Points(line->Get_Real(0), {p[0], Line::Math_CatmullRom(p[0], p[0], p[1], p[2], 0.5f), p[1],
                                    Line::Math_CatmullRom(p[0], p[1], p[2], p[2], 0.5f), p[2]});
  // Ends of the uniform spline and its midpoint formula.
  EXPECT_EQ(Line::Math_CatmullRom(p[0], p[0], p[1], p[2], 0.0f), p[0]);
  EXPECT_EQ(Line::Math_CatmullRom(p[0], p[0], p[1], p[2], 1.0f), p[1]);
}

TEST(VellumPaintShapes, NonUniformSplitFollowsSpanLengths) {
  // Spans of length 3 and 1, 8 segments: 6 in-between points, 4.5 rounds to 4, the last span takes 2.
  const std::vector<glm::vec3> p = {{0, 0, 0}, {3, 0, 0}, {4, 0, 0}};
  // Eight segments always mean nine points, however they are split among the spans.
  const auto r = Line::Shape_CatmullRom(p, 8, false);
  ASSERT_EQ(r.size(), 9u);
  EXPECT_EQ(r[0], p[0]);
  // The start plus four in-between points fill indices 0 to 4, so the middle input point lands on
  // 5. Two more in-between points follow at 6 and 7.
  EXPECT_EQ(r[5], p[1]);
  EXPECT_EQ(r[8], p[2]);
  for (int j = 1; j <= 4; ++j) EXPECT_GT(r[j].x, r[j - 1].x);
  // Segments equal to the spans: only the span ends.
  Expect_Points(Line::Shape_CatmullRom(p, 2, false), p);
  // Spans of zero length share the points evenly instead of dividing by zero.
  const std::vector<glm::vec3> same(3, glm::vec3(1, 1, 0));
  EXPECT_EQ(Line::Shape_CatmullRom(same, 6, false).size(), 7u);
}

TEST(VellumPaintShapes, BezierCurves) {
  const glm::vec3 a(0, 0, 0), b(1, 2, 0), c(2, 0, 0), d(3, 2, 0);
  // At t = 0.5 the quadratic is (a + 2b + c) / 4, so x = (0 + 2 + 2) / 4 = 1. The cubic is (a + 3b
  // + 3c + d) / 8, so x = (0 + 3 + 6 + 3) / 8 = 1.5. These values are exact in binary, which is
  // why EXPECT_EQ is enough.
  EXPECT_EQ(Line::Math_Bezier(a, b, c, 0.5f), glm::vec3(1, 1, 0));
  EXPECT_EQ(Line::Math_Bezier(a, b, c, d, 0.5f), glm::vec3(1.5f, 1.0f, 0));
  auto line = Make();
  // The spans share their joint c, so n spans take 2n + 1 points.
  const std::vector<glm::vec3> q = {a, b, c, b, a};  // two quadratic spans
  line->Positions_QuadraticBezier(0, q, 4, true);
  Expect_Points(line->Get_Real(0), {a, {1, 1, 0}, c, {1, 1, 0}, a});
  const std::vector<glm::vec2> cubic = {{0, 0}, {1, 2}, {2, 0}, {3, 2}};
  line->Positions_CubicBezier(1, cubic, 2, true);
  Expect_Points(line->Get_Real(1), {a, {1.5f, 1.0f, 0}, d});
}

TEST(VellumPaintShapes, QuadraticBezierWithFourPointsIsRefused) {
  LogCapture log;
  auto line = Make();
  // Four points fail the rule because (4 - 1) % 2 is 1.
  const std::vector<glm::vec3> p(4, glm::vec3(0));
  line->Positions_QuadraticBezier(0, p, 4, false);
  EXPECT_EQ(line->Get_Shapes(), 0);
  ASSERT_EQ(log.errors.size(), 1u);
  EXPECT_EQ(log.errors[0],
            "VellumPaint Game Line \"shapes\" Positions_QuadraticBezier: must be \"(positions.Length - 1) % "
            "2 == 0\"");
}

// A control point at infinity used to turn inf / inf into an integer count; overflowing points poisoned the mesh.
TEST(VellumPaintShapes, NonFiniteOrOverflowingInputStoresNothingAndLogsOneLine) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::function<void(Line&)> call;
    std::string error;
  };
  // The infinity sits in an inner control point while both ends of the curve are finite, so
  // checking the ends alone would not catch it.
  const std::vector<glm::vec3> cubic = {{0, 0, 0}, {inf, 1, 0}, {2, 1, 0}, {3, 0, 0}};
  const std::vector<glm::vec3> withNan = {{0, 0, 0}, {nan, 1, 0}};
  // The closing quote is left off here and supplied by each row.
  const std::string header = "VellumPaint Game Line \"shapes";
  // Some rows use finite input that overflows only in the arithmetic. The rectangle adds 3e38 to
  // 3e38, and the two points lie 3.47e38 apart, both beyond the float maximum of about 3.4e38.
  const Case cases[] = {
      {"CubicThroughInfinity", [&](Line& l) { l.Positions_CubicBezier(0, cubic, 9, false); },
       header + "\" Positions_CubicBezier: must be \"|positions| <= 1e9\""},
      {"RectangleThatOverflows", [&](Line& l) { l.Positions_Rectangle(0, glm::vec3(3e38f, 0, 0), 3e38f, 1.0f); },
       header + "\" Positions_Rectangle: must be \"|positions| <= 1e9\""},
      {"PointsWhoseDifferencesOverflow", [&](Line& l) { l.Positions(0, std::vector<glm::vec3>{{-2.9e38f, 0, 0}, {5.7e37f, 1, 0}, {0, 0, 0}}); },
       header + "\" Positions: must be \"|positions| <= 1e9\""},
      {"NanPoint", [&](Line& l) { l.Positions(0, withNan); }, header + "\" Positions: must be \"|positions| <= 1e9\""},
      {"InfiniteEllipse", [&](Line& l) { l.Positions_Ellipse(0, glm::vec3(0), inf, 8); },
       header + "\" Positions_Ellipse: must be \"|positions| <= 1e9\""},
      {"HugeWidth", [&](Line& l) { l.Change_Width(0, 3e38f); }, header + "\" Change_Width: must be \"width <= 1e9\""},
      {"InfiniteWidth", [&](Line& l) { l.Change_Width(0, inf); }, header + "\" Change_Width: must be \"width <= 1e9\""},
      {"NanOffset", [&](Line& l) { l.Change_Offset(0, glm::vec3(nan)); }, header + "\" Change_Offset: must be \"|offset| <= 1e9\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new line per case ties the final shape count of 0 to this one call.
    auto line = Make();
    LogCapture log;
    c.call(*line);
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0], c.error);
    EXPECT_EQ(line->Get_Shapes(), 0);
  }
}

// An index far past the data used to grow the arrays to it: two billion widths are eight gigabytes.
TEST(VellumPaintShapes, IndicesFarPastTheDataAreRefused) {
  auto line = Make();
  line->Positions(0, std::vector<glm::vec3>{{0, 0, 0}, {1, 0, 0}});
  LogCapture log;
  line->Change_Width_Positions(0, 2000000000, 2.0f);
  line->Change_Color(2000000000, glm::vec4(1));
  // One shape is stored, so the limit is 1 + kIndexSlack and this is the first index refused.
  line->Positions(Drawing::kIndexSlack + 1, std::vector<glm::vec3>{{0, 0, 0}, {1, 0, 0}});
  ASSERT_EQ(log.errors.size(), 3u);
  EXPECT_EQ(log.errors[0],
            "VellumPaint Game Line \"shapes\" Change_Width_Positions: must be \"position < Get_Positions(shape) + 65536\"");
  EXPECT_EQ(log.errors[1], "VellumPaint Game Line \"shapes\" Change_Color: must be \"shape < Get_Shapes() + 65536\"");
  EXPECT_EQ(line->Get_Shapes(), 1);
  // Running ahead within the slack still works, as Positions(3, ...) on an empty line does.
  log.Clear();
  // Shape 0 has two points, so this is the highest position accepted. The next line does the same
  // for the shape index, and the count becomes that index plus one.
  line->Change_Width_Positions(0, 2 + Drawing::kIndexSlack - 1, 2.0f);
  line->Positions(1 + Drawing::kIndexSlack - 1, std::vector<glm::vec3>{{0, 0, 0}, {1, 0, 0}});
  EXPECT_TRUE(log.errors.empty());
  EXPECT_EQ(line->Get_Shapes(), 1 + Drawing::kIndexSlack);
}

}  // namespace
}  // namespace VellumPaint
