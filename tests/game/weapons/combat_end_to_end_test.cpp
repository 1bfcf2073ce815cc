// A run played headless with the real game: the player's plane shoots a stand-in enemy down (the kill shows
// on the HUD), a stand-in enemy's gun then shoots the player down, and the run ends once into the summary
// with the credits of its time and its kill.
#include <gtest/gtest.h>

#include <cmath>

#include "../game_fixture.h"
#include "engine/input/input.h"
#include "engine/kit/kit.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/combat/ai_damage_manager.h"
#include "game/combat/plane_controller.h"
#include "game/combat/player_damage_manager.h"
#include "game/core/data_manager.h"
#include "game/core/enemy_manager.h"
#include "game/core/game_manager.h"
#include "game/core/ingame_gui_manager.h"
#include "game/game.h"
#include "game/scenes/templates.h"
#include "game/weapons/weapon_system.h"

namespace tidewing {
namespace {

using engine::GameObject;
using engine::Pool;
using engine::Ref;
using engine::Vector3;

// Flies the stand-in enemy: holds it `distance` ahead of the player's plane, nose to nose, and fires while
// `armed`.
class StandInPilot : public engine::Component {
 public:
  engine::Ref<engine::Transform> target;
  float distance = 15.0f;
  bool armed = false;

  void Update() override {
    engine::Transform* t = target.get();
    if (!t) return;
    transform().SetPosition(t->position() + t->forward() * distance);
    transform().LookAt(t->position());
    if (armed) {
      if (auto* gun = GetComponent<WeaponSystem>()) gun->Shoot();
    }
  }
};

GameObject& BuildStandInEnemy() {
  GameObject& root = GameObject::Create("StandInEnemy");
  root.tag = "Enemy";
  root.layer = engine::Layers::NameToLayer("Enemy");
  auto& body = root.AddComponent<engine::Rigidbody>();
  body.isKinematic = true;
  body.useGravity = false;
  GameObject& planeBody = GameObject::Create("PlaneBody");
  planeBody.layer = root.layer;
  planeBody.transform().SetParent(&root.transform(), false);
  auto& box = planeBody.AddComponent<engine::BoxCollider>();
  box.isTrigger = true;
  box.size = Vector3(2.6f, 0.7f, 2.6f);
  GameObject& muzzle = GameObject::Create("Gun");
  muzzle.layer = root.layer;
  muzzle.transform().SetParent(&root.transform(), false);
  muzzle.transform().SetLocalPosition(Vector3(0.0f, 0.0f, 1.6f));
  SetUpEnemyGun(root.AddComponent<WeaponSystem>(), muzzle.transform());
  SetUpEnemyDamage(root.AddComponent<AIDamageManager>());
  root.AddComponent<StandInPilot>();
  return root;
}

class CombatEndToEndTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    ASSERT_TRUE(Launch(*engine, {}));
    ASSERT_TRUE(engine->HasTemplate(WeaponTemplateNames::kPlayerBullet));
    engine->RegisterTemplate("StandInEnemy", BuildStandInEnemy);
    engine->RunFrames(2);
    ASSERT_TRUE(GameManager::instance);
    data().SetShowTutorial(true);
    data().enemyTemplate = "StandInEnemy";
  }
  void TearDown() override {
    engine::Input::state().InjectKey(engine::KeyCode::Space, false);
    GameFixture::TearDown();
  }

  GameManager& gm() { return *GameManager::instance; }
  DataManager& data() { return *DataManager::instance; }
  EnemyManager& spawner() { return *EnemyManager::instance; }

  void StartLevelWithoutSpawning(const char* level) {
    ASSERT_TRUE(StartLevel(level));
    // The test brings its enemies in itself, through the spawner's own spawn.
    spawner().isInited = false;
    spawner().StopAllRoutines();
    spawner().isSpawning = false;
    for (int i = 0; i < 120 && engine::Time::timeScale() == 0.0f; ++i)
      engine->Frame();  // the level-start hold
    ASSERT_EQ(engine::Time::timeScale(), 1.0f);
    Pool::DespawnAll();
    spawner().SetCurrentEnemiesSpawned(0);
  }

