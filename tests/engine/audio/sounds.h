// Test sounds written to a temporary folder, and measurements of rendered output.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "tests/support/temp_dir.h"

namespace test {

// The sample count is truncated to whole frames, so 0.5 s at 44100 Hz gives 22050 frames. The wave
// starts at phase zero, and each frame repeats one value for every channel.
inline std::vector<int16_t> Sine(float seconds, float hz, int frequency = 44100, int channels = 1,
                                 float amp = 0.5f) {
  int frames = static_cast<int>(seconds * static_cast<float>(frequency));
  std::vector<int16_t> out;
  out.reserve(static_cast<size_t>(frames * channels));
  for (int i = 0; i < frames; ++i) {
    float v = amp * std::sin(2.0f * 3.14159265f * hz * static_cast<float>(i) / static_cast<float>(frequency));
    for (int c = 0; c < channels; ++c) out.push_back(static_cast<int16_t>(v * 32767.0f));
  }
  return out;
}

// A canonical 16-bit PCM WAV file.
inline void WriteWav(const std::filesystem::path& path, const std::vector<int16_t>& samples, int channels,
                     int frequency) {
  std::ofstream out(path, std::ios::binary);
  // Both helpers write the bytes as they lie in memory, so the little-endian fields of WAV come
  // out right on a little-endian host.
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: the 44-byte header minus 8 is 36, plus the
  // sample data.
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(static_cast<uint16_t>(channels));
  u32(static_cast<uint32_t>(frequency));
  // Bytes per second: 8000 Hz mono gives 8000 * 1 * 2 = 16000.
  u32(static_cast<uint32_t>(frequency * channels * 2));
  u16(static_cast<uint16_t>(channels * 2));
  u16(16);
  out.write("data", 4);
  u32(bytes);
  out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(bytes));
}

inline float Peak(const std::vector<float>& stereo, int channel = -1) {
  float peak = 0.0f;
  for (size_t i = 0; i < stereo.size(); ++i) {
    // Samples are interleaved, so even indices are channel 0 and odd ones channel 1; -1 measures
    // both.
    if (channel >= 0 && static_cast<int>(i % 2) != channel) continue;
    peak = std::max(peak, std::fabs(stereo[i]));
  }
  return peak;
}

// Puts the listener's global controls back the way a fresh process has them.
inline void ResetListener() {
  // These settings are static and outlive an engine, so fixtures reset them before creating one
  // and after destroying it.
  engine::AudioListener::SetVolume(1.0f);
  engine::AudioListener::SetPause(false);
  engine::AudioListener::SetMuted(false);
  engine::AudioListener::SetChannelVolume(engine::AudioChannel::Music, 1.0f);
  engine::AudioListener::SetChannelVolume(engine::AudioChannel::Effects, 1.0f);
}

}  // namespace test
