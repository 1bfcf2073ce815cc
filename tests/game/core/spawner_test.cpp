// EnemyManager: keeps five enemies alive, one spawn a scaled half second after a place frees, never at the
// last spawn point, and nothing (one log line) when the player is gone by the end of the wait.
#include <map>

#include "../game_fixture.h"
#include "engine/kit/kit.h"
#include "game/combat/plane_ai_controller.h"
#include "game/core/data_manager.h"
#include "game/core/enemy_manager.h"
#include "game/core/game_manager.h"

namespace tidewing {
namespace {

using engine::GameObject;
using engine::Ref;
using engine::Vector3;

// Builds just the objects the spawner needs instead of launching the game. On leaving SetUp the
// manager is armed with three points, a player exists and the state is Playing, so the first wait
// can start with the next frame.
class SpawnerTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    // The template holds only the AI controller, which is also how the tests recognise spawned
    // enemies.
    engine->RegisterTemplate("TestEnemy", []() -> GameObject& {
      GameObject& root = GameObject::Create("TestEnemy");
      root.AddComponent<PlaneAIController>();
      return root;
    });
    GameObject::Create("_DataManager").AddComponent<DataManager>().enemyTemplate = "TestEnemy";
    GameObject::Create("_GameManager").AddComponent<GameManager>();
    manager = &GameObject::Create("_EnemyManager").AddComponent<EnemyManager>();
    character = &GameObject::Create("Player");
    gm().character = character;
    gm().SetCurrentGameState(GameState::Playing);
    for (const char* name : {"A", "B", "C"}) {
      GameObject& point = GameObject::Create(name);
      // The points stand at x = 0, 100 and 200, taken from the list's size before each is added.
      // Distinct positions let SpawnsByPoint tell them apart.
      point.transform().SetPosition(Vector3(static_cast<float>(points.size()) * 100.0f, 12.0f, 50.0f));
      points.emplace_back(&point);
    }
    Arm(points);
  }

  static GameManager& gm() { return *GameManager::instance; }
  // Resets the manager before handing over the points, and arms it last, once the points are in
  // place.
  void Arm(const std::vector<Ref<GameObject>>& spawnPoints) {
    manager->Reset();
    manager->spawnPoints = spawnPoints;
    manager->isInited = true;
  }
  // Frames until the count goes up, or -1 within `maxFrames`.
  int FramesUntilSpawn(int maxFrames) {
    // Compares with the count at the call, so a test may change the count first and then wait for
    // the next rise.
    int before = manager->CurrentEnemiesSpawned();
    for (int frame = 1; frame <= maxFrames; ++frame) {
      engine->Frame();
      if (manager->CurrentEnemiesSpawned() > before) return frame;
    }
    return -1;
  }
  // Where the spawned enemies stand, by the name of the spawn point they were put at.
  std::map<std::string, int> SpawnsByPoint() {
    std::map<std::string, int> out;
    for (GameObject* o : engine->FindGameObjectsWithTag("Untagged")) {
      if (!o->GetComponent<PlaneAIController>()) continue;
      for (const Ref<GameObject>& p : points) {
        // Positions are compared exactly, so an enemy counts only while it stands where it was
        // put; one that had moved would be missing from the totals.
        if (o->transform().position() == p->transform().position()) ++out[p->name];
      }
    }
    return out;
  }

  EnemyManager* manager = nullptr;
  Ref<GameObject> character;
  std::vector<Ref<GameObject>> points;
};

TEST_F(SpawnerTest, FillsUpToFiveAndRefillsHalfASecondAfterADeath) {
  // One at a time, half a second apart.
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(FramesUntilSpawn(60), 30, 1) << i;
  EXPECT_EQ(manager->CurrentEnemiesSpawned(), 5);
  // Three seconds are six times the wait, so a sixth enemy would have shown up.
  EXPECT_EQ(FramesUntilSpawn(180), -1);
  EXPECT_FALSE(manager->isSpawning);

  // A death, counted off as the damage manager does.
  manager->SetCurrentEnemiesSpawned(manager->CurrentEnemiesSpawned() - 1);
  EXPECT_NEAR(FramesUntilSpawn(60), 30, 1);
  EXPECT_EQ(manager->CurrentEnemiesSpawned(), 5);
}

