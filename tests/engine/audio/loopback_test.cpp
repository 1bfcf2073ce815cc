// Sources and listener heard through the loopback mixer, which renders only when the test asks.
#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/core/core.h"
#include "sounds.h"

namespace {

using engine::AudioBackend;
using engine::AudioClip;
using engine::AudioListener;
using engine::AudioSource;
using engine::AudioSystem;
using engine::GameObject;
using engine::Vector3;

class Loopback : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetListener();
    AudioSystem::SetBackend(AudioBackend::Loopback);
    engine_ = std::make_unique<engine::Engine>();
    audio_ = &engine_->GetSubsystem<AudioSystem>();
    ASSERT_EQ(audio_->backend(), AudioBackend::Loopback);
    clip_ = AudioClip::Create("tone", test::Sine(0.5f, 440.0f), 1, 44100);
  }
  void TearDown() override {
    engine_.reset();
    test::ResetListener();
  }

  AudioSource& NewSource(const std::string& name = "Speaker") {
    GameObject& o = GameObject::Create(name);
    AudioSource& s = o.AddComponent<AudioSource>();
    s.clip = clip_;
    return s;
  }
  // Past the mixer's fade of a gain change.
  std::vector<float> Settled(int frames = 2048) {
    audio_->Render(2048);
    return audio_->Render(frames);
  }

  std::unique_ptr<engine::Engine> engine_;
  AudioSystem* audio_ = nullptr;
  std::shared_ptr<AudioClip> clip_;
};

TEST_F(Loopback, APlayingSourceIsHeardAndTheListenerVolumeSilencesEverything) {
  AudioSource& a = NewSource();
  AudioSource& b = NewSource("Other");
  EXPECT_EQ(test::Peak(audio_->Render(1024)), 0.0f);
  a.Play();
  b.Play();
  engine_->Frame();
  EXPECT_TRUE(a.isPlaying());
  EXPECT_GT(test::Peak(audio_->Render(1024)), 0.2f);

  AudioListener::SetVolume(0.0f);
  EXPECT_EQ(test::Peak(Settled()), 0.0f);
  EXPECT_TRUE(a.isPlaying());

  AudioListener::SetVolume(1.0f);
  EXPECT_GT(test::Peak(Settled()), 0.2f);

  // The start option's mute holds even when the game turns its sound on.
  AudioListener::SetMuted(true);
  AudioListener::SetVolume(1.0f);
  EXPECT_EQ(test::Peak(Settled()), 0.0f);
  AudioListener::SetMuted(false);
  EXPECT_GT(test::Peak(Settled()), 0.2f);

  // A muted or silent source does not add to the mix.
  a.volume = 0.0f;
  b.mute = true;
  engine_->Frame();
  EXPECT_EQ(test::Peak(Settled()), 0.0f);
}

TEST_F(Loopback, EachChannelHasItsOwnVolume) {
  AudioSource& music = NewSource("Music");
  music.channel = engine::AudioChannel::Music;
  music.loop = true;
  AudioSource& shot = NewSource("Shot");
  shot.loop = true;
  music.Play();
  engine_->Frame();
  float musicAlone = test::Peak(Settled());
  ASSERT_GT(musicAlone, 0.2f);

  AudioListener::SetChannelVolume(engine::AudioChannel::Music, 0.5f);
  engine_->Frame();
  EXPECT_NEAR(test::Peak(Settled()), musicAlone * 0.5f, 0.02f);
  AudioListener::SetChannelVolume(engine::AudioChannel::Music, 0.0f);
  engine_->Frame();
  EXPECT_EQ(test::Peak(Settled()), 0.0f);

  // Effects go on at their own volume while the music is silent.
  shot.Play();
  engine_->Frame();
  EXPECT_GT(test::Peak(Settled()), 0.2f);
  AudioListener::SetChannelVolume(engine::AudioChannel::Effects, 0.0f);
  engine_->Frame();
  EXPECT_EQ(test::Peak(Settled()), 0.0f);
}

