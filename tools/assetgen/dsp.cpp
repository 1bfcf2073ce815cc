/*
 * Makes and shapes audio sample by sample, then levels, mixes and writes it as 16-bit WAV or Ogg
 * Vorbis. The oscillators, filters and reverb keep state from one call to the next, so a voice
 * needs its own objects and must feed its samples in time order. The buffer helpers work in place
 * on finished Samples. The Ogg writer ends by passing the file through FixOggSerial to keep its
 * bytes repeatable.
 */
#include "tools/assetgen/dsp.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

namespace assetgen {

namespace {

constexpr int kSinTableSize = 4096;

// The extra last entry lets SinCycles read the entry after i without wrapping. The static is built
// once, on first use, even when several threads call at the same time.
const std::array<float, kSinTableSize + 1>& SinTable() {
  static const std::array<float, kSinTableSize + 1> table = [] {
    std::array<float, kSinTableSize + 1> t{};
    for (int i = 0; i <= kSinTableSize; ++i)
      t[size_t(i)] = float(std::sin(2.0 * std::numbers::pi * i / kSinTableSize));
    return t;
  }();
  return table;
}

// Smooths the jump of a saw wave at its wrap. The value climbs from 0 to 1 during the last step
// before the wrap, starts again at -1 and returns to 0 one step later; elsewhere it is 0. With dt
// = 0 neither branch is taken, so nothing is divided by zero.
float PolyBlep(float t, float dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0f;
  }
  if (t > 1.0f - dt) {
    t = (t - 1.0f) / dt;
    return t * t + t + t + 1.0f;
  }
  return 0.0f;
}

}  // namespace

float SinCycles(float phase) {
  const auto& table = SinTable();
  // Subtracting the floor also wraps negative phases: -0.25 becomes 0.75, which is table position
  // 3072.
  float x = (phase - std::floor(phase)) * float(kSinTableSize);
  // A tiny negative phase can round up to exactly 1, giving x = 4096. The limit then keeps i at
  // 4095 with f = 1, which reads the last entry.
  int i = std::min(int(x), kSinTableSize - 1);
  float f = x - float(i);
  return table[size_t(i)] + (table[size_t(i) + 1] - table[size_t(i)]) * f;
}

// held gives the level while the note is on. After length the release starts from whatever level
// was reached, so a note let go during its attack does not jump up first.
float Adsr::At(float t, float length) const {
  auto held = [this](float u) {
    if (u < 0.0f) return 0.0f;
    if (u < attack) return u / attack;
    float d = (u - attack) / std::max(decay, 1e-4f);
    // After one decay time e^-4, about 2 percent, of the drop is left: a sustain of 0.5 has then
    // reached about 0.509.
    return sustain + (1.0f - sustain) * std::exp(-4.0f * d);
  };
  if (t < length) return held(t);
  float level = held(length);
  float r = (t - length) / std::max(release, 1e-4f);
  // The squared fall leaves a quarter of the level halfway through the release.
  return r >= 1.0f ? 0.0f : level * (1.0f - r) * (1.0f - r);
}

float Saw::Next(float hz) {
  // A step of at most half a cycle means one subtraction is enough to wrap the phase.
  float dt = std::clamp(hz / float(kSampleRate), 0.0f, 0.5f);
  float v = 2.0f * phase_ - 1.0f - PolyBlep(phase_, dt);
  phase_ += dt;
  if (phase_ >= 1.0f) phase_ -= 1.0f;
  return v;
}

float Pulse::Next(float hz) {
  // Half the difference of two saws at the same pitch steps between two levels and averages zero
  // over a cycle. The constant adds the mean of a pulse between -0.5 and 0.5: for width 0.25 that
  // is -0.25.
  return 0.5f * (a_.Next(hz) - b_.Next(hz)) + (width_ - 0.5f);
}

void Svf::Set(float cutoffHz, float q) {
  // The tangent below grows without bound towards half the sample rate, so the cutoff stops short
  // of it.
  float fc = std::clamp(cutoffHz, 10.0f, 0.45f * float(kSampleRate));
  g_ = std::tan(std::numbers::pi_v<float> * fc / float(kSampleRate));
  k_ = 1.0f / std::max(q, 0.05f);
  a1_ = 1.0f / (1.0f + g_ * (g_ + k_));
  a2_ = g_ * a1_;
  a3_ = g_ * a2_;
}

// Both outputs are computed from the old state before either state is updated, so the order
// matters. The outputs satisfy x = hp_ + k_ * bp_ + lp_.
void Svf::Run(float x) {
  float v3 = x - ic2_;
  float v1 = a1_ * ic1_ + a2_ * v3;
  float v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
  ic1_ = 2.0f * v1 - ic1_;
  ic2_ = 2.0f * v2 - ic2_;
  lp_ = v2;
  bp_ = v1;
  hp_ = x - k_ * v1 - v2;
}

