// The planes' hit points: hits, fire below half health, the hit flash, death (once), the kill credit and the
// spawner's count, a reused enemy's fresh start.
#include <gtest/gtest.h>

#include "../game_fixture.h"
#include "engine/audio/audio.h"
#include "engine/kit/kit.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/combat/ai_damage_manager.h"
#include "game/combat/plane_ai_controller.h"
#include "game/combat/plane_controller.h"
#include "game/combat/player_damage_manager.h"
#include "game/core/data_manager.h"
#include "game/core/enemy_manager.h"
#include "game/core/game_manager.h"
#include "game/core/ingame_gui_manager.h"
#include "game/scenes/templates.h"

namespace tidewing {
namespace {

using engine::GameObject;
using engine::Pool;
using engine::Ref;
using engine::Vector3;
namespace math = engine::math;

// Hears the player plane's "OnDead".
class DeathProbe : public engine::Component {
 public:
  // One entry per message, so the size shows how often the plane reported its death and each entry
  // shows who was named as the killer.
  std::vector<Ref<GameObject>> killers;
  DeathProbe() { OnMessage(DamageMessages::kOnDead, &DeathProbe::OnDead); }
  void OnDead(Ref<GameObject> killer) { killers.push_back(killer); }
};

// Each test starts from the same small scene: managers on one object, a HUD with a kill text and a
// health bar, a main camera, a game already in the Playing state, and a "TestEnemy" template. No
// plane exists until a test calls SpawnEnemy or SpawnPlayer.
class DamageManagersTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    // Layers and physics settings are reached through static calls, so they belong to no single
    // fixture object. The reset has to come before RegisterLayersAndTags, or it would undo that
    // registration; TearDown resets the layers again.
    engine::Layers::Reset();
    engine::Physics::ResetSettings();
    RegisterLayersAndTags();
    RegisterPlayerTemplates(*engine);
    RegisterWeaponTemplates(*engine);
    // The frame counts in the tests are seconds times 60: 12 frames are 0.2 s and 50 frames are
    // about 0.83 s.
    engine::Time::SetFixedDeltaTime(1.0f / 60.0f);

    GameObject& managers = GameObject::Create("_Managers");
    gm = &managers.AddComponent<GameManager>();
    data = &managers.AddComponent<DataManager>();
    spawner = &managers.AddComponent<EnemyManager>();
    gm->SetCurrentGameState(GameState::Playing);

    GameObject& canvas = engine::ui::CreateCanvas("Canvas");
    hud = &canvas.AddComponent<InGameGUIManager>();
    hud->txtEnemiesKilled = &engine::ui::CreateText(canvas.transform(), "Kills", "0");
    hud->healthBar = &engine::ui::CreateImage(canvas.transform(), "Health");
    // The health bar fills by hit points over this value, so 20 left of 100 reads 0.2.
    hud->hpMax = 100;
    gm->inGameGUI = hud;

    GameObject& camera = GameObject::Create("MainCamera");
    camera.tag = "MainCamera";
    camera.AddComponent<engine::Camera>();

    // Two separate objects made from the same name. The tests compare material pointers, so being
    // distinct is all that matters here.
    normalMat = engine::Material::Create("Lit");
    hitMat = engine::Material::Create("Lit");
    // The builder runs when a plane is spawned, not here, and it reads normalMat and hitMat
    // through the captured fixture. Both must be set before the first spawn, and the fixture must
    // outlive the registration.
    engine->RegisterTemplate("TestEnemy", [this]() -> GameObject& { return BuildEnemy(); });
    engine->RunFrames(1);
  }
  void TearDown() override {
    engine::Layers::Reset();
    GameFixture::TearDown();
  }

