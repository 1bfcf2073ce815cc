/*
 * Checks that the frame cap and the two volumes survive a relaunch, reach the engine, and read as
 * allowed values when the stored ones are out of range. A test launches the game, changes settings
 * through their managers and compares the stored choice with what the engine uses.
 */
#include "../game_fixture.h"
#include "engine/audio/audio.h"
#include "engine/core/frame_pacer.h"
#include "game/audio/audio_manager.h"
#include "game/core/game_settings.h"
#include "game/game.h"

namespace tidewing {
namespace {

class SettingsTest : public testing::GameFixture {
 protected:
  // The frame cap and channel volumes are static engine state that outlives a test, so they go
  // back to their defaults here.
  void TearDown() override {
    engine::FramePacer::SetTargetFrameRate(0);
    engine::AudioListener::SetChannelVolume(engine::AudioChannel::Music, 1.0f);
    engine::AudioListener::SetChannelVolume(engine::AudioChannel::Effects, 1.0f);
    GameFixture::TearDown();
  }
  void LaunchGame() {
    ASSERT_TRUE(Launch(*engine, {}));
    engine->RunFrames(2);
    ASSERT_TRUE(AudioManager::instance);
  }
};

TEST_F(SettingsTest, FrameCapAndVolumesAreRememberedAndApplied) {
  LaunchGame();
  EXPECT_EQ(GameSettings::FrameCap(), 0);  // no cap until the player picks one
  GameSettings::SetFrameCap(30);
  EXPECT_EQ(engine::FramePacer::targetFrameRate(), 30);
  AudioManager::instance->SetMusicVolume(0.25f);
  AudioManager::instance->SetEffectsVolume(0.75f);
  engine::Preferences::Save();

  Relaunch();
  // Clearing the pacer first means that the 30 found below can only come from the remembered
  // setting.
  engine::FramePacer::SetTargetFrameRate(0);
  LaunchGame();
  GameSettings::Apply();
  EXPECT_EQ(engine::FramePacer::targetFrameRate(), 30);
  EXPECT_FLOAT_EQ(engine::AudioListener::channelVolume(engine::AudioChannel::Music), 0.25f);
  EXPECT_FLOAT_EQ(engine::AudioListener::channelVolume(engine::AudioChannel::Effects), 0.75f);

  // The command line's cap holds for the launch without changing what is remembered.
  GameSettings::OverrideFrameCap(0);
  EXPECT_EQ(engine::FramePacer::targetFrameRate(), 0);
  EXPECT_EQ(GameSettings::FrameCap(), 30);
}

TEST_F(SettingsTest, StoredValuesOutsideTheirRangesReadAsSafeOnes) {
  // An unknown cap reads as 0, no cap, while volumes go to the nearest end of 0 to 1: 4.0 becomes
  // 1 and -1.0 becomes 0.
  engine::Preferences::SetInt("FrameCap", 7);
  engine::Preferences::SetFloat("MusicVolume", 4.0f);
  engine::Preferences::SetFloat("EffectsVolume", -1.0f);
  LaunchGame();
  EXPECT_EQ(GameSettings::FrameCap(), 0);
  EXPECT_EQ(AudioManager::instance->MusicVolume(), 1.0f);
  EXPECT_EQ(AudioManager::instance->EffectsVolume(), 0.0f);
  // The choices go round 30, 60, 0 and back to 30; a value outside the ring, such as 45, starts
  // again at 30.
  EXPECT_EQ(GameSettings::NextFrameCap(30), 60);
  EXPECT_EQ(GameSettings::NextFrameCap(60), 0);
  EXPECT_EQ(GameSettings::NextFrameCap(0), 30);
  EXPECT_EQ(GameSettings::NextFrameCap(45), 30);
}

}  // namespace
}  // namespace tidewing
