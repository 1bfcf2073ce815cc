/*
 * Plays whole runs through the launched game, from the menu into a level, through pauses, a
 * restart and death, and back to the menu. Tests act through the HUD's methods or window events,
 * run frames, and then compare the time scale, the popups, the score and the booked runs. The
 * managers for game and data are reached through their instances, while the HUD exists only with a
 * level and must be fetched again after each load. Most tests mark the tutorial as seen first,
 * because otherwise the level waits for the player after its opening hold.
 */
#include <cmath>

#include "../game_fixture.h"
#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/ui/ui.h"
#include "game/audio/audio_manager.h"
#include "engine/physics/physics.h"
#include "game/combat/plane_controller.h"
#include "game/core/data_manager.h"
#include "game/core/static_config.h"
#include "game/weapons/damage_init.h"
#include "game/core/game_manager.h"
#include "game/core/ingame_gui_manager.h"
#include "game/game.h"
#include "game/menu/menu_gui_manager.h"

namespace tidewing {
namespace {

class GameFlowTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    ASSERT_TRUE(Launch(*engine, {}));
    engine->RunFrames(2);  // the menu is up and its managers awake
    ASSERT_TRUE(GameManager::instance);
  }
  GameManager& gm() { return *GameManager::instance; }
  DataManager& data() { return *DataManager::instance; }
  // An empty reference counts as inactive, and only the object's own flag is read, not those of
  // its parents.
  static bool Active(const engine::Ref<engine::GameObject>& o) { return o && o->activeSelf(); }
};

TEST_F(GameFlowTest, HudSingletonIsAbsentInTheMenuAndFoundInALevel) {
  EXPECT_EQ(InGameGUIManager::instance(), nullptr);
  EXPECT_NE(MenuGUIManager::instance(), nullptr);
  ASSERT_TRUE(StartLevel());
  EXPECT_NE(InGameGUIManager::instance(), nullptr);
  EXPECT_EQ(MenuGUIManager::instance(), nullptr);
}

TEST_F(GameFlowTest, LevelStartHoldsForOneRealSecondThenShowsTheTutorial) {
  ASSERT_TRUE(StartLevel());
  InGameGUIManager& hud = *InGameGUIManager::instance();
  EXPECT_EQ(gm().CurrentGameState(), GameState::Playing);
  EXPECT_TRUE(gm().character);
  EXPECT_EQ(engine::Time::timeScale(), 0.0f);
  EXPECT_TRUE(Active(hud.popupLoading));
  engine->RunFrames(30);  // half a second of real time: still held
  EXPECT_TRUE(Active(hud.popupLoading));
  EXPECT_FALSE(Active(hud.tutorialPopup));
  // Together with the 30 frames before, this makes 70 frames, about 1.17 s at 60 frames per
  // second, so the one-second hold is over.
  engine->RunFrames(40);
  EXPECT_FALSE(Active(hud.popupLoading));
  EXPECT_TRUE(Active(hud.tutorialPopup));  // first run: the tutorial waits for the player
  EXPECT_EQ(engine::Time::timeScale(), 0.0f);
  engine->RunFrames(60);
  EXPECT_EQ(data().LevelScore(), 0.0f);  // the clock stands still until play starts
  hud.StartGameFromTutorial();
  EXPECT_EQ(engine::Time::timeScale(), 1.0f);
  EXPECT_TRUE(data().GetShowTutorial());
  EXPECT_EQ(AudioManager::instance->currentMusicState, MusicState::InGame);
  // Sixty frames of running time make one second of score, which the HUD shows as 00:01.00.
  engine->RunFrames(60);
  EXPECT_NEAR(data().LevelScore(), 1.0f, 0.02f);
  EXPECT_EQ(hud.txtScore->text, "00:01.00");
}

TEST_F(GameFlowTest, TutorialDismissedOnceIsNeverShownAgain) {
  // True means that the tutorial has been seen, so this setting suppresses the popup rather than
  // asking for it.
  data().SetShowTutorial(true);
  ASSERT_TRUE(StartLevel());
  engine->RunFrames(70);
  InGameGUIManager& hud = *InGameGUIManager::instance();
  EXPECT_FALSE(Active(hud.tutorialPopup));
  EXPECT_EQ(engine::Time::timeScale(), 1.0f);
}