  // Splits the enemy in two: the root carries the tag, the rigidbody, the damage manager and the
  // AI, while the child carries the collider and the renderer. BodyRenderer looks that child up by
  // its name "Body", so the two must change together.
  GameObject& BuildEnemy() {
    GameObject& root = GameObject::Create("TestEnemy");
    root.tag = "Enemy";
    root.layer = engine::Layers::NameToLayer("Enemy");
    root.AddComponent<engine::Rigidbody>().useGravity = false;
    GameObject& body = GameObject::Create("Body");
    body.layer = root.layer;
    body.transform().SetParent(&root.transform(), false);
    body.AddComponent<engine::BoxCollider>().isTrigger = true;
    body.AddComponent<engine::MeshRenderer>().SetSharedMaterial(normalMat);
    auto& damage = root.AddComponent<AIDamageManager>();
    SetUpEnemyDamage(damage);
    // Assigned after SetUpEnemyDamage, so the test's material stands whatever that call has put
    // there.
    damage.getHitMat = hitMat;
    auto& ai = root.AddComponent<PlaneAIController>();
    ai.planeBody = &body;
    return root;
  }

  // An enemy as the spawner brings one in: from the pool, restarted, counted.
  AIDamageManager& SpawnEnemy(const Vector3& at = Vector3(0, 12, 30)) {
    GameObject* e = Pool::SpawnOutside("TestEnemy", at, math::Identity());
    // ASSERT_NE only works in functions that return void, so the helpers that return a reference
    // use EXPECT_NE.
    EXPECT_NE(e, nullptr);
    e->GetComponent<PlaneAIController>()->RestartAI();
    // The test stands in for the spawner, so it adds the plane to the count by hand. A death takes
    // one off again, which keeps one SpawnEnemy call balanced by one death.
    spawner->SetCurrentEnemiesSpawned(spawner->CurrentEnemiesSpawned() + 1);
    return *e->GetComponent<AIDamageManager>();
  }

  PlayerDamageManager& SpawnPlayer() {
    GameObject* p = engine->Instantiate("PlayerPlane", Vector3(0, 12, 0), math::Identity());
    EXPECT_NE(p, nullptr);
    // Holds the plane in place, so its position stays the one the test gave it while frames run.
    p->GetComponent<PlaneController>()->isStop = true;
    player = p;
    return *p->GetComponent<PlayerDamageManager>();
  }

  // Without an owner the damage still counts, but a kill made by it is credited to nobody.
  static DamageInit Hit(int damage, GameObject* owner = nullptr) { return DamageInit{damage, owner}; }
  static int Explosions() { return Pool::InstanceCount(WeaponTemplateNames::kExplosion); }
  static engine::Renderer* BodyRenderer(AIDamageManager& e) {
    return e.gameObject().transform().Find("Body")->gameObject().GetComponent<engine::Renderer>();
  }

  GameManager* gm = nullptr;
  DataManager* data = nullptr;
  EnemyManager* spawner = nullptr;
  InGameGUIManager* hud = nullptr;
  std::shared_ptr<engine::Material> normalMat, hitMat;
  // A Ref rather than a plain pointer: it turns false once the plane is destroyed, which is how
  // the tests see that the player is gone.
  Ref<GameObject> player;
};

TEST_F(DamageManagersTest, FiveHitsOfTwentyKillTheEnemyAndASixthInTheSameFrameIsIgnored) {
  SpawnPlayer();
  AIDamageManager& enemy = SpawnEnemy();
  // Replaces the 1 that SpawnEnemy left. From 3, one death gives 2 and a doubled death would give
  // 1; starting from 1, the floor at zero would hide the second decrement.
  spawner->SetCurrentEnemiesSpawned(3);
  Ref<GameObject> plane = &enemy.gameObject();
  for (int i = 0; i < 4; ++i) plane->SendMessage(DamageMessages::kApplyDamage, Hit(20, player.get()));
  EXPECT_EQ(enemy.hp, 20);
  EXPECT_TRUE(Pool::IsSpawned(plane.get()));
  plane->SendMessage(DamageMessages::kApplyDamage, Hit(20, player.get()));
  EXPECT_EQ(enemy.hp, 0);
  // The plane goes back to the pool inside the message call itself, with no frame in between.
  EXPECT_FALSE(Pool::IsSpawned(plane.get()));
  // The same frame: the bullet that was already on its way, and a collision with the player.
  enemy.ApplyDamage(Hit(20, player.get()));
  enemy.Dead(true);
  EXPECT_EQ(enemy.hp, 0);
  EXPECT_EQ(spawner->CurrentEnemiesSpawned(), 2);
  EXPECT_EQ(data->LevelEnemiesKilled(), 1);
  EXPECT_EQ(Explosions(), 1);
}

