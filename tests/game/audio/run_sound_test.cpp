// What is heard across the way between the menu and a run, through the loopback mixer.
#include <algorithm>
#include <cmath>

#include "../game_fixture.h"
#include "engine/audio/audio.h"
#include "engine/io/resources.h"
#include "engine/ui/widgets.h"
#include "game/audio/music_manager.h"
#include "game/core/data_manager.h"
#include "game/core/game_manager.h"
#include "game/core/ingame_gui_manager.h"
#include "game/game.h"
#include "game/menu/menu_gui_manager.h"

namespace tidewing {
namespace {

class RunSoundTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    engine::AudioSystem::SetBackend(engine::AudioBackend::Loopback);
    GameFixture::SetUp();
    mixer = &engine->GetSubsystem<engine::AudioSystem>();
    ASSERT_EQ(mixer->backend(), engine::AudioBackend::Loopback);
    ASSERT_TRUE(Launch(*engine, {}));
    engine->RunFrames(2);
    ASSERT_TRUE(GameManager::instance && MenuGUIManager::instance());
    menuTrack = engine::Resources::Load<engine::AudioClip>("Sounds/Music/Brasswind");
    ASSERT_TRUE(menuTrack);
  }
  void TearDown() override {
    GameFixture::TearDown();
    engine::AudioListener::SetPause(false);
    engine::AudioListener::SetVolume(1.0f);
    engine::AudioSystem::SetBackend(engine::AudioBackend::Auto);
  }
  engine::AudioSource& music() {
    return *MusicManager::getMusicEmitter().GetComponent<engine::AudioSource>();
  }
  // The loudest sample of the next tenth of a second, past the mixer's fade of a gain change.
  float Loudness() {
    mixer->Render(2048);
    std::vector<float> out = mixer->Render(4410);
    float peak = 0.0f;
    for (float v : out) peak = std::max(peak, std::abs(v));
    return peak;
  }
  static engine::ui::Button* ButtonNamed(engine::GameObject& root, const std::string& name) {
    for (auto* b : root.GetComponentsInChildren<engine::ui::Button>(true)) {
      if (b->gameObject().name == name) return b;
    }
    return nullptr;
  }

  engine::AudioSystem* mixer = nullptr;
  std::shared_ptr<engine::AudioClip> menuTrack;
};

TEST_F(RunSoundTest, LeavingAPausedRunThroughItsMenuButtonLeavesTheMenuAndTheNextRunAudible) {
  DataManager::instance->SetShowTutorial(true);
  ASSERT_TRUE(StartLevel());
  engine->RunFrames(150);
  InGameGUIManager& hud = *InGameGUIManager::instance();
  hud.PauseGame();
  ASSERT_TRUE(engine::AudioListener::pause());
  engine::ui::Button* menuButton = ButtonNamed(*hud.popupPausing, "Menu");
  ASSERT_NE(menuButton, nullptr);
  engine::LogCapture log;
  menuButton->Click();
  engine->RunFrames(2);
  ASSERT_EQ(engine->activeScene().name(), "Menu");

  // Not left paused, and the run is over: its clock no longer counts.
  EXPECT_FALSE(engine::AudioListener::pause());
  EXPECT_EQ(engine::Time::timeScale(), 1.0f);
  EXPECT_EQ(GameManager::instance->CurrentGameState(), GameState::InMenu);
  float score = DataManager::instance->LevelScore();
  engine->RunFrames(90);  // the menu track fades in over a second
  EXPECT_EQ(DataManager::instance->LevelScore(), score);
  EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 0) << "the spawner ran on in the menu";
  EXPECT_TRUE(music().isPlaying());
  EXPECT_EQ(music().clip, menuTrack);
  EXPECT_GT(Loudness(), 0.01f);

  // The next run is heard too.
  ASSERT_TRUE(StartLevel());
  engine->RunFrames(70 + 180);  // the hold, then the in-game track's fade-in
  EXPECT_TRUE(music().isPlaying());
  EXPECT_NE(music().clip, menuTrack);
  EXPECT_GT(Loudness(), 0.01f);
}

TEST_F(RunSoundTest, TheMenuTrackStaysStoppedWhenTheLevelStartHoldEnds) {
  DataManager::instance->SetShowTutorial(true);
  engine->RunFrames(90);
  ASSERT_TRUE(music().isPlaying());
  ASSERT_EQ(music().clip, menuTrack);
  ASSERT_TRUE(StartLevel());
  // From the start of the run until well into its own track, the menu track never plays again.
  int heldFrames = 0, menuTrackFrames = 0;
  for (int i = 0; i < 200; ++i) {
    engine->Frame();
    if (engine::Time::timeScale() == 0.0f) ++heldFrames;
    if (music().isPlaying() && music().clip == menuTrack) ++menuTrackFrames;
  }
  EXPECT_GT(heldFrames, 30);
  EXPECT_EQ(engine::Time::timeScale(), 1.0f);
  EXPECT_EQ(menuTrackFrames, 0);
  EXPECT_TRUE(music().isPlaying());  // the in-game track
}

}  // namespace
}  // namespace tidewing
