// Clips: decoding with libsndfile and the Resources loader.
#include <mutex>

#include <sndfile.h>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/io/resources.h"

namespace engine {
namespace audio::detail {
void ForgetClip(const AudioClip* clip);  // audio_system.cpp: frees the mixer's copy
}

namespace {

// Anything longer is not a sound this game ships (about 25 minutes of 44.1 kHz stereo).
constexpr long long kMaxSamples = 1ll << 27;

}  // namespace

// Bad input gives null, so callers must test the result. An empty sample vector passes and makes a
// clip of zero frames; Load filters that case out itself.
std::shared_ptr<AudioClip> AudioClip::Create(std::string name, std::vector<int16_t> samples, int channels,
                                             int frequency) {
  // The range test on channels comes first, so the remainder is never taken by zero. The size cap
  // also keeps frames_ within an int.
  if (channels < 1 || channels > 2 || frequency <= 0 || samples.size() % static_cast<size_t>(channels) != 0 ||
      static_cast<long long>(samples.size()) > kMaxSamples) {
    Log::Error("The sound \"{}\" was refused: {} samples in {} channel(s) at {} Hz do not make a clip", name,
               samples.size(), channels, frequency);
    return nullptr;
  }
  std::shared_ptr<AudioClip> clip(new AudioClip());
  clip->name_ = std::move(name);
  clip->channels_ = channels;
  clip->frequency_ = frequency;
  // One frame holds one sample per channel: 88200 stereo samples make 44100 frames.
  clip->frames_ = static_cast<int>(samples.size() / static_cast<size_t>(channels));
  clip->data_ = std::move(samples);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::filesystem::path& file) {
  SF_INFO info{};
  SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
  if (!f) {
    Log::Error("The sound \"{}\" could not be decoded: {}", file.string(), sf_strerror(nullptr));
    return nullptr;
  }
  // Closes the file on each return below. It is built after the null test, so sf_close gets a real
  // handle.
  struct Closer {
    SNDFILE* f;
    ~Closer() { sf_close(f); }
  } closer{f};
  // frames is bounded before it is multiplied: at most 2^27 times 64 channels is 2^33, which fits
  // the 64-bit count.
  if (info.channels < 1 || info.channels > 64 || info.samplerate < 1000 || info.samplerate > 384000 ||
      info.frames < 0 || info.frames > kMaxSamples || info.frames * info.channels > kMaxSamples) {
    Log::Error("The sound \"{}\" could not be decoded: {} channel(s) at {} Hz, {} frames is not supported",
               file.string(), info.channels, info.samplerate, static_cast<long long>(info.frames));
    return nullptr;
  }
  // A long sound in one or two channels plays from its file.
  if (info.channels <= 2 && static_cast<double>(info.frames) >
                                static_cast<double>(kStreamSeconds) * static_cast<double>(info.samplerate)) {
    // No samples have been read at this point: data_ stays empty and path_ is set instead.
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->name_ = file.stem().string();
    clip->channels_ = info.channels;
    clip->frequency_ = info.samplerate;
    clip->frames_ = static_cast<int>(info.frames);
    clip->path_ = file;
    return clip;
  }
  // Float files are scaled into the 16-bit range instead of wrapping.
  sf_command(f, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);

  const int inChannels = info.channels;
  const int outChannels = inChannels > 2 ? 1 : inChannels;
  std::vector<int16_t> samples;
  samples.reserve(static_cast<size_t>(info.frames) * static_cast<size_t>(outChannels));
  std::vector<short> chunk(4096 * static_cast<size_t>(inChannels));
  for (;;) {
    // The count is in frames, so chunk has room for 4096 times inChannels values; a short read
    // fills only its front.
    sf_count_t got = sf_readf_short(f, chunk.data(), 4096);
    if (got <= 0) break;
    if (outChannels == inChannels) {
      samples.insert(samples.end(), chunk.begin(), chunk.begin() + got * inChannels);
    } else {
      for (sf_count_t i = 0; i < got; ++i) {
        int sum = 0;
        for (int c = 0; c < inChannels; ++c) sum += chunk[static_cast<size_t>(i * inChannels + c)];
        // The mean of 16-bit values stays in 16 bits: six channels of 600, 0, 0, 0, 0, 0 give 100.
        samples.push_back(static_cast<int16_t>(sum / inChannels));
      }
    }
    if (static_cast<long long>(samples.size()) > kMaxSamples) break;
  }
  // The loop ends both at the end of the file and on a failed read, so the error state tells them
  // apart. A partly decoded sound is dropped.
  if (sf_error(f) != SF_ERR_NO_ERROR) {
    Log::Error("The sound \"{}\" could not be decoded: {}", file.string(), sf_strerror(f));
    return nullptr;
  }
  if (samples.empty()) {
    Log::Error("The sound \"{}\" could not be decoded: it holds no samples", file.string());
    return nullptr;
  }
  return Create(file.stem().string(), std::move(samples), outChannels, info.samplerate);
}

AudioClip::~AudioClip() {
  audio::detail::ForgetClip(this);
}

void audio::RegisterResourceLoaders() {
  static std::once_flag once;
  // Calls after the first do nothing, whichever thread they come from.
  std::call_once(once, [] {
    Resources::RegisterLoader<AudioClip>({".wav", ".ogg"},
                                         [](const std::filesystem::path& p) { return AudioClip::Load(p); });
  });
}

}  // namespace engine