TEST_F(DamageManagersTest, FiveHitsOfTwentyKillThePlayerAndTheRunEndsOnce) {
  PlayerDamageManager& damage = SpawnPlayer();
  // Has to be on the plane before the fatal hit, because the death is reported during that hit.
  auto& deaths = player->AddComponent<DeathProbe>();
  GameObject& shooter = GameObject::Create("Enemy");
  for (int i = 0; i < 4; ++i) player->SendMessage(DamageMessages::kApplyDamage, Hit(20, &shooter));
  EXPECT_EQ(damage.hp, 20);
  EXPECT_FLOAT_EQ(hud->healthBar->fillAmount, 0.2f);
  EXPECT_TRUE(gm->isCameraShaking);
  EXPECT_EQ(gm->CurrentGameState(), GameState::Playing);
  player->SendMessage(DamageMessages::kApplyDamage, Hit(20, &shooter));
  EXPECT_EQ(gm->CurrentGameState(), GameState::GameOver);
  ASSERT_EQ(deaths.killers.size(), 1u);
  EXPECT_EQ(deaths.killers[0].get(), &shooter);
  // The object outlives the fatal hit until the frame ends, so later hits in the same frame still
  // reach it and have to be ignored by the manager.
  EXPECT_TRUE(player) << "destroyed at the end of the frame";
  // Same frame: another bullet, then the plane's trigger meeting a building.
  gm->SetCurrentGameState(GameState::Playing);  // would show a second end of the run
  player->SendMessage(DamageMessages::kApplyDamage, Hit(20, &shooter));
  damage.Dead();
  EXPECT_EQ(gm->CurrentGameState(), GameState::Playing) << "the run is not ended a second time";
  EXPECT_EQ(damage.hp, 0);
  EXPECT_EQ(deaths.killers.size(), 1u);
  EXPECT_EQ(Explosions(), 1);
  engine->Frame();
  EXPECT_FALSE(player);
}

// The limit is strict: 100 - 50 leaves exactly half and no fire, one more point leaves 49 and
// lights it. Player and enemy are taken through the same steps because the rule has to hold in
// both managers.
TEST_F(DamageManagersTest, FireStartsBelowHalfHealthNotAtIt) {
  PlayerDamageManager& playerDamage = SpawnPlayer();
  AIDamageManager& enemy = SpawnEnemy();
  ASSERT_TRUE(playerDamage.onFireParticle);
  ASSERT_TRUE(enemy.onFireParticle);
  EXPECT_FALSE(playerDamage.onFireParticle->isPlaying());
  EXPECT_FALSE(enemy.onFireParticle->isPlaying());
  playerDamage.ApplyDamage(Hit(50));
  enemy.ApplyDamage(Hit(50));
  EXPECT_FALSE(playerDamage.onFireParticle->isPlaying()) << "at 50 of 100";
  EXPECT_FALSE(enemy.onFireParticle->isPlaying());
  playerDamage.ApplyDamage(Hit(1));
  enemy.ApplyDamage(Hit(1));
  EXPECT_TRUE(playerDamage.onFireParticle->isPlaying()) << "at 49";
  EXPECT_TRUE(enemy.onFireParticle->isPlaying());
}