  // An enemy from the spawner, held ahead of the player.
  StandInPilot& SpawnEnemy(bool armed) {
    spawner().SpawnEnemy();
    StandInPilot* pilot = nullptr;
    for (StandInPilot* p : engine->FindObjectsOfType<StandInPilot>()) pilot = p;
    EXPECT_NE(pilot, nullptr);
    pilot->target = &gm().character->transform();
    pilot->armed = armed;
    return *pilot;
  }

  // Frames until `done` or `seconds` of game time; false when time ran out.
  template <class Done>
  bool RunUntil(float seconds, Done done) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) {
      engine->Frame();
      if (done()) return true;
    }
    return false;
  }
};

TEST_F(CombatEndToEndTest, AKillShowsOnTheHudThenTheEnemiesGunEndsTheRunOnce) {
  ASSERT_NO_FATAL_FAILURE(StartLevelWithoutSpawning("Level1"));
  Ref<GameObject> player = gm().character;
  ASSERT_TRUE(player);
  player->GetComponent<PlaneController>()->isStop = true;  // holds its place over the open sea
  InGameGUIManager& hud = *InGameGUIManager::instance();
  auto* gun = player->GetComponent<PlaneController>()->weaponSystem.get();
  ASSERT_NE(gun, nullptr);
  EXPECT_EQ(gun->missile.name, WeaponTemplateNames::kPlayerBullet);

  // The player holds the fire key on a stand-in enemy until it goes down.
  StandInPilot& target = SpawnEnemy(false);
  Ref<GameObject> enemy = &target.gameObject();
  ASSERT_EQ(spawner().CurrentEnemiesSpawned(), 1);
  engine::Input::state().InjectKey(engine::KeyCode::Space, true);
  ASSERT_TRUE(RunUntil(5.0f, [&] { return !Pool::IsSpawned(enemy.get()); })) << "the enemy survived";
  engine::Input::state().InjectKey(engine::KeyCode::Space, false);
  EXPECT_LT(gun->ammo, gun->ammoMax);
  EXPECT_EQ(data().LevelEnemiesKilled(), 1);
  EXPECT_EQ(hud.txtEnemiesKilled->text, "1");
  EXPECT_EQ(spawner().CurrentEnemiesSpawned(), 0);
  // One explosion out of the pool (the level keeps a few parked).
  int explosions = 0;
  engine::Engine::Current().ForEachObject([&](GameObject& o) {
    if (o.name == WeaponTemplateNames::kExplosion && Pool::IsSpawned(&o)) ++explosions;
  });
  EXPECT_EQ(explosions, 1);
  EXPECT_EQ(gm().CurrentGameState(), GameState::Playing);

  // An armed one shoots the player down.
  SpawnEnemy(true);
  auto* damage = player->GetComponent<PlayerDamageManager>();
  ASSERT_TRUE(RunUntil(30.0f, [&] { return !player; })) << "the player survived with " << damage->hp;
  EXPECT_EQ(gm().CurrentGameState(), GameState::GameOver);
  ASSERT_TRUE(hud.popupGameOver);
  // The death camera shows the killer and the wreck first, then the summary opens.
  EXPECT_TRUE(RunUntil(gm().deathCameraSeconds + 0.5f, [&] { return hud.popupGameOver->activeSelf(); }));
  ASSERT_EQ(FinishedRuns().size(), 1u);
  const RunRecord& run = FinishedRuns()[0];
  EXPECT_EQ(run.kills, 1);
  EXPECT_GT(run.seconds, 1.0);
  EXPECT_EQ(run.credits, InGameGUIManager::ComputeFinalCredits(static_cast<float>(run.seconds), 1));
  EXPECT_EQ(run.credits, static_cast<int>(std::ceil(run.seconds * 10.0 + 300.0)));

  // The enemy's bullets still in the air change nothing once the run is over.
  engine->RunFrames(120);
  EXPECT_EQ(FinishedRuns().size(), 1u);
  EXPECT_EQ(data().LevelEnemiesKilled(), 1);
}

}  // namespace
}  // namespace tidewing