TEST_F(Loopback, PauseHoldsThePositionAndUnPauseContinuesFromThere) {
  AudioSource& s = NewSource();
  s.Play();
  audio_->Render(4410);
  EXPECT_NEAR(s.time(), 0.1f, 0.001f);
  s.Pause();
  EXPECT_FALSE(s.isPlaying());
  EXPECT_TRUE(s.isPaused());
  float held = s.time();
  EXPECT_EQ(test::Peak(Settled(4096)), 0.0f);
  engine_->RunFrames(5);
  EXPECT_FLOAT_EQ(s.time(), held);

  s.UnPause();
  EXPECT_TRUE(s.isPlaying());
  EXPECT_GT(test::Peak(audio_->Render(2205)), 0.2f);
  EXPECT_NEAR(s.time(), held + 0.05f, 0.001f);
}

TEST_F(Loopback, PlayStartsFromTheBeginningAgain) {
  AudioSource& s = NewSource();
  s.Play();
  audio_->Render(8820);
  EXPECT_NEAR(s.time(), 0.2f, 0.001f);
  s.Play();
  EXPECT_EQ(s.timeSamples(), 0);
  audio_->Render(441);
  EXPECT_NEAR(s.time(), 0.01f, 0.001f);

  // Also from a pause.
  s.Pause();
  s.Play();
  EXPECT_TRUE(s.isPlaying());
  EXPECT_EQ(s.timeSamples(), 0);
}

TEST_F(Loopback, ASourceEndsWithItsClipUnlessItLoops) {
  AudioSource& once = NewSource();
  AudioSource& looping = NewSource("Loop");
  looping.loop = true;
  once.Play();
  looping.Play();
  audio_->Render(44100 * 3 / 2);  // three clip lengths
  engine_->Frame();
  EXPECT_FALSE(once.isPlaying());
  EXPECT_EQ(once.time(), 0.0f);
  EXPECT_TRUE(looping.isPlaying());
  EXPECT_NEAR(looping.time(), 0.0f, 0.01f);  // 1.5 s into a 0.5 s clip
  EXPECT_GT(test::Peak(audio_->Render(1024)), 0.2f);
  looping.Stop();
  EXPECT_FALSE(looping.isPlaying());
  EXPECT_EQ(test::Peak(Settled()), 0.0f);
  EXPECT_EQ(audio_->mixerVoicesInUse(), 0);
}

TEST_F(Loopback, AClipAtAPointFreesItsSourceWhenDoneAndTheNextOneUsesItAgainAsNew) {
  AudioSource* s = AudioSource::PlayClipAtPoint(clip_, Vector3(0, 0, 2), 0.8f);
  ASSERT_NE(s, nullptr);
  s->pitch = 2.0f;
  s->loop = false;
  s->channel = engine::AudioChannel::Music;
  engine::Ref<GameObject> object = &s->gameObject();
  engine_->Frame();
  EXPECT_TRUE(object && object->activeSelf());
  EXPECT_EQ(audio_->mixerVoicesInUse(), 1);
  EXPECT_GT(test::Peak(audio_->Render(2048)), 0.1f);
  audio_->Render(44100 / 2);
  engine_->Frame();
  ASSERT_TRUE(object);
  EXPECT_FALSE(object->activeSelf());
  EXPECT_EQ(audio_->mixerVoicesInUse(), 0);
  EXPECT_EQ(AudioSource::PlayClipAtPoint(nullptr, Vector3(0.0f)), nullptr);

  AudioSource* again = AudioSource::PlayClipAtPoint(clip_, Vector3(1, 0, 0), 0.5f);
  ASSERT_EQ(again, s);
  EXPECT_TRUE(object->activeSelf());
  EXPECT_TRUE(again->isPlaying());
  EXPECT_EQ(again->pitch, 1.0f);
  EXPECT_EQ(again->channel, engine::AudioChannel::Effects);
  EXPECT_EQ(again->volume, 0.5f);
  EXPECT_EQ(again->transform().position(), Vector3(1, 0, 0));
  engine_->Frame();
  EXPECT_EQ(audio_->mixerVoicesInUse(), 1);
  // The mixer's source kept the clip's buffer: the sound plays again from its start.
  EXPECT_GT(test::Peak(audio_->Render(2048)), 0.05f);
}