TEST_F(SpawnerTest, TheSpawnedEnemyHuntsThePlayerFromARestart) {
  ASSERT_GT(FramesUntilSpawn(60), 0);
  std::vector<PlaneAIController*> enemies = engine->FindObjectsOfType<PlaneAIController>();
  ASSERT_EQ(enemies.size(), 1u);
  EXPECT_EQ(enemies[0]->target.get(), &character->transform());
  EXPECT_EQ(enemies[0]->aiState, PlaneAIState::None);
  EXPECT_TRUE(engine::Pool::IsSpawned(&enemies[0]->gameObject()));
  EXPECT_EQ(enemies[0]->gameObject().transform().parent(), nullptr) << "spawned outside the pool holder";
  EXPECT_EQ(enemies[0]->transform().rotation(), engine::math::Identity());
}

TEST_F(SpawnerTest, APausedGameHoldsThePendingSpawn) {
  // The wait is 30 frames and 12 of them pass here. The pause must keep that progress, so 18
  // remain afterwards; a wait that started over would take 30.
  engine->RunFrames(12);  // a fifth of the wait
  engine::Time::SetTimeScale(0.0f);
  EXPECT_EQ(FramesUntilSpawn(300), -1);
  engine::Time::SetTimeScale(1.0f);
  EXPECT_NEAR(FramesUntilSpawn(60), 18, 1);
}

TEST_F(SpawnerTest, OnlyStateAndArmingLetItSpawn) {
  // Each state gets 60 frames, twice the wait, so a spawn that was merely late would still be
  // caught.
  for (GameState s : {GameState::InMenu, GameState::Pausing, GameState::GameOver, GameState::None}) {
    gm().SetCurrentGameState(s);
    EXPECT_EQ(FramesUntilSpawn(60), -1) << static_cast<int>(s);
  }
  gm().SetCurrentGameState(GameState::Playing);
  manager->isInited = false;
  EXPECT_EQ(FramesUntilSpawn(60), -1);
}

TEST_F(SpawnerTest, TheLastSpawnPointIsNeverUsed) {
  for (int i = 0; i < 60; ++i) {
    // Only the count is set back; the enemies already placed stay, which is why all 60 can be
    // found by position at the end.
    manager->SetCurrentEnemiesSpawned(0);  // room for another each time
    ASSERT_GT(FramesUntilSpawn(60), 0);
  }
  std::map<std::string, int> spawns = SpawnsByPoint();
  // Looks C up with count, because indexing the map would insert an entry for it.
  EXPECT_EQ(spawns.count("C"), 0u);
  // An even pick would give about 30 each, so the low bound leaves room for chance while still
  // showing that both points are used.
  EXPECT_GT(spawns["A"], 10);
  EXPECT_GT(spawns["B"], 10);
  EXPECT_EQ(spawns["A"] + spawns["B"], 60);
}

TEST_F(SpawnerTest, WithASinglePointEveryEnemyStartsThere) {
  // The only point is also the last one, so leaving out the last must not apply to a list of one.
  Arm({points[1]});
  for (int i = 0; i < 5; ++i) ASSERT_GT(FramesUntilSpawn(60), 0);
  EXPECT_EQ(SpawnsByPoint()["B"], 5);
}

TEST_F(SpawnerTest, APlayerDeathDuringTheWaitSpawnsNothingAndLogsOneLine) {
  engine::LogCapture log;
  // Ten frames are enough to begin the wait but not to finish it, so the player vanishes while a
  // spawn is pending.
  engine->RunFrames(10);
  ASSERT_TRUE(manager->isSpawning);
  gm().SetCurrentGameState(GameState::GameOver);
  engine::Destroy(character.get());
  EXPECT_EQ(FramesUntilSpawn(120), -1);
  EXPECT_EQ(log.Count("You must spawn character first!"), 1);
  EXPECT_EQ(engine->FindObjectsOfType<PlaneAIController>().size(), 0u);
  // The flag must drop even though nothing was spawned; if it stayed set, the next run could not
  // begin a new wait.
  EXPECT_FALSE(manager->isSpawning);

  // The next run spawns again.
  GameObject& next = GameObject::Create("Player");
  gm().character = &next;
  gm().SetCurrentGameState(GameState::Playing);
  // A full wait of 30 frames shows that nothing is carried over from the abandoned spawn.
  EXPECT_NEAR(FramesUntilSpawn(60), 30, 1);
  EXPECT_EQ(log.Count("You must spawn character first!"), 1);
}

}  // namespace
}  // namespace tidewing
