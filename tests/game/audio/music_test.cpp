/*
 * Checks music fades, volume limits and sound effect channels by stepping the engine and reading
 * the resulting audio state. Calls to MusicManager act on a shared emitter, and the fixture looks
 * up its AudioSource and MusicPlayer again at each use. Fades advance as frames run, so a test
 * starts one, steps part of its length and compares the volume with the expected point. The last
 * test adds an AudioManager and relaunches to check that the sound switch persists.
 */
#include "game/audio/music_manager.h"

#include "../game_fixture.h"
#include "game/audio/audio_manager.h"

namespace tidewing {
namespace {

class MusicTest : public testing::GameFixture {
 protected:
  std::shared_ptr<engine::AudioClip> Tone(const char* name) {
    // Four seconds of constant mono samples, longer than the stretch for which a test here plays
    // one track.
    return engine::AudioClip::Create(name, std::vector<int16_t>(44100 * 4, 2000), 1, 44100);
  }
  engine::AudioSource& source() { return *MusicManager::getMusicEmitter().GetComponent<engine::AudioSource>(); }
  MusicPlayer& player() { return MusicManager::getMusicPlayer(); }
  // Adding 0.5 rounds to the nearest frame at 60 per second; 0.55 s gives 33 frames even if the
  // float product falls just short of 33.
  void Seconds(float s) { engine->RunFrames(static_cast<int>(s * 60.0f + 0.5f)); }
};

TEST_F(MusicTest, FadeInFromSilenceFollowsTheCubicCurve) {
  MusicManager::setVolume(0.8f, 0.0f);
  MusicManager::play(Tone("A"), 1.0f, 2.0f);
  EXPECT_EQ(source().volume, 0.0f);
  EXPECT_TRUE(source().isPlaying());
  Seconds(1.0f);
  EXPECT_NEAR(source().volume, 0.4f, 0.02f);  // half way at half the fade
  // That makes 2.1 s, past the 2 s fade, so the volume can be compared with the full 0.8.
  Seconds(1.1f);
  EXPECT_FLOAT_EQ(source().volume, 0.8f);
  EXPECT_EQ(player().status, MusicPlayer::MusicPlayerStatus::Playing);
  EXPECT_EQ(MusicManager::getMusicEmitter().name, "Music Emitter - A");
}

TEST_F(MusicTest, ANewTrackWaitsForTheOldOneToFadeOut) {
  MusicManager::setVolume(1.0f, 0.0f);
  MusicManager::play(Tone("A"), 0.0f, 0.0f);
  engine->Frame();
  MusicManager::play(Tone("B"), 1.0f, 1.0f);
  Seconds(0.5f);
  EXPECT_NEAR(source().volume, 0.5f, 0.03f);
  EXPECT_EQ(source().clip->name(), "A");
  // At 1.05 s the one-second fade-out is over, and B has just begun its own fade-in.
  Seconds(0.55f);
  EXPECT_EQ(source().clip->name(), "B");
  EXPECT_EQ(player().status, MusicPlayer::MusicPlayerStatus::FadingIn);
  Seconds(1.05f);
  EXPECT_FLOAT_EQ(source().volume, 1.0f);
}

TEST_F(MusicTest, StopVolumeLimitsAndEasedChanges) {
  MusicManager::play(Tone("A"), 0.0f, 0.0f);
  engine->Frame();
  MusicManager::stop(0.0f);
  engine->Frame();
  EXPECT_FALSE(source().isPlaying());
  EXPECT_EQ(source().volume, 0.0f);
  MusicManager::setVolume(1.5f, 0.0f);
  EXPECT_EQ(player().volume, 1.0f);
  MusicManager::setVolume(-1.0f, 0.0f);
  EXPECT_EQ(player().volume, 0.0f);
  // The eased change starts from the source's volume, not the player's 0: half way from 0.2 to 0.8
  // is 0.5, where a start from 0 would give 0.4.
  source().volume = 0.2f;
  MusicManager::setVolume(0.8f, 2.0f);
  Seconds(1.0f);
  EXPECT_NEAR(source().volume, 0.5f, 0.02f);
  Seconds(1.1f);
  EXPECT_FLOAT_EQ(source().volume, 0.8f);
  engine::LogCapture log;
  MusicManager::play("Sounds/Music/Nowhere", 1.0f, 1.0f);
  EXPECT_EQ(log.Count("Could not find music \"Sounds/Music/Nowhere\" in Resources folder."), 1);
}

TEST_F(MusicTest, EffectsAlternateChannelsAndTheSwitchIsRemembered) {
  engine::GameObject& go = engine::GameObject::Create("_AudioManager");
  // With playOnAwake off, a channel found playing later was started by an effect.
  go.AddComponent<engine::AudioSource>().playOnAwake = false;
  go.AddComponent<engine::AudioSource>().playOnAwake = false;
  auto& audio = go.AddComponent<AudioManager>();
  audio.guiTap = Tone("tap");
  engine->Frame();
  EXPECT_EQ(engine::AudioListener::volume(), 1.0f);  // fresh install: sound on
  auto channels = go.GetComponents<engine::AudioSource>();
  audio.PlaySoundEffect(SoundEffects::GUITapSoundEffect);
  EXPECT_EQ(audio.nextSoundEffectsAudioIndex, 1);
  audio.PlaySoundEffect(SoundEffects::GUITapSoundEffect);
  audio.PlaySoundEffect(SoundEffects::GUITapSoundEffect);
  EXPECT_EQ(audio.nextSoundEffectsAudioIndex, 1);  // channels 0, 1, 0
  EXPECT_TRUE(channels[0]->isPlaying() && channels[1]->isPlaying());
  audio.SetAudioOn(false);
  EXPECT_EQ(engine::AudioListener::volume(), 0.0f);
  audio.PlayBackgroundMusic(MusicState::Menu);
  std::string firstTrack = MusicManager::getMusicEmitter().name;
  audio.PlayBackgroundMusic(MusicState::Menu);  // a second request for the menu track changes nothing
  EXPECT_EQ(MusicManager::getMusicPlayer().status, MusicPlayer::MusicPlayerStatus::FadingIn);
  // The new manager must read the stored switch, since audioOn is not set on it here.
  Relaunch();
  engine::GameObject& again = engine::GameObject::Create("_AudioManager");
  auto& audio2 = again.AddComponent<AudioManager>();
  engine->Frame();
  EXPECT_FALSE(audio2.audioOn);
  EXPECT_EQ(engine::AudioListener::volume(), 0.0f);
}

}  // namespace
}  // namespace tidewing