void OnePole::SetLowpass(float cutoffHz) {
  // The cutoff limits keep a_ above 0 and at most about 0.954.
  a_ = 1.0f - std::exp(-kTwoPi * std::clamp(cutoffHz, 1.0f, 0.49f * float(kSampleRate)) / float(kSampleRate));
}

// A roomSize from 0 to 1 gives a feedback of 0.7 to 0.98, below 1 so that the echoes die away. The
// second side gets longer delays, 1126 instead of 1116 for a spread of 10, so the two channels
// differ.
Reverb::Reverb(float roomSize, float damping, int stereoSpread)
    : feedback_(roomSize * 0.28f + 0.7f), damp_(damping * 0.4f) {
  static const int kCombs[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
  static const int kAllpasses[] = {556, 441, 341, 225};
  for (int side = 0; side < 2; ++side) {
    int spread = side * stereoSpread;
    for (int c : kCombs) combs_[side].push_back({std::vector<float>(size_t(c + spread), 0.0f), 0, 0.0f});
    for (int a : kAllpasses) allpasses_[side].push_back({std::vector<float>(size_t(a + spread), 0.0f), 0});
  }
}

// Adds the wet signal to what left and right already hold. Only the shortest length is processed,
// so the input needs trailing silence for the tail to be heard. in must be a separate buffer,
// because the second side reads it after left has been written.
void Reverb::Process(const Samples& in, Samples& left, Samples& right, float wet) {
  const size_t n = std::min({in.size(), left.size(), right.size()});
  for (int side = 0; side < 2; ++side) {
    Samples& out = side == 0 ? left : right;
    auto& combs = combs_[side];
    auto& aps = allpasses_[side];
    for (size_t i = 0; i < n; ++i) {
      float x = in[i] * 0.015f;
      float acc = 0.0f;
      for (Comb& c : combs) {
        float y = c.buf[c.pos];
        // A one-pole lowpass inside the loop: high frequencies fade faster with each pass through
        // the delay.
        c.store = y * (1.0f - damp_) + c.store * damp_;
        c.buf[c.pos] = x + c.store * feedback_;
        if (++c.pos == c.buf.size()) c.pos = 0;
        acc += y;
      }
      // The combs ran side by side and were summed; these stages run in series, each fed by the
      // one before.
      for (Allpass& a : aps) {
        float b = a.buf[a.pos];
        float y = b - acc;
        a.buf[a.pos] = acc + b * 0.5f;
        if (++a.pos == a.buf.size()) a.pos = 0;
        acc = y;
      }
      out[i] += acc * wet;
    }
  }
}

float Peak(const Samples& s) {
  float p = 0.0f;
  for (float v : s) p = std::max(p, std::abs(v));
  return p;
}

float Rms(const Samples& s) {
  if (s.empty()) return 0.0f;
  double sum = 0.0;
  for (float v : s) sum += double(v) * double(v);
  return float(std::sqrt(sum / double(s.size())));
}

void NormalizePeak(Samples& s, float peak) {
  float p = Peak(s);
  // Near silence stays as it is, since the gain would be huge or a division by zero.
  if (p <= 1e-9f) return;
  float k = peak / p;
  for (float& v : s) v *= k;
}

// One gain for both channels keeps the stereo balance: peaks of 0.5 and 0.25 raised to 1 become 1
// and 0.5.
void NormalizePeak(Samples& l, Samples& r, float peak) {
  float p = std::max(Peak(l), Peak(r));
  if (p <= 1e-9f) return;
  float k = peak / p;
  for (float& v : l) v *= k;
  for (float& v : r) v *= k;
}

// A fade of four samples scales by 0, 0.25, 0.5 and 0.75, so the outermost sample becomes zero.
// Where the two fades overlap, both factors apply.
void FadeEnds(Samples& s, float fadeInSeconds, float fadeOutSeconds) {
  size_t fi = std::min(s.size(), SecondsToFrames(fadeInSeconds));
  size_t fo = std::min(s.size(), SecondsToFrames(fadeOutSeconds));
  for (size_t i = 0; i < fi; ++i) s[i] *= float(i) / float(fi);
  for (size_t i = 0; i < fo; ++i) s[s.size() - 1 - i] *= float(i) / float(fo);
}

void MixInto(Samples& dst, const Samples& src, size_t offset, float gain) {
  if (dst.size() < offset + src.size()) dst.resize(offset + src.size(), 0.0f);
  for (size_t i = 0; i < src.size(); ++i) dst[offset + i] += src[i] * gain;
}

namespace {

// The writers do not look at the result; a directory that could not be made shows up as a failed
// sf_open.
bool PrepareDir(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  return !ec;
}

}  // namespace

bool WriteWav16(const std::filesystem::path& path, const Samples& mono, std::string* error) {
  PrepareDir(path);
  SF_INFO info{};
  info.samplerate = kSampleRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.string().c_str(), SFM_WRITE, &info);
  if (!f) {
    if (error) *error = "cannot write " + path.string() + ": " + sf_strerror(nullptr);
    return false;
  }
  std::vector<short> pcm(mono.size());
  // Clamping before the scaling makes loud samples stop at 32767 instead of wrapping to the
  // opposite sign.
  for (size_t i = 0; i < mono.size(); ++i)
    pcm[i] = short(std::lround(std::clamp(mono[i], -1.0f, 1.0f) * 32767.0f));
  sf_count_t written = sf_write_short(f, pcm.data(), sf_count_t(pcm.size()));
  sf_close(f);
  if (written != sf_count_t(pcm.size())) {
    if (error) *error = "short write " + path.string();
    return false;
  }
  return true;
}

