// The sky dome's colours and winding, the sea's mesh out to the sky, the haze settings, and the planes'
// shadows on the water.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/render/light.h"
#include "engine/render/mesh.h"
#include "game/fx/plane_shadow.h"
#include "game/fx/sky_dome.h"
#include "game/scenes/level_builder.h"
#include "tests/game/game_fixture.h"

namespace tidewing {
namespace {

using engine::Color;
using engine::Vector3;

// Sums the channels without alpha, just to compare two colours; the result is not scaled to 0..1.
float Brightness(const Color& c) { return c.r + c.g + c.b; }

TEST(SkyDome, HazeBelowTheHorizonZenithOverheadAndAGlowTowardTheSun) {
  SkyColors colors;
  colors.toSun = glm::normalize(Vector3(1.0f, 0.2f, 0.0f));
  const Color below = SkyDome::ColorAt(colors, Vector3(-1.0f, -0.5f, 0.0f));  // away from the sun
  EXPECT_NEAR(below.r, colors.haze.r, 1e-4f);
  EXPECT_NEAR(below.b, colors.haze.b, 1e-4f);
  const Color up = SkyDome::ColorAt(colors, Vector3(0.0f, 1.0f, 0.0f));
  // The tolerance leaves room for some glow: straight up still has a dot product of about 0.2 with
  // this sun direction.
  EXPECT_NEAR(up.b, colors.zenith.b, 0.05f);
  // Both directions have the same elevation, so the gradient from horizon to zenith cancels out
  // and the difference comes from the side the sun is on.
  EXPECT_GT(Brightness(SkyDome::ColorAt(colors, Vector3(1.0f, 0.2f, 0.0f))),
            Brightness(SkyDome::ColorAt(colors, Vector3(-1.0f, 0.2f, 0.0f))) + 0.3f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A zero vector has no direction, and normalizing it would divide 0 by 0; a NaN component would
  // spread to every channel.
  for (const Vector3& odd : {Vector3(0.0f), Vector3(nan, 1.0f, 0.0f)}) {
    const Color c = SkyDome::ColorAt(colors, odd);
    EXPECT_TRUE(std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b));
    EXPECT_LE(c.r, 1.0f);
  }
}

TEST(SkyDome, EveryTriangleFacesTheViewerInside) {
  auto mesh = SkyDome::BuildMesh(SkyColors{}, 400.0f);
  const auto& v = mesh->vertices();
  const auto& t = mesh->triangles();
  ASSERT_FALSE(t.empty());
  ASSERT_EQ(mesh->colors().size(), v.size());
  for (size_t i = 0; i + 2 < t.size(); i += 3) {
    const Vector3 a = v[t[i]], b = v[t[i + 1]], c = v[t[i + 2]];
    // The winding sets the side the normal points to. The dome is centred on the origin, so -(a +
    // b + c) points from the triangle towards the viewer, and a positive dot product means it
    // faces inward. The length does not matter, only the sign.
    const Vector3 n = glm::cross(b - a, c - a);
    // A collapsed triangle, as can easily arise at a pole, has no normal to test, so it is
    // reported separately.
    ASSERT_GT(glm::length(n), 1e-3f) << "degenerate triangle " << i / 3;
    EXPECT_GT(glm::dot(n, -(a + b + c)), 0.0f) << "triangle " << i / 3 << " faces away from the centre";
  }
}

TEST(SkyDome, SkippedOnlyWhenTheWholeViewLooksDownAtTheNearSea) {
  struct Case {
    float pitch, roll, fov, aspect, height;
    bool sees;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Half the 60 degree field of view is 30, so at pitch 50 the top edge still looks 20 degrees
  // below level. At pitch 32 the middle of the top edge is 2 degrees below level but its corners
  // only about 1.5, which is why the corners have to be tested as well as the middle.
  const Case cases[] = {
      {50.0f, 0.0f, 60.0f, 16.0f / 9.0f, 12.0f, false},  // the level camera over the plane
      {90.0f, 0.0f, 60.0f, 16.0f / 9.0f, 12.0f, false},  // straight down
      {10.0f, 0.0f, 60.0f, 16.0f / 9.0f, 14.0f, true},   // the chase camera
      {32.0f, 0.0f, 60.0f, 16.0f / 9.0f, 12.0f, true},   // the top edge is just below the haze, the corners in it
      {50.0f, 60.0f, 60.0f, 16.0f / 9.0f, 12.0f, true},  // a steep bank lifts one corner
      {-30.0f, 0.0f, 30.0f, 1.0f, 40.0f, true},          // looking up
      {50.0f, 0.0f, nan, 1.0f, 12.0f, true},             // broken numbers draw the sky rather than hide it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "pitch " << c.pitch << " roll " << c.roll << " aspect " << c.aspect);
    // The yaw of 30 degrees is the same in each case, as turning about the vertical does not
    // change how far down the view looks.
    EXPECT_EQ(SkyDome::SeesSky(engine::math::Euler(c.pitch, 30.0f, c.roll), c.fov, c.aspect, c.height, 500.0f),
              c.sees);
  }
}

TEST(SeaMesh, EvenOverThePlayAreaGrowingOutsideOutToTheSkyAndFacingUp) {
  const float inner = 360.0f, outer = 900.0f;
  auto mesh = BuildSeaMesh(inner, outer, 96);
  const auto& v = mesh->vertices();
  // The grid's side is derived from the vertex count rather than from the 96 passed in: 9409
  // vertices, for example, would give 97. The product check below rejects a mesh that is not
  // square.
  const int row = static_cast<int>(std::lround(std::sqrt(static_cast<double>(v.size()))));
  ASSERT_EQ(static_cast<size_t>(row * row), v.size());
  EXPECT_LE(v.front().x, -outer + 1.0f);
  // The first row runs along x, so its last vertex is the far edge.
  EXPECT_GE(v[static_cast<size_t>(row - 1)].x, outer - 1.0f);
  // Negative means not set yet. The first column step wholly inside the play area becomes the
  // reference for the others; steps crossing its border are left out, as they may already be
  // growing.
  float evenStep = -1.0f;
  for (int i = 1; i < row; ++i) {
    const float x0 = v[static_cast<size_t>(i - 1)].x, x1 = v[static_cast<size_t>(i)].x;
    ASSERT_GT(x1, x0) << "the grid folds over at column " << i;
    if (x0 >= -inner - 0.01f && x1 <= inner + 0.01f) {
      if (evenStep < 0.0f) evenStep = x1 - x0;
      EXPECT_NEAR(x1 - x0, evenStep, 1e-3f);
    }
  }
  const auto& t = mesh->triangles();
  for (size_t i = 0; i + 2 < t.size(); i += 3) {
    // A positive y in the cross product means the winding faces up, towards a camera above the
    // sea.
    EXPECT_GT(glm::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]).y, 0.0f);
  }
}

TEST(Haze, DistancesThatAreNotNumbersLeaveItAsItWasAndTheDensityStaysInRange) {
  engine::RenderSettings::SetFogDistances(50.0f, 300.0f);
  // One bad value must reject the pair: had the valid 10 or the valid 0 in the next call been
  // stored alone, the checks would not find 50 and 300.
  engine::RenderSettings::SetFogDistances(std::numeric_limits<float>::quiet_NaN(), 10.0f);
  engine::RenderSettings::SetFogDistances(0.0f, std::numeric_limits<float>::infinity());
  EXPECT_FLOAT_EQ(engine::RenderSettings::fogStartDistance(), 50.0f);
  EXPECT_FLOAT_EQ(engine::RenderSettings::fogEndDistance(), 300.0f);
  engine::RenderSettings::SetFogDensity(7.0f);
  EXPECT_FLOAT_EQ(engine::RenderSettings::fogDensity(), 1.0f);
  // A NaN passes through ordinary comparisons as false, so clamping it needs a definite outcome,
  // here 0.
  engine::RenderSettings::SetFogDensity(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(engine::RenderSettings::fogDensity(), 0.0f);
  // The settings are static, so a density of 0 would otherwise carry into later tests.
  engine::RenderSettings::SetFogDensity(1.0f);
}

class PlaneShadowTest : public testing::GameFixture {};

TEST_F(PlaneShadowTest, LiesOnTheSeaStraightBelowTurnedWithThePlaneAndGrowsWithHeight) {
  engine::GameObject& plane = engine::GameObject::Create("Plane");
  engine::GameObject& blob = engine::GameObject::Create("Shadow");
  blob.transform().SetParent(&plane.transform(), false);
  auto& shadow = blob.AddComponent<PlaneShadow>();
  // Pitch, yaw and roll are all non-zero, so a shadow that simply inherited its parent's rotation
  // would fail; only the yaw of 30 may come through.
  plane.transform().SetPositionAndRotation(Vector3(10, 20, -5), engine::math::Euler(-15.0f, 30.0f, 40.0f));
  engine->Frame();
  const Vector3 p = blob.transform().position();
  EXPECT_NEAR(p.x, 10.0f, 1e-3f);
  EXPECT_NEAR(p.z, -5.0f, 1e-3f);
  EXPECT_NEAR(p.y, shadow.seaLevel, 1e-3f);
  EXPECT_NEAR(blob.transform().eulerAngles().y, 30.0f, 0.1f);
  // Flat on the water whatever the plane's bank and pitch: the quad's normal points straight up or down.
  const Vector3 normal = blob.transform().rotation() * Vector3(0, 0, 1);
  // The absolute value accepts a quad facing either way.
  EXPECT_NEAR(std::abs(normal.y), 1.0f, 1e-3f);
  const float high = blob.transform().localScale().x;
  plane.transform().SetPosition(Vector3(10, 5, -5));
  // The scale is read again only after a frame, which gives the shadow its update at the new
  // height of 5.
  engine->Frame();
  EXPECT_LT(blob.transform().localScale().x, high);
  // Below the sea the size must not shrink under its base value, and an infinite height must still
  // give a finite scale.
  EXPECT_GE(shadow.SizeAt(-50.0f), shadow.size);
  EXPECT_TRUE(std::isfinite(shadow.SizeAt(std::numeric_limits<float>::infinity())));
}

}  // namespace
}  // namespace tidewing