TEST_F(DamageManagersTest, OnlyThePlayersShotsCountAsKillsAndEveryDeathFreesOnePlace) {
  SpawnPlayer();
  GameObject& otherEnemy = GameObject::Create("OtherEnemy");
  struct Case {
    const char* how;
    GameObject* owner;
    bool direct;  // a fatal contact calls Dead itself
    int credit;
  } cases[] = {
      {"the player's bullet", player.get(), false, 1},
      {"a homing missile (no owner)", nullptr, false, 0},
      {"another enemy's bullet", &otherEnemy, false, 0},
      {"a building or the player's plane", nullptr, true, 0},
  };
  for (const Case& c : cases) {
    // Every round starts again from 4, so a row reads 4 or 5 whatever the earlier rows credited.
    // The HUD text is set by its own call to match.
    data->SetLevelEnemiesKilled(4);
    hud->UpdateEnemiesKilled(4);
    AIDamageManager& enemy = SpawnEnemy();
    // Read after the spawn, so it already includes this enemy and the death must give one less.
    int before = spawner->CurrentEnemiesSpawned();
    if (c.direct) {
      enemy.Dead(true);
    } else {
      enemy.ApplyDamage(Hit(100, c.owner));
    }
    EXPECT_EQ(data->LevelEnemiesKilled(), 4 + c.credit) << c.how;
    EXPECT_EQ(hud->txtEnemiesKilled->text, std::to_string(4 + c.credit)) << c.how;
    EXPECT_EQ(spawner->CurrentEnemiesSpawned(), before - 1) << c.how;
    EXPECT_FALSE(Pool::IsSpawned(&enemy.gameObject())) << c.how;
  }
}

TEST_F(DamageManagersTest, AHandPlacedEnemyNeverTakesTheSpawnersCountBelowZero) {
  AIDamageManager& enemy = SpawnEnemy();
  // The plane is alive but not in the count, as if it had been placed in the scene by hand. A
  // plain decrement would give -1.
  spawner->SetCurrentEnemiesSpawned(0);
  enemy.Dead(true);
  EXPECT_EQ(spawner->CurrentEnemiesSpawned(), 0);
}

TEST_F(DamageManagersTest, AHitFlashesTheBodyOnceForItsDuration) {
  AIDamageManager& enemy = SpawnEnemy();
  engine::Renderer* body = BodyRenderer(enemy);
  enemy.ApplyDamage(Hit(10));
  EXPECT_EQ(body->sharedMaterial(), hitMat);
  EXPECT_TRUE(enemy.onHitting());
  engine->RunFrames(12);  // 0.2 s: a second hit does not restart the flash
  enemy.ApplyDamage(Hit(10));
  // At the check below, 19 frames (about 0.32 s) have passed since the first hit but only 7 (about
  // 0.12 s) since the second. A flash restarted by the second hit would still be showing.
  engine->RunFrames(7);
  EXPECT_EQ(body->sharedMaterial(), normalMat);
  EXPECT_FALSE(enemy.onHitting());

  // The player's flash shows the controller's hit material.
  PlayerDamageManager& playerDamage = SpawnPlayer();
  auto* controller = player->GetComponent<PlaneController>();
  engine::Renderer* playerBody = playerDamage.bodyRender.get();
  ASSERT_NE(playerBody, nullptr);
  EXPECT_EQ(playerBody->sharedMaterial(), controller->normalMat);
  playerDamage.ApplyDamage(Hit(10));
  EXPECT_EQ(playerBody->sharedMaterial(), controller->getHitMat);
  engine->RunFrames(20);
  EXPECT_EQ(playerBody->sharedMaterial(), controller->normalMat);
}