TEST_F(GameFlowTest, RestartKeepsScoreAndKillsAtZeroUntilPlayResumes) {
  data().SetShowTutorial(true);
  ASSERT_TRUE(StartLevel());
  // The hold uses up about 60 of these frames; the rest leave more than two seconds on the clock,
  // so the reset to zero further down proves something.
  engine->RunFrames(200);
  EXPECT_GT(data().LevelScore(), 1.0f);
  data().SetLevelEnemiesKilled(3);
  // Kept so that the HUD of the reloaded level can be told from the one that was there at the
  // restart.
  engine::Ref<InGameGUIManager> oldHud = InGameGUIManager::instance();
  oldHud->PauseGame();  // restart from the pause popup, while still Playing
  oldHud->PauseGame();
  oldHud->RestartCurrentLevel();
  EXPECT_EQ(data().LevelScore(), 0.0f);
  EXPECT_EQ(data().LevelEnemiesKilled(), 0);
  // Loading (on a worker thread, however many frames it takes) and the 1 s hold count nothing.
  int frames = 0;
  // Play has resumed only when all of these hold: a HUD exists, it is not the old one, loading has
  // ended and time runs. The old HUD alone could satisfy the time check before the load has
  // replaced it.
  auto resumed = [&] {
    InGameGUIManager* hud = InGameGUIManager::instance();
    return hud && hud != oldHud.get() && !gm().isLoadingLevel && engine::Time::timeScale() == 1.0f;
  };
  // This flag latches: one frame with a score other than zero during the load is remembered, even
  // if the score is back at zero when play resumes.
  bool scoredWhileLoading = false;
  ASSERT_TRUE(FramesUntil([&] {
    scoredWhileLoading = scoredWhileLoading || data().LevelScore() != 0.0f;
    ++frames;
    return resumed();
  }));
  EXPECT_FALSE(scoredWhileLoading) << "after " << frames << " frames";
  // Half a second of play must add more than 0.4, which shows that the clock does start again
  // after the reset.
  engine->RunFrames(30);
  EXPECT_GT(data().LevelScore(), 0.4f);
}

TEST_F(GameFlowTest, PlayerPauseStopsTheClockAndTheSound) {
  data().SetShowTutorial(true);
  ASSERT_TRUE(StartLevel());
  engine->RunFrames(80);
  InGameGUIManager& hud = *InGameGUIManager::instance();
  hud.PauseGame();
  EXPECT_EQ(engine::Time::timeScale(), 0.0f);
  EXPECT_TRUE(engine::AudioListener::pause());
  EXPECT_TRUE(Active(hud.popupPausing));
  float score = data().LevelScore();
  // Half a second of real time passes here, and the score must stay exactly equal, not just close.
  engine->RunFrames(30);
  EXPECT_EQ(data().LevelScore(), score);
  // PauseGame is a toggle, so the same call that paused the run now resumes it.
  hud.PauseGame();
  EXPECT_EQ(engine::Time::timeScale(), 1.0f);
  EXPECT_FALSE(engine::AudioListener::pause());
  EXPECT_FALSE(Active(hud.popupPausing));
}

TEST_F(GameFlowTest, LosingFocusPausesARunInPlayAndNothingResumesItButThePlayer) {
  data().SetShowTutorial(true);
  ASSERT_TRUE(StartLevel());
  auto& input = engine->GetSubsystem<engine::InputSystem>();
  auto send = [&](engine::WindowEvent::Type type) {
    engine::WindowEvent e;
    e.type = type;
    input.DispatchWindowEvent(e);
  };
  // During the level-start hold nothing changes: the hold ends by itself into play.
  send(engine::WindowEvent::Type::FocusLost);
  // Eighty frames carry the level past its one-second hold. Had the lost focus opened the pause
  // popup, time would still stand at zero here.
  engine->RunFrames(80);
  InGameGUIManager& hud = *InGameGUIManager::instance();
  ASSERT_EQ(engine::Time::timeScale(), 1.0f);
  EXPECT_FALSE(Active(hud.popupPausing));

  // Both ways of losing the window go through the same cycle. Each pass ends with the player
  // resuming, so the second starts from a run in play.
  for (auto lost : {engine::WindowEvent::Type::FocusLost, engine::WindowEvent::Type::Minimized}) {
    send(lost);
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    EXPECT_TRUE(Active(hud.popupPausing));
    EXPECT_TRUE(engine::AudioListener::pause());
    send(engine::WindowEvent::Type::FocusGained);
    send(engine::WindowEvent::Type::Restored);
    engine->RunFrames(30);
    EXPECT_EQ(engine::Time::timeScale(), 0.0f) << "focus back must not resume by itself";
    // A handler that simply called the toggle would resume the game on this second event.
    send(lost);  // a second loss while paused does not toggle the pause off
    EXPECT_TRUE(Active(hud.popupPausing));
    hud.PauseGame();
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_FALSE(engine::AudioListener::pause());
  }
}

