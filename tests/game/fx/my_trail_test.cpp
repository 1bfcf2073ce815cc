// The mesh trail: sampling of points as the object moves and turns, the ribbon's colours, widths and texture
// coordinates, the fade after emission stops, and reuse on pooled planes.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/core.h"
#include "engine/kit/pool.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "game/fx/my_trail.h"

namespace tidewing {
namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector3;
namespace math = engine::math;

class MyTrailTest : public ::testing::Test {
 protected:
  engine::Engine engine;

  // A trail on a fresh object, its fields set before it wakes up (as a template would).
  MyTrail& Trail(float lifeTime = 1.0f, Color tint = Color(0.5f, 0.5f, 0.5f, 0.5f)) {
    engine.BeginConstruction();
    GameObject& o = GameObject::Create("Tip");
    auto& trail = o.AddComponent<MyTrail>();
    trail.lifeTime = lifeTime;
    trail.material = engine::Material::Create("Particles/Alpha Blended");
    trail.material->SetColor("_TintColor", tint);
    engine.EndConstruction();
    return trail;
  }
  static const engine::Mesh& Ribbon(const MyTrail& t) { return *t.mesh; }
};

TEST_F(MyTrailTest, FirstFrameMakesTwoCoincidentPairsAtTheObjectWithNoNaN) {
  MyTrail& trail = Trail();
  trail.transform().SetPosition(Vector3(3, 12, -4));
  engine.Frame();
  ASSERT_EQ(trail.pointCnt, 2);
  ASSERT_TRUE(trail.trailObj);
  EXPECT_EQ(trail.trailObj->name, "Trail");
  EXPECT_EQ(trail.trailObj->transform().parent(), nullptr);
  EXPECT_TRUE(trail.ribbonVisible());
  const auto& v = Ribbon(trail).vertices();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0], v[2]);
  EXPECT_EQ(v[1], v[3]);
  // The default ribbon is one unit wide across the object's up axis.
  EXPECT_NEAR(v[0].y - v[1].y, 1.0f, 1e-5f);
  EXPECT_NEAR(v[0].x, 3.0f, 1e-5f);
  // Head and tail of the same age: every u is 0, not 0 / 0.
  for (const auto& uv : Ribbon(trail).uv()) EXPECT_EQ(uv.x, 0.0f);
  EXPECT_EQ(Ribbon(trail).triangles(), (std::vector<int>{0, 1, 2, 3, 2, 1}));
}

TEST_F(MyTrailTest, ATurnAddsAPointPastMinDistanceAndStraightFlightPastMaxDistance) {
  MyTrail& trail = Trail(5.0f);
  engine.Frame();
  ASSERT_EQ(trail.pointCnt, 2);
  // A sharp turn while within minVertexDistance of point 1 only moves the head.
  trail.transform().SetPosition(Vector3(0, 0, 0.05f));
  trail.transform().SetRotation(math::Euler(0, 10, 0));
  engine.Frame();
  EXPECT_EQ(trail.pointCnt, 2);
  // Past minVertexDistance, the turn of 10 degrees (more than maxAngle) adds a point at once.
  trail.transform().SetPosition(Vector3(0, 0, 0.15f));
  engine.Frame();
  ASSERT_EQ(trail.pointCnt, 3);
  EXPECT_NEAR(trail.points[0].position.z, 0.15f, 1e-5f);

  // Straight on at 0.4 a frame: the head follows until it is more than 1 unit from point 1 (at 0.05).
  for (int i = 1; i <= 2; ++i) {
    trail.transform().SetPosition(Vector3(0, 0, 0.15f + 0.4f * static_cast<float>(i)));
    engine.Frame();
    EXPECT_EQ(trail.pointCnt, 3) << "after " << i << " steps";
  }
  trail.transform().SetPosition(Vector3(0, 0, 1.1f));
  engine.Frame();
  EXPECT_EQ(trail.pointCnt, 4);
}

TEST_F(MyTrailTest, AtRestKeepsTwoPointsAndRenewsTheFixedOneAsItExpires) {
  MyTrail& trail = Trail(0.5f);
  for (int frame = 0; frame < 120; ++frame) {
    engine.Frame();
    ASSERT_EQ(trail.pointCnt, 2) << "frame " << frame;
    ASSERT_LE(trail.points[1].timeAlive(), 0.5f + 1e-4f);
  }
}

