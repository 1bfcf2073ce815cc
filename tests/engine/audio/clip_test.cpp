/*
 * Checks how sound clips are loaded and built. The loading tests write real WAV and Ogg Vorbis
 * files into a temporary asset folder and load them by path without extension, covering format,
 * length, sharing and failure. A separate test passes raw samples straight to Create and needs no
 * files.
 */
#include <sndfile.h>

#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/io/resources.h"
#include "sounds.h"

namespace {

using engine::AudioClip;
using engine::Resources;

// The asset folder is shared by the whole process, so the previous one is kept and put back after
// each test; otherwise later tests would look in this one's folder.
class ClipLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = Resources::AssetFolder();
    std::filesystem::create_directories(dir_ / "Sounds" / "Music");
    Resources::SetAssetFolder(dir_.path());
  }
  void TearDown() override { Resources::SetAssetFolder(previous_); }
  test::TempDir dir_;
  std::filesystem::path previous_;
};

TEST_F(ClipLoading, WavAndOggLoadByPathOnceAndAreShared) {
  test::WriteWav(dir_ / "Sounds" / "Beep.wav", test::Sine(0.25f, 440.0f, 22050), 1, 22050);
  {
    // A stereo Ogg Vorbis track, as the music is shipped.
    SF_INFO info{};
    // libsndfile needs rate, channels and format filled in before it opens a file for writing.
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* f = sf_open((dir_ / "Sounds" / "Music" / "Military Tension.ogg").c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    std::vector<int16_t> pcm = test::Sine(1.5f, 220.0f, 44100, 2);
    // The samples are interleaved and this call counts frames, so a stereo buffer has half as many
    // frames as values.
    sf_writef_short(f, pcm.data(), static_cast<sf_count_t>(pcm.size() / 2));
    sf_close(f);
  }

  auto beep = Resources::Load<AudioClip>("Sounds/Beep");
  ASSERT_NE(beep, nullptr);
  EXPECT_EQ(beep->name(), "Beep");
  EXPECT_EQ(beep->channels(), 1);
  EXPECT_EQ(beep->frequency(), 22050);
  // A quarter second at 22050 Hz is 5512.5 samples; the integer division expects 5512, hence the
  // tolerance on the length below.
  EXPECT_EQ(beep->samples(), 22050 / 4);
  EXPECT_NEAR(beep->length(), 0.25f, 1e-4f);
  // Compares pointers: the second load must return the same clip, not an equal copy.
  EXPECT_EQ(Resources::Load<AudioClip>("Sounds/Beep"), beep);

  auto music = Resources::Load<AudioClip>("Sounds/Music/Military Tension");
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(music->name(), "Military Tension");
  EXPECT_EQ(music->channels(), 2);
  EXPECT_NEAR(music->length(), 1.5f, 0.01f);
  // Decoded, not silence.
  int16_t peak = 0;
  for (int16_t s : music->data()) peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(s)));
  EXPECT_GT(peak, 8000);
}

TEST_F(ClipLoading, MissingOrDamagedFilesGiveNull) {
  std::ofstream(dir_ / "Sounds" / "Broken.wav") << "RIFF but not really a sound";
  engine::LogCapture log;
  EXPECT_EQ(Resources::Load<AudioClip>("Sounds/Nothing"), nullptr);
  // A missing file is silent, while the damaged one below must log exactly one error.
  EXPECT_EQ(log.Lines().size(), 0u);
  EXPECT_EQ(Resources::Load<AudioClip>("Sounds/Broken"), nullptr);
  EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 1);
  EXPECT_EQ(Resources::Load<AudioClip>("../Sounds/Beep"), nullptr);
}

// Each refused case breaks one rule: 11 samples do not split into stereo frames, 12 split evenly
// into 3 channels so only the channel count is at fault, and the last has a zero rate. Each logs
// one error.
TEST(AudioClip, CreateChecksItsShape) {
  engine::LogCapture log;
  EXPECT_NE(AudioClip::Create("ok", std::vector<int16_t>(10), 2, 8000), nullptr);
  EXPECT_EQ(AudioClip::Create("odd", std::vector<int16_t>(11), 2, 8000), nullptr);
  EXPECT_EQ(AudioClip::Create("channels", std::vector<int16_t>(12), 3, 8000), nullptr);
  EXPECT_EQ(AudioClip::Create("rate", std::vector<int16_t>(12), 1, 0), nullptr);
  EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 3);
}

}  // namespace