TEST_F(GameFlowTest, LevelStartPauseLeavesTheAudioManagersChannelsAlone) {
  data().SetShowTutorial(true);
  ASSERT_TRUE(StartLevel());
  engine->RunFrames(80);
  engine::GameObject* audioObject = engine->Find("_AudioManager");
  ASSERT_NE(audioObject, nullptr);
  auto channels = audioObject->GetComponents<engine::AudioSource>();
  ASSERT_EQ(channels.size(), 2u);
  // One second of mono sound: 44100 samples at 44100 per second.
  channels[0]->clip = engine::AudioClip::Create("tone", std::vector<int16_t>(44100, 1000), 1, 44100);
  channels[0]->Play();
  engine::GameObject& other = engine::GameObject::Create("LevelSound");
  auto& levelSource = other.AddComponent<engine::AudioSource>();
  levelSource.clip = channels[0]->clip;
  levelSource.loop = true;
  levelSource.Play();
  // The first call stops time and pauses the level's source but spares the audio manager's
  // channel. The second call plays the level's source from its start, so its position is near
  // zero.
  InGameGUIManager::instance()->PauseGameWhenStart();
  EXPECT_EQ(engine::Time::timeScale(), 0.0f);
  EXPECT_TRUE(channels[0]->isPlaying());
  EXPECT_TRUE(levelSource.isPaused());
  InGameGUIManager::instance()->PauseGameWhenStart();
  EXPECT_TRUE(levelSource.isPlaying());
  EXPECT_NEAR(levelSource.time(), 0.0f, 0.05f);  // restarted from the beginning, not resumed
}

// The 60 s case shows ten credits a second, so 12.34 s give 123.4. The two kills bring the sum to
// about 723.4, which rounds up to 724. Exact sums must not creep up: 60 s stay at 600, and an
// empty run earns 0.
TEST(Credits, FormulaRoundsUpInSinglePrecision) {
  EXPECT_EQ(InGameGUIManager::ComputeFinalCredits(12.34f, 2), 724);
  EXPECT_EQ(InGameGUIManager::ComputeFinalCredits(0.01f, 0), 1);
  EXPECT_EQ(InGameGUIManager::ComputeFinalCredits(60.0f, 0), 600);
  EXPECT_EQ(InGameGUIManager::ComputeFinalCredits(0.0f, 0), 0);
}

TEST_F(GameFlowTest, GameOverBooksTheRunAndCountsTheCreditsUpExactly) {
  data().SetShowTutorial(true);
  ASSERT_TRUE(StartLevel());
  engine->RunFrames(80);
  data().SetLevelScore(12.34f);
  data().SetLevelEnemiesKilled(2);
  gm().GameOver();
  EXPECT_EQ(gm().CurrentGameState(), GameState::GameOver);
  InGameGUIManager& hud = *InGameGUIManager::instance();
  EXPECT_TRUE(Active(hud.popupGameOver));
  EXPECT_TRUE(Active(hud.imgHighScore));
  EXPECT_EQ(data().GetTotalCredits(), 724);  // booked at once; the count-up is only the display
  EXPECT_EQ(hud.txtFinalTime->text, "00:12.34");
  EXPECT_EQ(hud.txtFinalKilled->text, "2");
  // The first step is shown at once, one more each frame at 60 frames per second.
  int steps = 1;
  // The expected numbers fit steps of a sixth of what is left, rounded up: 724 / 6 gives 121 and
  // leaves 603, then 603 / 6 gives 101 and leaves 502. The last steps add 1 each, and the 30th
  // lands on 724.
  std::string last = hud.txtFinalCredits->text;
  EXPECT_EQ(last, "121 CREDITS");
  // Two hundred frames are far more than the 30 steps need, so a count-up that ran past the total
  // would show as an extra step.
  for (int i = 0; i < 200; ++i) {
    engine->Frame();
    if (hud.txtFinalCredits->text != last) {
      last = hud.txtFinalCredits->text;
      ++steps;
    }
  }
  EXPECT_EQ(last, "724 CREDITS");
  EXPECT_EQ(steps, 30);
  ASSERT_EQ(FinishedRuns().size(), 1u);
  EXPECT_EQ(FinishedRuns()[0].credits, 724);
  EXPECT_TRUE(FinishedRuns()[0].newHighScore);
}

