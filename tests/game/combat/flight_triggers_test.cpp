// The player plane from its template, flying into what ends a run: a building, the level boundary, an enemy body.
#include <gtest/gtest.h>

#include "engine/core/core.h"
#include "engine/kit/kit.h"
#include "engine/physics/physics.h"
#include "game/combat/ai_damage_manager.h"
#include "game/combat/plane_controller.h"
#include "game/scenes/templates.h"

using namespace engine;
using tidewing::AIDamageManager;
using tidewing::PlaneController;

namespace {

struct FlightTriggerTest : ::testing::Test {
  Engine engine;

  FlightTriggerTest() {
    Layers::Reset();
    Physics::ResetSettings();
    tidewing::RegisterLayersAndTags();
    tidewing::RegisterPlayerTemplates(engine);
    Time::SetFixedDeltaTime(1.0f / 60.0f);
  }
  ~FlightTriggerTest() override { Layers::Reset(); }

  // The plane at the origin, heading along +Z.
  Ref<GameObject> SpawnPlayer() { return engine.Instantiate("PlayerPlane", Vector3(0, 12, 0), math::Identity()); }

  GameObject& Box(const char* name, const char* layer, const Vector3& at, const Vector3& size) {
    GameObject& o = GameObject::Create(name);
    o.layer = Layers::NameToLayer(layer);
    o.transform().SetPosition(at);
    o.AddComponent<BoxCollider>().size = size;
    return o;
  }

  // Flies for up to `seconds`; returns the frame the plane was gone at, or -1.
  int FlyUntilGone(const Ref<GameObject>& plane, float seconds) {
    for (int frame = 0; frame < static_cast<int>(seconds * 60.0f); ++frame) {
      engine.Frame();
      if (!plane) return frame;
    }
    return -1;
  }
};

TEST_F(FlightTriggerTest, TheTemplateCarriesWhatTheGameExpects) {
  Ref<GameObject> plane = SpawnPlayer();
  ASSERT_TRUE(plane);
  EXPECT_EQ(plane->tag, "Player");
  EXPECT_EQ(plane->layer, Layers::NameToLayer("Player"));
  auto* controller = plane->GetComponent<PlaneController>();
  ASSERT_NE(controller, nullptr);
  EXPECT_NE(controller->DamageManager(), nullptr);
  EXPECT_TRUE(controller->weaponSystem);
  EXPECT_NE(plane->GetComponent<Vehicle>(), nullptr);
  auto* body = plane->GetComponent<Rigidbody>();
  ASSERT_NE(body, nullptr);
  EXPECT_FALSE(body->useGravity);
  auto* volume = plane->GetComponent<BoxCollider>();
  ASSERT_NE(volume, nullptr);
  EXPECT_TRUE(volume->isTrigger);
  ASSERT_TRUE(controller->planeBody);
  EXPECT_GE(controller->planeBody->transform().localEulerAngles().x, 80.0f);
  // The model looks level although its parent rests pitched.
  EXPECT_LT(math::Angle(controller->planeBody->transform().GetChild(0)->forward(), Vector3(0, 0, 1)), 0.01f);
  EXPECT_EQ(PlaneController::instance(), controller);
}

TEST_F(FlightTriggerTest, ThePhysicsBodyCarriesThePlaneAtItsSpeed) {
  Ref<GameObject> plane = SpawnPlayer();
  engine.RunFrames(61);
  Vector3 p = plane->transform().position();
  EXPECT_NEAR(p.z, 24.0f, 1.0f);
  EXPECT_NEAR(p.y, 12.0f, 1e-3f);
  EXPECT_NEAR(plane->GetComponent<Vehicle>()->speed(), 24.0f, 0.5f);
}

TEST_F(FlightTriggerTest, ThePlaneDiesOnABuildingAndOnTheBoundary) {
  for (const char* layer : {"BuildingCollider", "RoundCollider"}) {
    Ref<GameObject> plane = SpawnPlayer();
    Ref<GameObject> wall = &Box("Wall", layer, Vector3(0, 12, 12), Vector3(20, 20, 1));
    int gone = FlyUntilGone(plane, 2.0f);
    EXPECT_GT(gone, 20) << layer;  // about 11 units at 24 per second
    EXPECT_LT(gone, 40) << layer;
    Destroy(wall.get());
    engine.Frame();
  }
}

TEST_F(FlightTriggerTest, OtherLayersAndNonBoxEnemyVolumesAreHarmless) {
  Ref<GameObject> plane = SpawnPlayer();
  Box("Cloud", "Default", Vector3(0, 12, 6), Vector3(10, 10, 1));
  GameObject& sphere = GameObject::Create("EnemyVolume");
  sphere.layer = Layers::NameToLayer("Enemy");
  sphere.transform().SetPosition(Vector3(0, 12, 12));
  sphere.AddComponent<SphereCollider>().radius = 2.0f;
  EXPECT_EQ(FlyUntilGone(plane, 1.5f), -1);
}

TEST_F(FlightTriggerTest, CollidingWithAnEnemyBodyKillsBoth) {
  // An enemy as the pool hands it out: its body's box on layer "Enemy" is a child of the object that carries
  // the hit points.
  engine.RegisterTemplate("TestEnemy", []() -> GameObject& {
    GameObject& root = GameObject::Create("Enemy");
    root.layer = Layers::NameToLayer("Enemy");
    root.tag = "Enemy";
    root.AddComponent<AIDamageManager>();
    GameObject& body = GameObject::Create("Body");
    body.layer = root.layer;
    body.transform().SetParent(&root.transform(), false);
    body.AddComponent<BoxCollider>().size = Vector3(2, 0.6f, 2.5f);
    return root;
  });
  Ref<GameObject> enemy = Pool::Spawn("TestEnemy", Vector3(0, 12, 15), math::Identity());
  ASSERT_TRUE(enemy);
  Ref<GameObject> plane = SpawnPlayer();
  int gone = FlyUntilGone(plane, 2.0f);
  EXPECT_GT(gone, 20);
  EXPECT_LT(gone, 40);
  ASSERT_TRUE(enemy);
  EXPECT_FALSE(Pool::IsSpawned(enemy.get()));  // back in the pool
  EXPECT_FALSE(enemy->activeSelf());
}

}  // namespace
