// The enemy AI's rules on planes held still: state by distance, speed limits, the firing rule, the obstacle
// and safe-point triggers, the game-over freeze, banking and levelling, crash mode and the restart.
#include <cmath>

#include "ai_fixture.h"
#include "game/combat/plane_body.h"

namespace tidewing {
namespace {

using engine::GameObject;
using engine::Ref;
using engine::Vector2;
using engine::Vector3;
using testing::AIFixture;

class AIRulesTest : public AIFixture {
 protected:
  // Where the roll settles per frame of 1/60 s: one banking step towards `limit` at 5 per second, then one
  // levelling step towards `level` at 2 per second.
  static float SettledRoll(float limit, float level) {
    float a = 5.0f / 60.0f, b = 2.0f / 60.0f;
    return (limit * a * (1.0f - b) + level * b) / (1.0f - (1.0f - a) * (1.0f - b));
  }
  // The player `distance` units from an enemy at (0, 12, 0) heading +Z, `angle` degrees off its nose.
  static Vector3 Around(float distance, float angle) {
    float a = angle * engine::math::kDeg2Rad;
    return Vector3(distance * std::sin(a), 12.0f, distance * std::cos(a));
  }
};

TEST_F(AIRulesTest, TheDistanceToTheRunOutChoosesPursuitOrEvasion) {
  PlaneAIController& ai = SpawnFrozenEnemy(Vector3(0, 12, 0));
  struct Case {
    float distance;
    PlaneAIState state;
  } cases[] = {{200.0f, PlaneAIState::Pursuit},
               {50.0f, PlaneAIState::Pursuit},
               {49.99f, PlaneAIState::Evasion},
               {5.0f, PlaneAIState::Evasion},
               {50.0f, PlaneAIState::Pursuit}};
  EXPECT_EQ(ai.aiState, PlaneAIState::None);
  for (const Case& c : cases) {
    PlacePlayer(Vector3(0, 12, c.distance));
    engine.Frame();
    EXPECT_EQ(ai.aiState, c.state) << c.distance;
    EXPECT_FLOAT_EQ(ai.currentDistanceToPlayer(), c.distance);
    bool evading = c.state == PlaneAIState::Evasion;
    EXPECT_EQ(ai.evasion->enabled(), evading) << c.distance;
    EXPECT_EQ(ai.pursuit->enabled(), !evading) << c.distance;
    EXPECT_FALSE(ai.steerForPoint->enabled());
  }
}

TEST_F(AIRulesTest, BeyondTheBoostDistanceTheBoostLimitsApply) {
  PlaneAIController& ai = SpawnFrozenEnemy(Vector3(0, 12, 0));
  struct Case {
    float distance;
    float speed, force;
  } cases[] = {
      {150.0f, 30.0f, 30.0f}, {150.01f, 50.0f, 50.0f}, {400.0f, 50.0f, 50.0f}, {60.0f, 30.0f, 30.0f}};
  for (const Case& c : cases) {
    PlacePlayer(Vector3(0, 12, c.distance));
    engine.Frame();
    EXPECT_EQ(ai.IsOutDistanceWithPlayer(), c.speed == 50.0f) << c.distance;
    EXPECT_EQ(ai.autonomousVehicle->maxSpeed, c.speed) << c.distance;
    EXPECT_EQ(ai.autonomousVehicle->maxForce, c.force) << c.distance;
    EXPECT_EQ(ai.steerForSpeed->targetSpeed, c.speed) << c.distance;
  }
}

TEST_F(AIRulesTest, PointBlankFiresThroughBuildingsButNotBehindTheWings) {
  PlaneAIController& ai = SpawnFrozenEnemy(Vector3(0, 12, 0));
  // A building half way between the enemy and every place the player is put at.
  Ref<GameObject> wall = &Box("Wall", "BuildingCollider", Around(20.0f, 80.0f), Vector3(3, 20, 3));
  struct Case {
    float distance, angle;
    bool fires;
  } cases[] = {
      {40.0f, 80.0f, true},    // point-blank, even behind a building
      {50.0f, 0.0f, true},     // the range is inclusive
      {45.0f, 100.0f, false},  // behind the wings
      {45.0f, 90.0f, false},   // exactly abeam is not ahead
      {120.0f, 0.0f, false},   // ahead but past the 50-unit ray
  };
  for (const Case& c : cases) {
    PlacePlayer(Around(c.distance, c.angle));
    wall->transform().SetPosition(Around(c.distance * 0.5f, c.angle));
    engine.Frame();
    int before = Shots(ai);
    EXPECT_EQ(ai.CanSeePlayer(), c.fires) << c.distance << " at " << c.angle;
    engine.Frame();
    EXPECT_EQ(Shots(ai) - before, c.fires ? 1 : 0) << c.distance << " at " << c.angle;
  }
}

TEST_F(AIRulesTest, BeyondPointBlankTheRayMustReachThePlayerItself) {
  PlaneAIController& ai = SpawnFrozenEnemy(Vector3(0, 12, 0));
  ai.distanceToShooting = 100.0f;  // a longer ray than the run-out distance, so that the ray decides
  PlacePlayer(Around(80.0f, 30.0f));
  engine.Frame();
  EXPECT_TRUE(ai.CanSeePlayer());

  PlacePlayer(Around(80.0f, 69.0f));  // outside the 68-degree cone
  engine.Frame();
  EXPECT_FALSE(ai.CanSeePlayer());
  PlacePlayer(Around(80.0f, 67.0f));
  engine.Frame();
  EXPECT_TRUE(ai.CanSeePlayer());

  PlacePlayer(Around(80.0f, 30.0f));
  Ref<GameObject> building = &Box("Building", "BuildingCollider", Around(40.0f, 30.0f), Vector3(4, 20, 4));
  engine.Frame();
  EXPECT_FALSE(ai.CanSeePlayer()) << "a building in the way";
  engine::Destroy(building.get());
  engine.Frame();
  EXPECT_TRUE(ai.CanSeePlayer());

  // A collider on a child of the player is not the player.
  GameObject& shield = GameObject::Create("Shield");
  shield.transform().SetParent(&player->transform(), false);
  shield.transform().SetLocalPosition(Vector3(0, 0, -3));
  shield.AddComponent<engine::BoxCollider>().size = Vector3(6, 4, 1);
  player->transform().SetRotation(engine::math::Euler(0, 30, 0));
  engine::Physics::SyncTransforms();
  engine.Frame();
  EXPECT_FALSE(ai.CanSeePlayer());
}

TEST_F(AIRulesTest, AnObstacleSendsThePlaneBackToItsSafePointWhereItResumesThePursuit) {
  GameObject& safe = GameObject::Create("SafePoint");
  safe.transform().SetPosition(Vector3(0, 12, -40));
  auto& sphere = safe.AddComponent<engine::SphereCollider>();
  sphere.isTrigger = true;
  sphere.radius = 8.0f;
  PlaneAIController& ai = SpawnFrozenEnemy(Vector3(0, 12, 0));
  ai.safePoint = &safe;
  ai.RestartAI();
  EXPECT_EQ(ai.steerForPoint->targetPoint, Vector3(0, 12, -40));
  engine.Frame();
  ASSERT_EQ(ai.aiState, PlaneAIState::Pursuit);

  // Layers outside the obstacle mask do nothing.
  Box("Cloud", "Default", Vector3(0, 12, 3), Vector3(4, 4, 4));
  Box("Wingman", "Enemy", Vector3(3, 12, 0), Vector3(4, 4, 4));
  engine.Frame();
  EXPECT_EQ(ai.aiState, PlaneAIState::Pursuit);

  Box("Boundary", "RoundCollider", Vector3(0, 12, 6), Vector3(40, 40, 2));
  engine.Frame();
  EXPECT_EQ(ai.aiState, PlaneAIState::BackToSafePoint);
  EXPECT_TRUE(ai.steerForPoint->enabled());
  EXPECT_FALSE(ai.pursuit->enabled());
  EXPECT_FALSE(ai.evasion->enabled());

  // The distance rule is off while it flies back, and it still fires.
  PlacePlayer(Vector3(0, 12, 30));
  int before = Shots(ai);
  engine.RunFrames(3);
  EXPECT_EQ(ai.aiState, PlaneAIState::BackToSafePoint);
  EXPECT_EQ(Shots(ai) - before, 3);

  ai.transform().SetPosition(Vector3(0, 12, -35));
  engine::Physics::SyncTransforms();
  engine.Frame();
  EXPECT_EQ(ai.aiState, PlaneAIState::Pursuit);
  EXPECT_FALSE(ai.steerForPoint->enabled());
  EXPECT_TRUE(ai.pursuit->enabled());
  EXPECT_FALSE(ai.evasion->enabled());
}

TEST_F(AIRulesTest, WithoutASafePointThePlaneKeepsSeekingAndNeverReturnsToTheDistanceRule) {
  PlaneAIController& ai = SpawnEnemy(Vector3(0, 12, 0));
  ai.steerForPoint->SetTargetPoint(Vector3(-60, 12, 0));
  ASSERT_FALSE(ai.safePoint);
  Box("Boundary", "RoundCollider", Vector3(0, 16, 0),
      Vector3(10, 2, 10));  // touches the sensor, not the body
  engine.Frame();
  ASSERT_EQ(ai.aiState, PlaneAIState::BackToSafePoint);
  for (float d : {10.0f, 200.0f}) {
    PlacePlayer(ai.transform().position() + Vector3(0, 0, d));
    engine.RunFrames(120);
    EXPECT_EQ(ai.aiState, PlaneAIState::BackToSafePoint);
    EXPECT_TRUE(ai.steerForPoint->enabled());
    EXPECT_FALSE(ai.pursuit->enabled());
    EXPECT_FALSE(ai.evasion->enabled());
    EXPECT_EQ(ai.steerForPoint->targetPoint, Vector3(-60, 12, 0));
  }
  // Seeking the point, the plane ends up circling it, close enough that a safe point's trigger (radius 8)
  // would meet its sensor.
  engine.RunFrames(600);
  float farthest = 0.0f;
  for (int i = 0; i < 120; ++i) {
    engine.Frame();
    farthest = std::max(farthest, engine::math::Distance(ai.transform().position(), Vector3(-60, 12, 0)));
  }
  EXPECT_LT(farthest, 14.0f);
  EXPECT_EQ(ai.aiState, PlaneAIState::BackToSafePoint);
}

TEST_F(AIRulesTest, AfterTheGameIsOverEnemiesNeitherChooseNorFireButKeepFlying) {
  PlaneAIController& ai = SpawnEnemy(Vector3(0, 12, 0));
  PlacePlayer(Vector3(0, 12, 100));
  engine.Frame();
  ASSERT_EQ(ai.aiState, PlaneAIState::Pursuit);
  gm().SetCurrentGameState(GameState::GameOver);
  PlacePlayer(ai.transform().position() +
              ai.transform().forward() * 10.0f);  // point-blank, inside the run-out
  int before = Shots(ai);
  Vector3 from = ai.transform().position();
  engine.RunFrames(60);
  EXPECT_EQ(ai.aiState, PlaneAIState::Pursuit);
  EXPECT_EQ(Shots(ai), before);
  EXPECT_GT(engine::math::Distance(from, ai.transform().position()), 8.0f);
}

TEST_F(AIRulesTest, TheBodyBanksWithTheSteeringAndLevelsOut) {
  PlaneAIController& ai = SpawnFrozenEnemy(Vector3(0, 12, 0));
  engine::Transform& body = ai.planeBody->transform();
  // A right turn rolls right towards 280 (about 57 degrees once the levelling holds it back).
  ai.SetMoveDirection(Vector2(1.0f, 0.0f));
  engine.RunFrames(240);
  EXPECT_NEAR(body.localEulerAngles().z, SettledRoll(280.0f, 360.0f), 0.05f);
  EXPECT_FLOAT_EQ(ai.FlyDirection().y, 1.0f);
  // Left: towards 80.
  ai.SetMoveDirection(Vector2(-1.0f, 0.0f));
  engine.RunFrames(240);
  EXPECT_NEAR(body.localEulerAngles().z, SettledRoll(80.0f, 0.0f), 0.05f);
  // No steering: only the levelling, z × (1 - 2 dt) per frame.
  ai.SetMoveDirection(Vector2(0.0f));
  float z = body.localEulerAngles().z;
  engine.Frame();
  EXPECT_NEAR(body.localEulerAngles().z, z * (1.0f - 2.0f / 60.0f), 0.01f);
  engine.RunFrames(300);
  EXPECT_LT(body.localEulerAngles().z, 0.1f);
}

TEST_F(AIRulesTest, ACrashingPlaneSpinsAndFallsAndARestartBringsItBack) {
  PlaneAIController& ai = SpawnEnemy(Vector3(0, 12, 0));
  engine.Frame();
  ai.OnAIDead();
  EXPECT_TRUE(ai.isCrash);
  EXPECT_FALSE(ai.pursuit->enabled());
  EXPECT_FALSE(ai.evasion->enabled());
  auto* body = ai.GetComponent<engine::Rigidbody>();
  EXPECT_TRUE(body->useGravity);
  PlacePlayer(ai.transform().position() + ai.transform().forward() * 20.0f);
  int before = Shots(ai);
  float roll = ai.planeBody->transform().localEulerAngles().z;
  engine.Frame();
  EXPECT_NEAR(engine::math::DeltaAngle(roll, ai.planeBody->transform().localEulerAngles().z), 250.0f / 60.0f,
              0.01f);
  engine.RunFrames(59);
  EXPECT_LT(ai.transform().position().y, 12.0f - 3.0f);  // about g / 2 after a second
  EXPECT_EQ(Shots(ai), before) << "a crashing plane no longer fires";
  EXPECT_EQ(ai.aiState, PlaneAIState::Pursuit) << "nor chooses";

  // The pool hands the plane out again: it flies level.
  engine::Pool::Despawn(&ai.gameObject());
  PlaneAIController& again = SpawnEnemy(Vector3(0, 12, 0));
  ASSERT_EQ(&again, &ai);
  EXPECT_FALSE(again.isCrash);
  EXPECT_FALSE(body->useGravity);
  engine.RunFrames(60);
  EXPECT_NEAR(again.transform().position().y, 12.0f, 1e-3f);
  EXPECT_NEAR(again.planeBody->transform().localEulerAngles().z, 0.0f, 1e-3f);
  EXPECT_TRUE(again.pursuit->enabled() || again.evasion->enabled());
}

TEST_F(AIRulesTest, RestartTakesQuarryAndMenaceFromTheTarget) {
  PlaneAIController& ai = SpawnFrozenEnemy(Vector3(0, 12, 0));
  auto* vehicle = player->GetComponent<engine::Vehicle>();
  EXPECT_EQ(ai.pursuit->quarry.get(), vehicle);
  EXPECT_EQ(ai.evasion->menace.get(), vehicle);
  ai.steerForPoint->SetEnabled(true);
  ai.aiState = PlaneAIState::BackToSafePoint;
  ai.target = nullptr;
  ai.RestartAI();
  EXPECT_EQ(ai.pursuit->quarry.get(), nullptr);
  EXPECT_FALSE(ai.steerForPoint->enabled());
  EXPECT_EQ(ai.aiState, PlaneAIState::None);
  engine.RunFrames(2);  // no target: nothing to measure, nothing breaks
  EXPECT_EQ(ai.aiState, PlaneAIState::None);
}

}  // namespace
}  // namespace tidewing