TEST_F(Loopback, ListenerPauseHoldsEverySoundExceptThoseThatIgnoreIt) {
  AudioSource& s = NewSource();
  AudioSource& ui = NewSource("Menu");
  ui.ignoreListenerPause = true;
  ui.volume = 0.0f;
  s.Play();
  ui.Play();
  audio_->Render(4410);
  AudioListener::SetPause(true);
  float held = s.time();
  EXPECT_EQ(test::Peak(Settled()), 0.0f);
  EXPECT_TRUE(s.isPlaying());  // the listener holds it; the source still plays
  EXPECT_FLOAT_EQ(s.time(), held);
  EXPECT_GT(ui.time(), 0.1f + 4096.0f / 44100.0f - 0.001f);

  // A source started during the pause waits for the listener too.
  AudioSource& late = NewSource("Late");
  late.Play();
  audio_->Render(1024);
  EXPECT_EQ(late.time(), 0.0f);

  AudioListener::SetPause(false);
  EXPECT_GT(test::Peak(audio_->Render(1024)), 0.2f);
  EXPECT_NEAR(s.time(), held + 1024.0f / 44100.0f, 0.001f);
  EXPECT_NEAR(late.time(), 1024.0f / 44100.0f, 0.001f);
}

TEST_F(Loopback, ASourceOnADeactivatedObjectStops) {
  AudioSource& s = NewSource();
  s.playOnAwake = false;
  s.Play();
  s.gameObject().SetActive(false);
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(test::Peak(Settled()), 0.0f);
  EXPECT_EQ(audio_->mixerVoicesInUse(), 0);

  engine::LogCapture log;
  s.Play();
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning), 1);

  // Back on, a source that plays on awake starts again from the beginning.
  s.playOnAwake = true;
  s.gameObject().SetActive(true);
  EXPECT_TRUE(s.isPlaying());
  EXPECT_EQ(s.timeSamples(), 0);
}

TEST_F(Loopback, OneShotsOverlapAndStopWithTheirSource) {
  AudioSource& s = NewSource();
  s.clip = nullptr;
  s.Play();  // no clip: nothing
  EXPECT_FALSE(s.isPlaying());
  s.PlayOneShot(clip_);
  s.PlayOneShot(clip_, 0.5f);
  EXPECT_TRUE(s.isPlaying());
  EXPECT_EQ(audio_->mixerVoicesInUse(), 2);
  EXPECT_GT(test::Peak(audio_->Render(1024)), 0.3f);  // two tones in phase add up
  s.Stop();
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(audio_->mixerVoicesInUse(), 0);
}

TEST_F(Loopback, ThreeDSourcesArePlacedAroundTheListener) {
  auto levels = [&](const Vector3& position, float blend) {
    AudioSource& s = NewSource();
    s.spatialBlend = blend;
    s.loop = true;
    s.transform().SetPosition(position);
    s.Play();
    engine_->Frame();
    std::vector<float> out = Settled(4096);
    s.Stop();
    engine_->Frame();
    return std::pair{test::Peak(out, 0), test::Peak(out, 1)};
  };
  // No listener and no camera: the origin hears, looking along +Z with +X on its right.
  auto [l1, r1] = levels(Vector3(5, 0, 0), 1.0f);
  EXPECT_GT(r1, 2.0f * l1);
  auto [l2, r2] = levels(Vector3(-5, 0, 0), 1.0f);
  EXPECT_GT(l2, 2.0f * r2);
  // 2D ignores the position.
  auto [l3, r3] = levels(Vector3(5, 0, 0), 0.0f);
  EXPECT_NEAR(l3, r3, 0.01f);
  // Farther is quieter.
  auto [l4, r4] = levels(Vector3(0, 0, 4), 1.0f);
  auto [l5, r5] = levels(Vector3(0, 0, 40), 1.0f);
  EXPECT_GT(l4 + r4, 4.0f * (l5 + r5));

  // The camera hears when there is no listener; a listener component wins over it.
  GameObject& camera = GameObject::Create("Camera");
  camera.tag = "MainCamera";
  camera.transform().SetEulerAngles(Vector3(0, 180, 0));  // looking along -Z: +X is now on its left
  auto [l6, r6] = levels(Vector3(5, 0, 0), 1.0f);
  EXPECT_GT(l6, 2.0f * r6);
  GameObject& ears = GameObject::Create("Ears");
  ears.AddComponent<AudioListener>();
  ears.transform().SetPosition(Vector3(10, 0, 0));
  auto [l7, r7] = levels(Vector3(5, 0, 0), 1.0f);  // now on the listener's left
  EXPECT_GT(l7, 2.0f * r7);
  ears.SetActive(false);
  auto [l8, r8] = levels(Vector3(5, 0, 0), 1.0f);
  EXPECT_GT(l8, 2.0f * r8);
}

