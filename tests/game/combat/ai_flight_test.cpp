// The enemy plane from its template, flying: what the template carries, buildings and the boundary, the way
// back to a safe point, the safe point drawn at each spawn, and a dogfight against a circling player.
#include <set>

#include "ai_fixture.h"
#include "engine/render/render.h"
#include "game/combat/ai_damage_manager.h"
#include "game/combat/plane_body.h"
#include "game/core/level_data.h"

namespace tidewing {
namespace {

using engine::GameObject;
using engine::Layers;
using engine::Ref;
using engine::Vector3;
using testing::AIFixture;

// Flies its object round a circle at a constant speed (the player turning hard).
class Circler : public engine::Component {
 public:
  Vector3 center{0.0f};
  float radius = 11.0f;
  float speed = 24.0f;
  float angle = 0.0f;
  void Update() override {
    // Angular speed is speed over radius: 24 / 11 is about 2.18 radians per second, a full circle
    // in roughly 2.9 s.
    angle += speed / radius * engine::Time::deltaTime();
    transform().SetPosition(center + Vector3(std::cos(angle), 0.0f, std::sin(angle)) * radius);
    // This is the derivative of the position by the angle, so the nose points along the path; at
    // angle 0 the object sits at +X and faces +Z.
    transform().SetForward(Vector3(-std::sin(angle), 0.0f, std::cos(angle)));
  }
};

class AIFlightTest : public AIFixture {
 protected:
  // Builds the trigger sphere that ends a plane's flight back. It is tied to no plane or level
  // yet: a test must assign it to an enemy or add it to the level's list.
  GameObject& SafePoint(const Vector3& at) {
    GameObject& safe = GameObject::Create("SafePoint");
    safe.transform().SetPosition(at);
    auto& sphere = safe.AddComponent<engine::SphereCollider>();
    sphere.isTrigger = true;
    sphere.radius = 8.0f;
    return safe;
  }
};

TEST_F(AIFlightTest, TheTemplateCarriesWhatTheGameExpects) {
  PlaneAIController& ai = SpawnEnemy(Vector3(0, 12, 0));
  GameObject& root = ai.gameObject();
  const int enemy = Layers::NameToLayer("Enemy");
  EXPECT_EQ(root.tag, "Enemy");
  EXPECT_EQ(root.layer, enemy);
  auto* body = root.GetComponent<engine::Rigidbody>();
  ASSERT_NE(body, nullptr);
  EXPECT_FALSE(body->useGravity);
  auto* sensor = root.GetComponent<engine::SphereCollider>();
  ASSERT_NE(sensor, nullptr);
  EXPECT_TRUE(sensor->isTrigger);
  EXPECT_LT(sensor->radius, 11.0f) << "the sensor must not reach the sea from the flying height";
  EXPECT_NE(root.GetComponent<AIDamageManager>(), nullptr);
  EXPECT_EQ(ai.aIDamageManager(), root.GetComponent<AIDamageManager>());
  EXPECT_TRUE(ai.weaponSystem);
  EXPECT_TRUE(ai.autonomousVehicle && ai.pursuit && ai.evasion && ai.steerForPoint && ai.steerForSpeed &&
              ai.steerForMinimumSpeed);
  EXPECT_TRUE(ai.roundObstacleLayer.Contains(Layers::NameToLayer("BuildingCollider")));
  EXPECT_TRUE(ai.roundObstacleLayer.Contains(Layers::NameToLayer("RoundCollider")));
  // Enemy planes are left out of the mask, so another plane's colliders do not send this one back
  // to its safe point.
  EXPECT_FALSE(ai.roundObstacleLayer.Contains(enemy));

  ASSERT_TRUE(ai.planeBody);
  // The body is a child with its own trigger box, apart from the root's larger sensor sphere, so
  // it can bank without rolling the root.
  EXPECT_EQ(ai.planeBody->transform().parent(), &root.transform());
  EXPECT_EQ(ai.planeBody->layer, enemy);
  auto* box = ai.planeBody->GetComponent<engine::BoxCollider>();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isTrigger);
  EXPECT_NE(ai.planeBody->GetComponent<PlaneBody>(), nullptr);
  EXPECT_NE(ai.planeBody->GetComponentInChildren<engine::MeshRenderer>(), nullptr);
  EXPECT_NE(root.GetComponentInChildren<engine::ParticleSystem>(), nullptr);
}

TEST_F(AIFlightTest, ABuildingInThePathKillsThePlaneTheBoundaryOnlyTurnsItAway) {
  // The player is straight ahead beyond the wall, so pursuit carries the plane into it. The near
  // face is at z = 14, about half a second away at 30 units per second, well within the 120 frames
  // allowed.
  PlacePlayer(Vector3(0, 12, 200));
  for (const char* layer : {"RoundCollider", "BuildingCollider"}) {
    PlaneAIController& ai = SpawnEnemy(Vector3(0, 12, 0));
    ai.autonomousVehicle->SetVelocity(Vector3(0, 0, 30));
    Ref<GameObject> plane = &ai.gameObject();
    Ref<GameObject> wall = &Box("Wall", layer, Vector3(0, 12, 15), Vector3(200, 30, 2));
    bool despawned = false;
    for (int i = 0; i < 120 && !despawned; ++i) {
      engine.Frame();
      despawned = !engine::Pool::IsSpawned(plane.get());
    }
    EXPECT_EQ(despawned, std::string(layer) == "BuildingCollider") << layer;
    if (!despawned) {
      // The plane was given no safe point, so no trigger returns it to pursuit and the state still
      // shows at the end of the loop.
      EXPECT_EQ(ai.aiState, PlaneAIState::BackToSafePoint);
      engine::Pool::Despawn(plane.get());
    }
    // Both passes use the same place, so this wall has to go before the next plane is spawned
    // there.
    engine::Destroy(wall.get());
    engine.Frame();
  }
}

TEST_F(AIFlightTest, AtBoostSpeedAPlaneTurnedAwayByTheBoundaryStillReachesItsSafePoint) {
  // The player far off, so the plane flies at the boost limits, whose seek circles are the widest.
  PlacePlayer(Vector3(0, 12, 400));
  GameObject& safe = SafePoint(Vector3(30, 12, -60));
  Box("Boundary", "RoundCollider", Vector3(0, 12, 40), Vector3(300, 40, 4));
  PlaneAIController& ai = SpawnEnemy(Vector3(0, 12, 0));
  ai.safePoint = &safe;
  // SpawnEnemy has already restarted the AI, but before the safe point was set. This second
  // restart copies the point's position into steerForPoint; without it the plane would seek the
  // wrong place.
  ai.RestartAI();
  ai.autonomousVehicle->SetVelocity(Vector3(0, 0, 50));
  bool turned = false, reached = false;
  for (int i = 0; i < 60 * 20 && !reached; ++i) {
    engine.Frame();
    turned = turned || ai.aiState == PlaneAIState::BackToSafePoint;
    // The plane also pursues before it meets the boundary, so pursuit counts as arrival only once
    // it has been turned away.
    reached = turned && ai.aiState == PlaneAIState::Pursuit;
  }
  EXPECT_TRUE(turned);
  EXPECT_TRUE(reached);
  // Near the safe point the player is still about 460 units off, far beyond the 150-unit boost
  // distance, so the boost limit holds to the end.
  EXPECT_EQ(ai.autonomousVehicle->maxSpeed, 50.0f);
}

TEST_F(AIFlightTest, EachSpawnDrawsOneOfTheLevelsSafePoints) {
  GameObject& holder = GameObject::Create("LevelData");
  auto& level = holder.AddComponent<LevelData>();
  std::set<GameObject*> points;
  for (float x : {-60.0f, 0.0f, 60.0f}) {
    level.safePoints.emplace_back(&SafePoint(Vector3(x, 12, 0)));
    points.insert(level.safePoints.back().get());
  }
  // A spawned enemy takes its safe point from the GameManager's current level, so this must be set
  // before the first spawn below.
  gm().currentLevelData = &level;
  std::set<GameObject*> drawn;
  // With three points and even draws, the chance that 60 spawns miss one of them is below one in a
  // billion, so the set comparison after the loop is dependable.
  for (int i = 0; i < 60; ++i) {
    PlaneAIController& ai = SpawnFrozenEnemy(Vector3(0, 12, -100));
    ASSERT_TRUE(ai.safePoint);
    EXPECT_TRUE(points.count(ai.safePoint.get()));
    EXPECT_EQ(ai.steerForPoint->targetPoint, ai.safePoint->transform().position());
    drawn.insert(ai.safePoint.get());
    // Handing the plane back lets the pool reuse it, so the draw is tested on reused planes as
    // well as new ones.
    engine::Pool::Despawn(&ai.gameObject());
  }
  EXPECT_EQ(drawn, points);

  // A level without safe points leaves the plane without one (not with the last level's).
  level.safePoints.clear();
  EXPECT_FALSE(SpawnFrozenEnemy(Vector3(0, 12, -100)).safePoint);
}

TEST_F(AIFlightTest, TheBodyBanksIntoTheSteeringsTurnsAndLevelsOnAStraight) {
  PlaneAIController& ai = SpawnEnemy(Vector3(0, 12, 0));
  ai.autonomousVehicle->SetVelocity(Vector3(0, 0, 30));
  engine::Transform& body = ai.planeBody->transform();
  // The player far off to the right: a hard right turn, then the straight run at it.
  PlacePlayer(Vector3(120, 12, 0));
  float hardest = 0.0f;
  for (int i = 0; i < 60; ++i) {
    engine.Frame();
    // A right roll counts down from 360, so the angle left to 360 is the bank: 300 gives 60. A
    // left roll such as 50 gives -50 and cannot raise the maximum.
    hardest = std::max(hardest, engine::math::DeltaAngle(body.localEulerAngles().z, 360.0f));
    EXPECT_GE(ai.MoveDirection().x, 0.0f);
  }
  EXPECT_GT(hardest, 30.0f) << "rolled right";
  // The right bank steers towards 280, which is 80 degrees from level, and the levelling step
  // keeps the roll short of it.
  EXPECT_LT(hardest, 80.0f);
  // At 140 units the player is inside the 150-unit boost distance and outside the 50-unit run-out,
  // so the straight run starts as a pursuit at normal speed.
  PlacePlayer(ai.transform().position() + ai.transform().forward() * 140.0f);
  engine.RunFrames(240);
  // The signed difference handles the wrap at 360: a roll of 358 counts as -2, not as far from
  // level.
  EXPECT_LT(std::fabs(engine::math::DeltaAngle(body.localEulerAngles().z, 0.0f)), 5.0f);
}

TEST_F(AIFlightTest, AnEnemyHuntingACirclingPlayerClosesInBreaksAwayAndGetsShotsIn) {
  auto& circler = player->AddComponent<Circler>();
  circler.center = Vector3(0, 12, 0);
  // The enemy starts facing away from the player and at least 169 units from the circle, so it has
  // to boost and turn before it can close in.
  PlaneAIController& ai = SpawnEnemy(Vector3(0, 12, 180));
  // These flags record that each phase occurred at some time in the 20 s; their order is not
  // checked.
  bool boosted = false, pursued = false, evaded = false;
  float closest = 1e9f;
  for (int i = 0; i < 60 * 20; ++i) {
    engine.Frame();
    boosted = boosted || ai.autonomousVehicle->maxSpeed == 50.0f;
    pursued = pursued || ai.aiState == PlaneAIState::Pursuit;
    evaded = evaded || ai.aiState == PlaneAIState::Evasion;
    closest = std::min(closest, ai.currentDistanceToPlayer());
    // Chasing and breaking away must stay in the horizontal plane, so the height is checked on
    // each frame rather than at the end.
    EXPECT_NEAR(ai.transform().position().y, 12.0f, 1e-3f);
  }
  EXPECT_TRUE(boosted);
  EXPECT_TRUE(pursued);
  EXPECT_TRUE(evaded);
  EXPECT_LT(closest, 30.0f);
  // The gun gets one request per frame while the firing rule holds, so more than 60 means over a
  // second of firing in total across the 1200 frames.
  EXPECT_GT(Shots(ai), 60);
}

}  // namespace
}  // namespace tidewing