TEST_F(MyTrailTest, ColoursAndWidthsOverALifeStayInsideTheirLists) {
  const Color red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1);
  struct ColorCase {
    std::vector<Color> colors;
    float t;
    Color expected;
  };
  const ColorCase colorCases[] = {
      {{}, 0.0f, Color(1, 1, 1, 1)},          {{}, 1.0f, Color(0, 0, 0, 0)},
      {{red}, 0.5f, Color(0.5f, 0, 0, 0.5f)}, {{red, green}, 0.25f, Color(0.75f, 0.25f, 0, 1)},
      {{red, green, blue}, 0.5f, green},      {{red, green, blue}, 0.75f, Color(0, 0.5f, 0.5f, 1)},
      {{red, green, blue}, 1.0f, blue},       {{red, green, blue, red}, 1.0f, red},
  };
  for (const ColorCase& c : colorCases) {
    Color got = MyTrail::ColorAt(c.colors, c.t);
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(got[i], c.expected[i], 1e-5f) << c.colors.size() << " colours, t " << c.t;
  }
  struct WidthCase {
    std::vector<float> widths;
    float t;
    float expected;
  };
  const WidthCase widthCases[] = {
      {{}, 0.7f, 1.0f},         {{0.3f}, 0.7f, 0.3f},    {{1.0f, 0.0f}, 0.25f, 0.75f},
      {{1, 2, 4}, 0.75f, 3.0f}, {{1, 2, 4}, 1.0f, 4.0f}, {{1, 2, 4}, 1.5f, 4.0f},
  };
  for (const WidthCase& c : widthCases) {
    EXPECT_NEAR(MyTrail::WidthAt(c.widths, c.t), c.expected, 1e-5f)
        << c.widths.size() << " widths, t " << c.t;
  }

  // On the ribbon: three widths and an old tail that has reached the end of its life.
  MyTrail& trail = Trail(1.0f);
  trail.widths = {0.2f, 0.6f, 1.0f};
  trail.colors = {red, green, blue};
  engine.RunFrames(60);  // at rest: the fixed point is 59 frames old, the head new
  const auto& v = Ribbon(trail).vertices();
  const auto& col = Ribbon(trail).colors();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_NEAR(v[0].y - v[1].y, 0.2f, 1e-4f);
  EXPECT_GT(v[2].y - v[3].y, 0.95f);
  EXPECT_GT(col[2].b, 0.9f);
  EXPECT_FLOAT_EQ(Ribbon(trail).uv()[2].x, 1.0f);

  // Two of each, as the planes' trails have them.
  trail.widths = {0.2f, 1.0f};
  trail.colors = {red, blue};
  engine.Frame();
  EXPECT_NEAR(v[0].y - v[1].y, 0.2f, 1e-4f);
  EXPECT_GT(v[2].y - v[3].y, 0.95f);
  EXPECT_GT(col[2].b, 0.95f);
  EXPECT_GT(col[0].r, 0.95f);
}

TEST_F(MyTrailTest, EmissionOnceStoppedDoesNotResume) {
  MyTrail& trail = Trail(5.0f);
  engine.RunFrames(3);
  trail.emit = false;
  engine.Frame();
  trail.emit = true;
  engine.Frame();
  EXPECT_FALSE(trail.emit);
  EXPECT_TRUE(trail.emittingDone);
}

TEST_F(MyTrailTest, FadeFromHalfAlphaTakesAQuarterSecondThenTheTrailIsGone) {
  MyTrail& trail = Trail(1.0f, Color(0.5f, 0.5f, 0.5f, 0.5f));
  engine.RunFrames(5);
  engine::Ref<MyTrail> ref = &trail;
  engine::Ref<GameObject> ribbon = trail.trailObj;
  const size_t vertices = trail.mesh->vertices().size();
  trail.emit = false;
  engine.RunFrames(13);  // about 0.22 s: still fading, the ribbon frozen
  ASSERT_TRUE(ref);
  EXPECT_GT(ref->instanceMaterial->GetColor("_TintColor").a, 0.0f);
  EXPECT_LT(ref->instanceMaterial->GetColor("_TintColor").a, 0.1f);
  EXPECT_EQ(ref->mesh->vertices().size(), vertices);
  engine.RunFrames(3);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(ribbon);
}

TEST_F(MyTrailTest, FadesThatCannotFinishAreRemovedWithoutDividingByZero) {
  // A tint that starts transparent: removed on the first fading frame.
  MyTrail& clear = Trail(1.0f, Color(0.5f, 0.5f, 0.5f, 0.0f));
  EXPECT_EQ(clear.fadeOutRatio, 0.0f);
  // A tint so strong that the points expire first: fewer than two points left, removed then.
  MyTrail& strong = Trail(0.25f, Color(0.5f, 0.5f, 0.5f, 2.0f));
  engine.RunFrames(3);
  engine::Ref<MyTrail> clearRef = &clear, strongRef = &strong;
  engine::Ref<GameObject> strongRibbon = strong.trailObj;
  clear.emit = false;
  strong.emit = false;
  engine.Frame();
  EXPECT_FALSE(clearRef);
  ASSERT_TRUE(strongRef);
  engine.RunFrames(20);  // 0.33 s: both points older than 0.25 s, the tint still above 1
  EXPECT_FALSE(strongRef);
  EXPECT_FALSE(strongRibbon);
}

