// What a player sees of the dangers around them: the combat zone's warning before its edge, and arrows at the
// screen's edge for threats out of view. Driven through whole levels, as a player meets them.
#include <cmath>

#include "../game_fixture.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "game/combat/plane_controller.h"
#include "game/combat/player_damage_manager.h"
#include "game/core/data_manager.h"
#include "game/core/enemy_manager.h"
#include "game/core/game_manager.h"
#include "game/core/static_config.h"
#include "game/core/ingame_gui_manager.h"
#include "game/fx/combat_zone.h"
#include "game/fx/threat_arrows.h"
#include "game/game.h"

namespace tidewing {
namespace {

using engine::Vector2;
using engine::Vector3;

class PlayFeelTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    ASSERT_TRUE(Launch(*engine, {}));
    engine->RunFrames(2);
    DataManager::instance->SetShowTutorial(true);
  }
  // The level in play, past its start hold, with the player's plane made unbreakable by fire (only a contact
  // ends the run) and no enemies unless asked for.
  void Play(const std::string& level, bool enemies) {
    ASSERT_TRUE(StartLevel(level.c_str()));
    engine->RunFrames(70);
    ASSERT_EQ(engine::Time::timeScale(), 1.0f);
    PlayerDamageManager* dm = PlaneController::instance()->DamageManager();
    ASSERT_NE(dm, nullptr);
    dm->hp = 1 << 30;
    if (!enemies) {
      if (auto* spawner = EnemyManager::instance.get()) spawner->SetEnabled(false);
    }
  }
  CombatZoneWarning& zone() {
    auto* z = engine->FindObjectOfType<CombatZoneWarning>();
    EXPECT_NE(z, nullptr);
    return *z;
  }
};

TEST_F(PlayFeelTest, FlyingStraightFromEachSpawnWarnsSecondsBeforeTheEdgeEndsTheRun) {
  for (const std::string& level : LevelSceneNames()) {
    SCOPED_TRACE(level);
    ASSERT_NO_FATAL_FAILURE(Play(level, false));
    // Only the edge is under test: towers and rocks on the way are taken out of play.
    const int obstacles = engine::Layers::NameToLayer(StaticConfig::BUILDING_COLLIDER_LAYER);
    engine->ForEachObject([&](engine::GameObject& o) {
      if (o.layer == obstacles) o.SetActive(false);
    });
    double start = engine::Time::timeAsDouble(), warnedAt = -1.0;
    for (int i = 0; i < 60 * 60 && GameManager::instance->CurrentGameState() == GameState::Playing; ++i) {
      engine->Frame();
      if (warnedAt < 0.0 && zone().warning()) warnedAt = engine::Time::timeAsDouble();
    }
    ASSERT_EQ(GameManager::instance->CurrentGameState(), GameState::GameOver);
    double endedAt = engine::Time::timeAsDouble();
    for (int i = 0; i < 60 * 3 && GameManager::instance->showingDeath(); ++i) engine->Frame();  // the death camera
    ASSERT_FALSE(FinishedRuns().empty());
    EXPECT_EQ(FinishedRuns().back().cause, "zone-edge");
    ASSERT_GE(warnedAt, 0.0) << "no warning before the edge";
    EXPECT_GE(endedAt - warnedAt, 3.0) << "the warning came too late";
    EXPECT_GE(warnedAt - start, 3.0) << "the spawn is too close to the edge";
    InGameGUIManager::instance()->GoToMenu();
    engine->RunFrames(3);
  }
}

TEST_F(PlayFeelTest, TurningBackOnTheWarningGoesOn) {
  ASSERT_NO_FATAL_FAILURE(Play("Level1", false));
  for (int i = 0; i < 60 * 30 && !zone().warning(); ++i) engine->Frame();
  ASSERT_TRUE(zone().warning());
  engine::InputState& input = engine::Input::state();
  input.InjectKey(engine::KeyCode::D, true);  // hard right until the plane heads home
  for (int i = 0; i < 60 * 8 && zone().warning(); ++i) engine->Frame();
  input.InjectKey(engine::KeyCode::D, false);
  EXPECT_FALSE(zone().warning());
  engine->RunFrames(60 * 3);
  EXPECT_EQ(GameManager::instance->CurrentGameState(), GameState::Playing);
}