TEST_F(DamageManagersTest, AReusedEnemyIsBackAtFullHealthWithItsOwnMaterialAndFlashesAgain) {
  AIDamageManager& enemy = SpawnEnemy();
  GameObject* plane = &enemy.gameObject();
  enemy.ApplyDamage(Hit(60));  // on fire, flashing
  enemy.ApplyDamage(Hit(60));  // shot down inside the flash: the flash routine dies with the despawn
  ASSERT_FALSE(Pool::IsSpawned(plane));
  // The despawn leaves the hit material on the body, so it is the next spawn and restart that must
  // put the normal one back.
  EXPECT_EQ(BodyRenderer(enemy)->sharedMaterial(), hitMat);
  engine->RunFrames(30);

  AIDamageManager& again = SpawnEnemy();
  // The checks below go through the old reference, so they only mean something if the pool
  // returned the same object.
  ASSERT_EQ(&again, &enemy) << "the pool hands the same plane out again";
  EXPECT_EQ(enemy.hp, 100);
  EXPECT_EQ(enemy.hpMax(), 100);
  EXPECT_EQ(BodyRenderer(enemy)->sharedMaterial(), normalMat);
  EXPECT_FALSE(enemy.onFireParticle->isPlaying());
  EXPECT_FALSE(enemy.isDead());
  // A hit during a flash starts no new one, so a flashing state left over from the previous life
  // would keep this hit from showing.
  enemy.ApplyDamage(Hit(10));
  EXPECT_EQ(BodyRenderer(enemy)->sharedMaterial(), hitMat);
  EXPECT_EQ(enemy.hp, 90);
}

TEST_F(DamageManagersTest, ACrashingEnemyExplodesAfterItsDelayAndDiesOnlyOnce) {
  SpawnPlayer();
  AIDamageManager& enemy = SpawnEnemy();
  // One second is 60 frames. The checks below look after 50, when the plane must still be there,
  // and after 65, when it must have exploded.
  enemy.timeWaitDeadEffect = 1.0f;
  int before = spawner->CurrentEnemiesSpawned();
  // With false the death is counted at once and the plane goes into its crash, while the explosion
  // and the despawn wait for the delay. With true, as in the other tests, the plane leaves at
  // once.
  enemy.Dead(false);
  EXPECT_EQ(spawner->CurrentEnemiesSpawned(), before - 1);
  EXPECT_TRUE(enemy.GetComponent<PlaneAIController>()->isCrash);
  EXPECT_TRUE(Pool::IsSpawned(&enemy.gameObject()));
  // Finished off by the player during the crash: no kill, no second count.
  enemy.ApplyDamage(Hit(100, player.get()));
  EXPECT_EQ(spawner->CurrentEnemiesSpawned(), before - 1);
  EXPECT_EQ(data->LevelEnemiesKilled(), 0);
  engine->RunFrames(50);
  EXPECT_TRUE(Pool::IsSpawned(&enemy.gameObject()));
  EXPECT_EQ(Explosions(), 0);
  engine->RunFrames(15);
  EXPECT_FALSE(Pool::IsSpawned(&enemy.gameObject()));
  EXPECT_EQ(Explosions(), 1);
}

TEST_F(DamageManagersTest, ThePlayerExplodesWhereItDiesAndIsGoneAtTheEndOfTheFrame) {
  PlayerDamageManager& damage = SpawnPlayer();
  // Away from the spawn point at (0, 12, 0), so an explosion placed there would be noticed.
  player->transform().SetPosition(Vector3(7, 12, 3));
  damage.Dead();
  EXPECT_EQ(gm->CurrentGameState(), GameState::GameOver);
  EXPECT_EQ(damage.hp, 100) << "a fatal contact leaves the hit points alone";
  GameObject* boom = nullptr;
  // A spawned explosion hangs under the pool's holder, so it is found there by its template name.
  for (engine::Transform* t : Pool::Holder().children()) {
    if (t->gameObject().name == WeaponTemplateNames::kExplosion) boom = &t->gameObject();
  }
  ASSERT_NE(boom, nullptr);
  EXPECT_EQ(boom->transform().position(), Vector3(7, 12, 3));
  engine->Frame();
  EXPECT_FALSE(player);
  // The pointer stays usable because a finished explosion is returned to the pool, not destroyed.
  engine->RunFrames(200);  // the explosion goes back to the pool after its life
  EXPECT_FALSE(Pool::IsSpawned(boom));
}

}  // namespace
}  // namespace tidewing