TEST_F(MyTrailTest, PooledPlaneClearsItsRibbonOnDespawnAndStartsAfreshOnSpawnAcrossLevels) {
  engine.RegisterTemplate("Plane", []() -> GameObject& {
    GameObject& root = GameObject::Create("Plane");
    GameObject& tip = GameObject::Create("Tip");
    tip.transform().SetParent(&root.transform(), false);
    tip.AddComponent<MyTrail>().maxAngle = 4.0f;
    return root;
  });
  engine.RegisterScene("A", [] {});
  engine.RegisterScene("B", [] {});
  engine.LoadScene("A");
  engine.Frame();

  GameObject* plane = engine::Pool::SpawnOutside("Plane", Vector3(0, 12, 0), math::Identity());
  ASSERT_NE(plane, nullptr);
  MyTrail* trail = plane->GetComponentInChildren<MyTrail>();
  for (int i = 0; i < 60; ++i) {
    plane->transform().SetPosition(Vector3(0, 12, 0.5f * static_cast<float>(i)));
    engine.Frame();
  }
  EXPECT_GT(trail->pointCnt, 10);
  trail->maxAngle = 9.0f;  // as if relaxed by a long trail
  engine::Pool::Despawn(plane);
  EXPECT_EQ(trail->pointCnt, 0);
  EXPECT_FALSE(trail->ribbonVisible());
  EXPECT_TRUE(trail->mesh->vertices().empty());

  // The level changes: the parked plane stays in the pool, and its hidden ribbon with it.
  engine.LoadScene("B");
  engine.Frame();
  ASSERT_TRUE(trail->trailObj);
  EXPECT_FALSE(trail->ribbonVisible());

  plane = engine::Pool::SpawnOutside("Plane", Vector3(50, 12, 50), math::Identity());
  ASSERT_EQ(plane->GetComponentInChildren<MyTrail>(), trail);
  EXPECT_EQ(trail->maxAngle, 4.0f);
  engine.Frame();
  EXPECT_EQ(trail->pointCnt, 2);
  EXPECT_TRUE(trail->ribbonVisible());
  // Nothing left of the old flight.
  for (const Vector3& v : trail->mesh->vertices()) EXPECT_NEAR(v.x, 50.0f, 1e-4f);

  // A ribbon destroyed all the same (with whatever scene held it) is built again, on the same mesh.
  engine::Pool::Despawn(plane);
  engine::Destroy(trail->trailObj.get());
  engine.Frame();
  EXPECT_FALSE(trail->trailObj);
  plane = engine::Pool::SpawnOutside("Plane", Vector3(-50, 12, 0), math::Identity());
  engine.RunFrames(2);
  ASSERT_TRUE(trail->trailObj);
  EXPECT_EQ(trail->trailObj->GetComponent<engine::MeshFilter>()->sharedMesh(), trail->mesh);
  EXPECT_TRUE(trail->ribbonVisible());
  for (const Vector3& v : trail->mesh->vertices()) EXPECT_NEAR(v.x, -50.0f, 1e-4f);
}

TEST_F(MyTrailTest, ARibbonLeavesTheScreenWithItsTrailAndTheNextTrailTakesItUp) {
  MyTrail& trail = Trail();
  engine.RunFrames(2);
  engine::Ref<GameObject> ribbon = trail.trailObj;
  std::shared_ptr<engine::Mesh> mesh = trail.mesh;
  engine::Destroy(trail.gameObject());  // the player's plane goes down
  engine.Frame();
  ASSERT_TRUE(ribbon);
  EXPECT_FALSE(ribbon->GetComponent<engine::MeshRenderer>()->enabled());
  EXPECT_TRUE(mesh->vertices().empty());

  // The next run's plane: the same ribbon, mesh and buffers, drawn where the new trail is.
  MyTrail& next = Trail(1.0f, Color(0.5f, 0.5f, 0.5f, 0.3f));
  EXPECT_EQ(next.trailObj, ribbon);
  EXPECT_EQ(next.mesh, mesh);
  EXPECT_FLOAT_EQ(next.instanceMaterial->GetColor("_TintColor").a, 0.3f);
  next.transform().SetPosition(Vector3(7, 0, 0));
  engine.Frame();
  EXPECT_TRUE(next.ribbonVisible());
  for (const Vector3& v : mesh->vertices()) EXPECT_NEAR(v.x, 7.0f, 1e-5f);
}

}  // namespace
}  // namespace tidewing