TEST_F(Loopback, AllListsTheSourcesOfTheLoadedScenes) {
  GameObject& manager = GameObject::Create("_AudioManager");
  AudioSource& m0 = manager.AddComponent<AudioSource>();
  AudioSource& m1 = manager.AddComponent<AudioSource>();
  AudioSource& level = NewSource("Level");
  AudioSource& off = NewSource("Off");
  off.gameObject().SetActive(false);
  EXPECT_EQ(AudioSource::All(), (std::vector<AudioSource*>{&m0, &m1, &level}));
  EXPECT_EQ(AudioSource::All(true), (std::vector<AudioSource*>{&m0, &m1, &level, &off}));
  EXPECT_EQ(manager.GetComponents<AudioSource>().size(), 2u);
}

// A long track streams from its file: it plays from any point, loops back to its start, and a track that
// does not loop ends.
TEST_F(Loopback, LongTracksStreamFromTheirFile) {
  constexpr int kRate = 8000;
  test::TempDir dir;
  // 12 s: 11 s of silence, then a tone.
  std::vector<int16_t> samples(static_cast<size_t>(11 * kRate), 0);
  const std::vector<int16_t> tone = test::Sine(1.0f, 440.0f, kRate);
  samples.insert(samples.end(), tone.begin(), tone.end());
  const auto file = dir / "Track.wav";
  test::WriteWav(file, samples, 1, kRate);
  std::shared_ptr<AudioClip> track = AudioClip::Load(file);
  ASSERT_NE(track, nullptr);
  EXPECT_TRUE(track->streamed());
  EXPECT_TRUE(track->data().empty());
  EXPECT_EQ(track->samples(), 12 * kRate);

  AudioSource& music = NewSource("Music");
  music.clip = track;
  music.loop = true;
  music.Play();
  engine_->Frame();
  EXPECT_EQ(test::Peak(Settled(4096)), 0.0f);  // the silent start
  music.SetTime(11.2f);
  engine_->Frame();
  EXPECT_GT(test::Peak(Settled(4096)), 0.2f);
  EXPECT_NEAR(music.time(), 11.2f + 6144.0f / 44100.0f, 0.05f);
  // Past the end the loop starts again in the silence, the mixer being fed a frame at a time.
  for (int i = 0; i < 40; ++i) {
    audio_->Render(44100 / 30);
    engine_->Frame();
  }
  EXPECT_TRUE(music.isPlaying());
  EXPECT_LT(music.time(), 1.0f);
  EXPECT_EQ(test::Peak(Settled(4096)), 0.0f);

  music.loop = false;
  music.Play();
  music.SetTime(11.5f);
  engine_->Frame();
  EXPECT_GT(test::Peak(Settled(2048)), 0.2f);
  for (int i = 0; i < 30; ++i) {
    audio_->Render(44100 / 30);
    engine_->Frame();
  }
  EXPECT_FALSE(music.isPlaying());
}

}  // namespace
