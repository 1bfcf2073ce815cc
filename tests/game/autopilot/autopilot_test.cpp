// The autopilot in the real game: it gets past the tutorial, steers through the controls kit, keeps the plane
// off the boundary, fires at an enemy in its sights, restarts runs from the summary and visits the menu.
#include "game/autopilot/autopilot.h"
#include "../game_fixture.h"
#include "engine/input/input.h"
#include "engine/kit/kit.h"
#include "game/combat/plane_ai_controller.h"
#include "game/combat/plane_controller.h"
#include "game/combat/player_damage_manager.h"
#include "game/core/data_manager.h"
#include "game/core/enemy_manager.h"
#include "game/core/game_manager.h"
#include "game/core/ingame_gui_manager.h"
#include "game/game.h"
#include "game/menu/menu_gui_manager.h"
#include "game/weapons/weapon_system.h"

namespace tidewing {
namespace {

using engine::Vector3;

class AutopilotTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    engine::Log::SetEchoToStderr(false);
    ASSERT_TRUE(Launch(*engine, {"Level1", true}));
    InstallAutopilot();
    pilot = engine->FindObjectOfType<Autopilot>();
    ASSERT_NE(pilot, nullptr);
  }
  void TearDown() override {
    engine::Log::SetEchoToStderr(true);
    GameFixture::TearDown();
  }
  GameManager& gm() { return *GameManager::instance; }
  // Frames until a run is in play (level loaded, start hold and tutorial behind it), at most `maxFrames`.
  // By real time: the level loads on a worker thread that a busy machine slows down by any number of frames.
  bool RunUntilPlaying() {
    engine->Frame();
    return FramesUntil([&] {
      return gm().CurrentGameState() == GameState::Playing && engine::Time::timeScale() == 1.0f &&
             PlaneController::instance() && InGameGUIManager::instance();
    });
  }
  // No enemies: the spawner stays unarmed for this level (a spawn already under way lands first).
  void NoEnemies() {
    EnemyManager::instance->isInited = false;
    engine->RunFrames(40);
    engine::Pool::DespawnAll();
    EnemyManager::instance->SetCurrentEnemiesSpawned(0);
  }

  Autopilot* pilot = nullptr;
};

TEST_F(AutopilotTest, GetsPastTheTutorialAndSteersThroughTheControlsKit) {
  ASSERT_TRUE(RunUntilPlaying());
  EXPECT_TRUE(DataManager::instance->GetShowTutorial()) << "the tutorial was dismissed as a player does";
  NoEnemies();
  bool turned = false;
  for (int i = 0; i < 600; ++i) {
    float wanted = pilot->stick();
    engine->Frame();  // the pad's deflection reaches the game one frame later, as a person's would
    EXPECT_NEAR(engine::ControlsKit::GetDualAxis("DPad").x, wanted, 2e-3f);
    turned = turned || std::fabs(wanted) > 0.5f;
  }
  EXPECT_TRUE(turned);
}

TEST_F(AutopilotTest, KeepsClearOfTheBoundaryAndTheTowerItIsSentAt) {
  ASSERT_TRUE(RunUntilPlaying());
  NoEnemies();
  engine::Ref<engine::GameObject> plane = &PlaneController::instance()->gameObject();
  // Sent beyond the north wall (z = 160), into a corner, and past the tower on the island (x -62, z 32), from
  // 2 s away, for 10 s each.
  struct Case {
    Vector3 from;
    float yaw;
    Vector3 patrol;
  } cases[] = {{Vector3(20, 12, 110), 0.0f, Vector3(20, 0, 400)},
               {Vector3(-110, 12, 110), -45.0f, Vector3(-400, 0, 400)},
               {Vector3(-62, 12, -16), 0.0f, Vector3(-62, 0, 80)}};
  for (const Case& c : cases) {
    plane->transform().SetPositionAndRotation(c.from, engine::math::Euler(0.0f, c.yaw, 0.0f));
    engine::Physics::SyncTransforms();
    pilot->PatrolTo(c.patrol);
    bool avoided = false;
    for (int i = 0; i < 600 && plane; ++i) {
      engine->Frame();
      avoided = avoided || pilot->avoiding();
    }
    ASSERT_TRUE(plane) << c.from.x << " " << c.from.z;
    EXPECT_TRUE(avoided);
  }
  // Then two minutes of patrolling without touching anything.
  for (int i = 0; i < 60 * 120 && plane; ++i) engine->Frame();
  EXPECT_TRUE(plane);
  EXPECT_TRUE(FinishedRuns().empty());
}

TEST_F(AutopilotTest, FiresAtAnEnemyInItsSights) {
  ASSERT_TRUE(RunUntilPlaying());
  NoEnemies();
  engine->RunFrames(60);
  PlaneController& plane = *PlaneController::instance();
  int before = plane.weaponSystem->shootRequests;
  EXPECT_FALSE(pilot->firing());
  // An enemy held still 30 units ahead.
  engine::Transform& t = plane.transform();
  engine::GameObject* enemy =
      engine::Pool::SpawnOutside("EnemyPlane", t.position() + t.forward() * 30.0f, engine::math::Identity());
  ASSERT_NE(enemy, nullptr);
  auto* ai = enemy->GetComponent<PlaneAIController>();
  ai->autonomousVehicle->SetEnabled(false);
  ai->SetEnabled(false);
  bool fired = false;
  for (int i = 0; i < 20; ++i) {
    engine->Frame();
    fired = fired || pilot->firing();
  }
  EXPECT_TRUE(fired);
  EXPECT_GT(plane.weaponSystem->shootRequests, before) << "the fire button reached the plane";
}

TEST_F(AutopilotTest, RestartsFromTheSummaryAndVisitsTheMenuNowAndThen) {
  pilot->runsBetweenMenuVisits = 2;
  for (int run = 0; run < 4; ++run) {
    ASSERT_TRUE(RunUntilPlaying()) << run;
    engine->RunFrames(30);
    PlaneController::instance()->DamageManager()->Dead();
    engine->RunFrames(2);
    ASSERT_EQ(gm().CurrentGameState(), GameState::GameOver);
  }
  ASSERT_TRUE(RunUntilPlaying());
  EXPECT_EQ(FinishedRuns().size(), 4u);
  EXPECT_EQ(pilot->runsSeen(), 4);
  EXPECT_EQ(pilot->menuVisits(), 2);
  for (const RunRecord& r : FinishedRuns()) EXPECT_EQ(r.level, "Level1");  // the only level open
}

}  // namespace
}  // namespace tidewing