TEST_F(GameFlowTest, TheSummaryNamesWhatEndedTheRun) {
  struct Case {
    DeathCause cause;
    const char* text;
    const char* key;
  };
  const Case cases[] = {
      {DeathCause::EnemyFire, "Shot down by an enemy fighter", "enemy-fire"},
      {DeathCause::TurretMissile, "Hit by a turret missile", "turret-missile"},
      {DeathCause::Building, "Crashed into a building", "building"},
      {DeathCause::EnemyCollision, "Collided with an enemy", "enemy-collision"},
      {DeathCause::ZoneEdge, "Left the combat zone", "zone-edge"},
  };
  data().SetShowTutorial(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_TRUE(StartLevel());
    engine->RunFrames(80);
    PlaneController* plane = PlaneController::instance();
    ASSERT_NE(plane, nullptr);
    // Each death the way the world deals it: a fatal hit, or a contact with what the plane flew into.
    auto touch = [&](engine::GameObject& other) {
      plane->OnTriggerEnter(*other.GetComponent<engine::Collider>());
    };
    engine::GameObject* wall = engine->Find("BoundaryNorth");
    ASSERT_NE(wall, nullptr);
    engine::GameObject& thing = engine::GameObject::Create("Thing");
    thing.AddComponent<engine::BoxCollider>();
    switch (c.cause) {
      case DeathCause::EnemyFire:
      case DeathCause::TurretMissile: {
        DamageInit dm;
        // The two hits carry the same fatal damage; only the missile flag tells the causes apart.
        dm.damage = 1000;
        dm.fromMissile = c.cause == DeathCause::TurretMissile;
        plane->gameObject().SendMessage(DamageMessages::kApplyDamage, dm);
        break;
      }
      case DeathCause::Building:
        thing.layer = engine::Layers::NameToLayer(StaticConfig::BUILDING_COLLIDER_LAYER);
        touch(thing);
        break;
      case DeathCause::EnemyCollision:
        thing.layer = engine::Layers::NameToLayer(StaticConfig::ENEMY_LAYER);
        touch(thing);
        break;
      // Only the zone edge is left for this branch, and it uses the level's own boundary wall
      // instead of the made-up object.
      default:
        touch(*wall);
        break;
    }
    // The summary may open some frames after the death, so this waits for up to 300 frames and
    // then leaves the verdict to the assertion below.
    for (int i = 0; i < 300 && !Active(InGameGUIManager::instance()->popupGameOver); ++i) engine->Frame();
    InGameGUIManager& hud = *InGameGUIManager::instance();
    ASSERT_TRUE(Active(hud.popupGameOver));
    EXPECT_EQ(hud.txtDeathCause->text, c.text);
    ASSERT_FALSE(FinishedRuns().empty());
    // Finished runs pile up over the loop, so the latest is at the back and five are there at the
    // end.
    EXPECT_EQ(FinishedRuns().back().cause, c.key);
    // Each pass returns to the menu, so the next cause gets a new level, plane and HUD.
    hud.GoToMenu();
    engine->RunFrames(3);
  }
  EXPECT_EQ(FinishedRuns().size(), 5u);
}

TEST_F(GameFlowTest, ReturningToTheMenuEndsTheRun) {
  data().SetShowTutorial(true);
  ASSERT_TRUE(StartLevel());
  engine->RunFrames(80);
  gm().GameOver();
  InGameGUIManager::instance()->GoToMenu();
  engine->RunFrames(2);
  EXPECT_EQ(engine->activeScene().name(), "Menu");
  EXPECT_EQ(gm().CurrentGameState(), GameState::InMenu);
  // The reference empties when the player leaves with the level, so no stale character is left for
  // the menu.
  EXPECT_FALSE(gm().character);
}

}  // namespace
}  // namespace tidewing