bool WriteOggStereo(const std::filesystem::path& path, const Samples& left, const Samples& right,
                    double quality, std::string* error) {
  PrepareDir(path);
  SF_INFO info{};
  info.samplerate = kSampleRate;
  info.channels = 2;
  info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  SNDFILE* f = sf_open(path.string().c_str(), SFM_WRITE, &info);
  if (!f) {
    if (error) *error = "cannot write " + path.string() + ": " + sf_strerror(nullptr);
    return false;
  }
  // The quality has to be set before the first samples are written, when the encoder starts.
  sf_command(f, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));
  const size_t n = std::min(left.size(), right.size());
  std::vector<float> block;
  constexpr size_t kChunk = 4096;
  bool ok = true;
  // 10000 frames go out as 4096, 4096 and 1808, and a short write ends the loop.
  for (size_t i = 0; i < n && ok; i += kChunk) {
    size_t m = std::min(kChunk, n - i);
    block.resize(m * 2);
    for (size_t k = 0; k < m; ++k) {
      block[k * 2] = std::clamp(left[i + k], -1.0f, 1.0f);
      block[k * 2 + 1] = std::clamp(right[i + k], -1.0f, 1.0f);
    }
    ok = sf_writef_float(f, block.data(), sf_count_t(m)) == sf_count_t(m);
  }
  sf_close(f);
  if (!ok) {
    if (error) *error = "short write " + path.string();
    return false;
  }
  // libsndfile seeds the stream serial number from the clock; pin it so every run writes the same bytes.
  std::vector<uint8_t> bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // This works on the closed file, since sf_close still writes the last pages. If it fails, the
  // file stays on disk as libsndfile left it.
  if (!FixOggSerial(bytes, 0x54494445u)) {
    if (error) *error = "unexpected Ogg layout in " + path.string();
    return false;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) {
    if (error) *error = "cannot rewrite " + path.string();
    return false;
  }
  return true;
}

// Walks the pages from start to end and changes each in place. It returns false for an empty
// buffer, a cut-off page or stray bytes between pages, and by then earlier pages are already
// changed.
bool FixOggSerial(std::vector<uint8_t>& bytes, uint32_t serial) {
  static const std::array<uint32_t, 256> crcTable = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : (r << 1);
      t[i] = r;
    }
    return t;
  }();
  size_t pos = 0;
  int pages = 0;
  while (pos < bytes.size()) {
    if (bytes.size() - pos < 27 || bytes[pos] != 'O' || bytes[pos + 1] != 'g' || bytes[pos + 2] != 'g' ||
        bytes[pos + 3] != 'S')
      return false;
    size_t segments = bytes[pos + 26];
    if (bytes.size() - pos < 27 + segments) return false;
    size_t body = 0;
    // The body length is the sum of the segment table: entries 255 and 10 give 265 bytes, so the
    // page is 27 + 2 + 265 = 294 long.
    for (size_t s = 0; s < segments; ++s) body += bytes[pos + 27 + s];
    size_t len = 27 + segments + body;
    if (bytes.size() - pos < len) return false;
    // The serial is stored low byte first. The checksum field must be zero while the checksum is
    // computed, because the sum covers the whole page including that field.
    for (int k = 0; k < 4; ++k) {
      bytes[pos + 14 + size_t(k)] = uint8_t(serial >> (8 * k));
      bytes[pos + 22 + size_t(k)] = 0;
    }
    uint32_t crc = 0;
    for (size_t i = 0; i < len; ++i) crc = (crc << 8) ^ crcTable[((crc >> 24) ^ bytes[pos + i]) & 0xffu];
    for (int k = 0; k < 4; ++k) bytes[pos + 22 + size_t(k)] = uint8_t(crc >> (8 * k));
    pos += len;
    ++pages;
  }
  return pages > 0;
}

}  // namespace assetgen