TEST(ThreatArrowPlacement, AnArrowSitsOnTheEdgeTowardsWhatIsOutOfView) {
  const Vector2 screen(1280.0f, 720.0f);
  struct Case {
    Vector3 viewport;
    bool shown;
    Vector2 edge;
  };
  const Case cases[] = {
      {{0.5f, 0.5f, 10.0f}, false, {}},              // in the middle of the view
      {{1.0f, 0.0f, 10.0f}, false, {}},              // on the view's corner: still seen
      {{2.0f, 0.5f, 10.0f}, true, {1240.0f, 360.0f}},  // off to the right
      {{0.5f, -3.0f, 10.0f}, true, {640.0f, 40.0f}},   // below
      {{-1.0f, 2.0f, 10.0f}, true, {71.1f, 680.0f}},   // up and to the left: on the top edge
      {{0.8f, 0.5f, -5.0f}, true, {40.0f, 360.0f}},    // behind the camera: mirrored
  };
  for (const Case& c : cases) {
    Vector2 edge;
    float angle = 0.0f;
    EXPECT_EQ(ThreatArrows::EdgePlacement(c.viewport, screen, 40.0f, edge, angle), c.shown);
    if (!c.shown) continue;
    EXPECT_NEAR(edge.x, c.edge.x, 0.5f);
    EXPECT_NEAR(edge.y, c.edge.y, 0.5f);
    Vector2 towards = glm::normalize(edge - screen * 0.5f);
    EXPECT_NEAR(std::cos(angle), towards.x, 1e-4f);
    EXPECT_NEAR(std::sin(angle), towards.y, 1e-4f);
  }
}

TEST_F(PlayFeelTest, AnEnemyOffScreenGetsAnArrowAtTheRightEdgeAndNoneOnceInView) {
  ASSERT_NO_FATAL_FAILURE(Play("Level1", true));
  // Wait for the spawner's first enemy, then hold it 40 units to the right of what the camera sees.
  engine::GameObject* enemy = nullptr;
  for (int i = 0; i < 600 && !enemy; ++i) {
    engine->Frame();
    enemy = engine->FindWithTag("Enemy");
  }
  ASSERT_NE(enemy, nullptr);
  // That one enemy alone.
  EnemyManager::instance->SetEnabled(false);
  for (engine::GameObject* other : engine->FindGameObjectsWithTag("Enemy")) {
    if (other != enemy) other->SetActive(false);
  }
  ThreatArrows* arrows = engine->FindObjectOfType<ThreatArrows>();
  ASSERT_NE(arrows, nullptr);
  engine::Camera* camera = engine::Camera::main();
  ASSERT_NE(camera, nullptr);
  auto place = [&](const Vector3& viewport, float depthAlongView) {
    // A point on the flying height that the camera sees at `viewport` (x beyond 1 is off to the right).
    Vector3 nearPoint = camera->ViewportToWorldPoint(Vector3(viewport.x, viewport.y, depthAlongView));
    enemy->transform().SetPosition(nearPoint);
  };
  const Vector3 player = PlaneController::instance()->transform().position();
  float depth = glm::length(camera->transform().position() - player);
  Vector3 rightEdge = camera->ViewportToWorldPoint(Vector3(1.0f, 0.5f, depth));
  Vector3 right = glm::normalize(rightEdge - camera->ViewportToWorldPoint(Vector3(0.5f, 0.5f, depth)));
  enemy->transform().SetPosition(rightEdge + right * 40.0f);
  engine->Frame();
  ASSERT_EQ(arrows->shownCount(), 1);
  bool found = false;
  const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
  for (int i = 0; i < arrows->shownCount(); ++i) {
    const HudArrow* a = arrows->arrow(i);
    engine::Rect r = a->rectTransformIfAny()->screenRect();
    Vector2 c(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
    if (c.x > w * 0.9f && std::fabs(c.y - h * 0.5f) < h * 0.15f && std::fabs(a->angle) < 0.3f) found = true;
  }
  EXPECT_TRUE(found) << "no arrow at the right edge pointing right";

  place(Vector3(0.55f, 0.5f, 0.0f), depth);
  engine->Frame();
  EXPECT_EQ(arrows->shownCount(), 0) << "an arrow stayed for an enemy in view";
}

}  // namespace
}  // namespace tidewing
