// Without a sound card: the Null mixer renders each frame's worth into nothing, and without any mixer (None)
// sources are data. Either way game logic sees the same playback by frame time.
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

class Headless : public ::testing::TestWithParam<AudioBackend> {
 protected:
  void SetUp() override {
    test::ResetListener();
    AudioSystem::SetBackend(GetParam());
    engine_ = std::make_unique<engine::Engine>();  // 1/60 s frames
    ASSERT_EQ(engine_->GetSubsystem<AudioSystem>().backend(), GetParam());
    clip_ = AudioClip::Create("half-second", test::Sine(0.5f, 300.0f), 1, 44100);
  }
  void TearDown() override {
    engine_.reset();
    test::ResetListener();
  }
  AudioSource& NewSource() {
    AudioSource& s = GameObject::Create("Speaker").AddComponent<AudioSource>();
    s.clip = clip_;
    return s;
  }
  std::unique_ptr<engine::Engine> engine_;
  std::shared_ptr<AudioClip> clip_;
};

TEST_P(Headless, PlaybackAdvancesWithFrameTimeAndEndsWithTheClip) {
  AudioSource& s = NewSource();
  AudioSource& looping = NewSource();
  looping.loop = true;
  s.Play();
  looping.Play();
  engine_->RunFrames(12);
  EXPECT_NEAR(s.time(), 0.2f, 0.002f);

  s.Pause();
  engine_->RunFrames(6);
  EXPECT_NEAR(s.time(), 0.2f, 0.002f);
  s.UnPause();

  // Real time: a time scale of 0 does not hold sound (the listener's pause does).
  engine::Time::SetTimeScale(0.0f);
  engine_->RunFrames(6);
  EXPECT_NEAR(s.time(), 0.3f, 0.002f);
  AudioListener::SetPause(true);
  engine_->RunFrames(6);
  EXPECT_NEAR(s.time(), 0.3f, 0.002f);
  EXPECT_TRUE(s.isPlaying());
  AudioListener::SetPause(false);
  engine::Time::SetTimeScale(1.0f);

  engine_->RunFrames(10);  // 0.4666 s
  EXPECT_TRUE(s.isPlaying());
  engine_->RunFrames(3);  // past 0.5 s
  EXPECT_FALSE(s.isPlaying());
  EXPECT_TRUE(looping.isPlaying());
  // 43 frames, 6 of them held by the listener.
  EXPECT_NEAR(looping.time(), std::fmod(37.0f / 60.0f, 0.5f), 0.003f);
}

TEST_P(Headless, AClipAtAPointIsParkedAfterItsLength) {
  AudioSource* s = AudioSource::PlayClipAtPoint(clip_, engine::Vector3(3, 0, 0));
  ASSERT_NE(s, nullptr);
  engine::Ref<GameObject> object = &s->gameObject();
  engine_->RunFrames(29);
  EXPECT_TRUE(object);
  engine_->RunFrames(3);
  EXPECT_FALSE(object && object->activeSelf());
}

TEST_P(Headless, PitchChangesTheSpeed) {
  AudioSource& s = NewSource();
  s.pitch = 2.0f;
  s.Play();
  engine_->RunFrames(6);
  EXPECT_NEAR(s.time(), 0.2f, 0.003f);
}

INSTANTIATE_TEST_SUITE_P(Backends, Headless, ::testing::Values(AudioBackend::Null, AudioBackend::None),
                         [](const auto& info) { return info.param == AudioBackend::Null ? "Null" : "None"; });

TEST(AudioStartUp, TheDefaultBackendNeverFailsAndSaysAtMostOneLine) {
  AudioSystem::SetBackend(AudioBackend::Auto);
  engine::LogCapture log;
  {
    engine::Engine engine;
    AudioSystem& audio = engine.GetSubsystem<AudioSystem>();
    EXPECT_NE(audio.backend(), AudioBackend::Auto);
    EXPECT_NE(audio.backend(), AudioBackend::Loopback);
    AudioSource& s = GameObject::Create("Speaker").AddComponent<AudioSource>();
    s.volume = 0.0f;  // a machine with a sound card stays quiet
    s.clip = AudioClip::Create("tick", test::Sine(0.05f, 1000.0f), 1, 44100);
    s.Play();
    engine.RunFrames(10);
  }
  EXPECT_LE(log.Lines().size(), 1u);
  EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning) + log.CountLevel(engine::LogLevel::Error), 0);
}

}  // namespace
