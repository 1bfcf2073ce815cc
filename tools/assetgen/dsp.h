// Small synthesis kit for the sound and music generators: oscillators, envelopes, filters, a reverb,
// and 16-bit WAV / Ogg Vorbis output through libsndfile.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace assetgen {

constexpr int kSampleRate = 44100;
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

using Samples = std::vector<float>;

inline double MidiToHz(double midi) {
  return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}
inline size_t SecondsToFrames(double s) {
  return s <= 0.0 ? 0 : size_t(std::llround(s * kSampleRate));
}

// Sine of a phase given in cycles, from a table (the synthesis loops call it millions of times).
float SinCycles(float phase);

// Linear attack, exponential-ish decay to sustain, linear release after `length` seconds.
struct Adsr {
  float attack = 0.01f, decay = 0.1f, sustain = 0.7f, release = 0.1f;
  float At(float t, float length) const;
  float Tail() const { return release; }
};

// Band-limited sawtooth (PolyBLEP), output in [-1, 1].
class Saw {
 public:
  explicit Saw(float phase = 0.0f) : phase_(phase) {}
  float Next(float hz);

 private:
  float phase_;
};

// Band-limited square/pulse (two PolyBLEP saws).
class Pulse {
 public:
  explicit Pulse(float width = 0.5f, float phase = 0.0f) : width_(width), a_(phase), b_(phase + width) {}
  float Next(float hz);

 private:
  float width_;
  Saw a_, b_;
};

// Topology-preserving state-variable filter.
class Svf {
 public:
  void Set(float cutoffHz, float q);
  // Runs one sample; read Low(), Band(), High() afterwards.
  void Run(float x);
  float Low() const { return lp_; }
  float Band() const { return bp_; }
  float High() const { return hp_; }

 private:
  float g_ = 0.1f, k_ = 1.0f, a1_ = 0, a2_ = 0, a3_ = 0;
  float ic1_ = 0, ic2_ = 0, lp_ = 0, bp_ = 0, hp_ = 0;
};

class OnePole {
 public:
  void SetLowpass(float cutoffHz);
  float Low(float x) { return z_ += a_ * (x - z_); }
  float High(float x) { return x - Low(x); }

 private:
  float a_ = 0.5f, z_ = 0.0f;
};

// White noise in [-1, 1).
class Noise {
 public:
  explicit Noise(uint64_t seed) : s_(uint32_t(seed ^ (seed >> 32)) | 1u) {}
  float Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return float(int32_t(s_)) * (1.0f / 2147483648.0f);
  }

 private:
  uint32_t s_;
};

// Stereo room reverb: parallel damped combs into allpasses, a slightly different set per side.
class Reverb {
 public:
  Reverb(float roomSize, float damping, int stereoSpread = 23);
  // Adds the wet signal of the mono `in` to `left` / `right` with gain `wet`.
  void Process(const Samples& in, Samples& left, Samples& right, float wet);

 private:
  struct Comb {
    std::vector<float> buf;
    size_t pos = 0;
    float store = 0;
  };
  struct Allpass {
    std::vector<float> buf;
    size_t pos = 0;
  };
  float feedback_, damp_;
  std::vector<Comb> combs_[2];
  std::vector<Allpass> allpasses_[2];
};

float Peak(const Samples& s);
float Rms(const Samples& s);
// Scales so the peak magnitude is `peak`.
void NormalizePeak(Samples& s, float peak);
void NormalizePeak(Samples& l, Samples& r, float peak);
// Short fades at both ends so a one-shot starts and stops at zero.
void FadeEnds(Samples& s, float fadeInSeconds, float fadeOutSeconds);
// Mixes `src` into `dst` at `offset` with `gain`, growing `dst` if needed.
void MixInto(Samples& dst, const Samples& src, size_t offset, float gain);

bool WriteWav16(const std::filesystem::path& path, const Samples& mono, std::string* error);
// Ogg Vorbis, stereo; `quality` in 0..1. The stream serial number is fixed afterwards so the bytes repeat.
bool WriteOggStereo(const std::filesystem::path& path, const Samples& left, const Samples& right,
                    double quality, std::string* error);
// Rewrites every page's stream serial number and checksum; false when the data is not an Ogg stream.
bool FixOggSerial(std::vector<uint8_t>& bytes, uint32_t serial);

}  // namespace assetgen
