// The OpenAL back end: device or loopback set-up, the mixer's voices and buffers, and the per-frame sync of
// sources and listener. Sources keep their own state (AudioVoice) so that they behave the same without a
// mixer.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/log.h"

namespace engine {

using detail::AudioVoice;
using State = AudioVoice::State;
using Mixer = AudioVoice::Mixer;

namespace {

constexpr int kOutputFrequency = 44100;
constexpr int kRenderChunk = 4096;
// Mixer sources asked of OpenAL: a busy fight plays under 20 at once, and sounds past the limit run as data
// until one frees up. Without effect sends each voice's state is smaller (about 0.8 MB in all); the mixer still
// makes room for 256 voices of its own.
constexpr ALCint kMonoVoices = 48, kStereoVoices = 16;

// Voice counts and no effect sends (nothing here uses them), closed with the terminating 0.
void FinishContextAttributes(std::vector<ALCint>& attrs) {
  attrs.insert(attrs.end(),
               {ALC_MONO_SOURCES, kMonoVoices, ALC_STEREO_SOURCES, kStereoVoices, ALC_MAX_AUXILIARY_SENDS, 0});
  attrs.push_back(0);
}

struct ListenerSettings {
  std::atomic<float> volume{1.0f};
  std::atomic<float> channels[kAudioChannelCount] = {1.0f, 1.0f};
  std::atomic<bool> paused{false};
  std::atomic<bool> muted{false};
};
ListenerSettings g_listener;

std::mutex g_choiceMutex;
std::optional<AudioBackend> g_backendChoice;

// The live audio system; one engine (and so one audio system) exists at a time.
AudioSystem* g_system = nullptr;
// Guards the buffer table: clips may be freed on any thread.
std::mutex g_bufferMutex;

AudioBackend BackendFromEnvironment() {
  const char* env = std::getenv("TIDEWING_AUDIO");
  if (!env) return AudioBackend::Auto;
  std::string_view v(env);
  if (v == "device") return AudioBackend::Device;
  if (v == "null") return AudioBackend::Null;
  if (v == "loopback") return AudioBackend::Loopback;
  if (v == "none") return AudioBackend::None;
  return AudioBackend::Auto;
}

float Finite(float v, float fallback) {
  return std::isfinite(v) ? v : fallback;
}

}  // namespace

// A streamed clip's decoder and the mixer buffers queued on its voice, oldest first.
struct detail::AudioStream {
  static constexpr int kBuffers = 4;
  static constexpr int kChunkFrames = 8192;  // 0.19 s at 44.1 kHz: four of them outlast any frame

  SNDFILE* file = nullptr;
  const AudioClip* openedFor = nullptr;
  std::vector<int16_t> chunk;
  std::array<ALuint, kBuffers> queue{};     // buffer ids, oldest first
  std::array<int, kBuffers> queueFrames{};  // frames in each
  int queued = 0;
  long long baseFrame = 0;  // clip frame at which the oldest queued buffer starts
  long long nextFrame = 0;  // clip frame the decoder reads next
  bool ended = false;       // the decoder reached the end of a clip that does not loop

  ~AudioStream() {
    if (file) sf_close(file);
  }
};

struct AudioSystem::Impl {
  AudioBackend backend = AudioBackend::None;
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
  int frequency = kOutputFrequency;

  std::vector<ALuint> freeSources;
  // The static buffer each mixer source was last given (0: none). A free source keeps it, and a sound of the
  // same clip takes that source back without attaching the buffer again: the mixer allocates on every attach.
  std::vector<std::pair<ALuint, ALuint>> boundBuffers;
  ALuint& BoundBuffer(ALuint source) {
    for (auto& [s, b] : boundBuffers)
      if (s == source) return b;
    return boundBuffers.emplace_back(source, 0).second;
  }
  // A free source, preferably one that already holds `buffer`.
  ALuint AcquireSourceFor(ALuint buffer) {
    for (size_t i = freeSources.size(); i-- > 0;) {
      if (BoundBuffer(freeSources[i]) != buffer) continue;
      ALuint s = freeSources[i];
      freeSources[i] = freeSources.back();
      freeSources.pop_back();
      return s;
    }
    ALuint s = AcquireSource();
    if (!s) return 0;
    alSourcei(s, AL_BUFFER, static_cast<ALint>(buffer));
    BoundBuffer(s) = buffer;
    return s;
  }
  std::vector<ALuint> freeStreamBuffers;
  int sourcesMade = 0;
  bool sourceLimitReached = false;
  // Under g_bufferMutex. A flat list with room made once: the first play of a clip in a fight adds no node.
  std::vector<std::pair<const AudioClip*, ALuint>> buffers;
  auto FindBuffer(const AudioClip* clip) {
    return std::find_if(buffers.begin(), buffers.end(), [clip](const auto& e) { return e.first == clip; });
  }
  int alErrorsLogged = 0;

  std::vector<AudioSource*> sources;  // enabled sources, in the order they were enabled
  // Finished one-shot sounds at a point, parked (inactive) for the next one: a hit's sound makes no object.
  std::vector<Ref<AudioSource>> parked;
  std::vector<AudioSource*> finished;
  void MakeRoom() {
    // What a busy fight reaches, made once so that play itself does not grow these lists.
    if (sources.capacity() < 256) sources.reserve(256);
    if (parked.capacity() < 64) parked.reserve(64);
    if (finished.capacity() < 64) finished.reserve(64);
    if (freeSources.capacity() < 256) freeSources.reserve(256);
    if (boundBuffers.capacity() < 256) boundBuffers.reserve(256);
  }
  std::vector<AudioListener*> listeners;
  Ref<GameObject> camera;
  Vector3 listenerPosition{0.0f};
  Quaternion listenerInverse{1.0f, 0.0f, 0.0f, 0.0f};
  bool pauseApplied = false;

  double renderDebt = 0.0;
  std::vector<float> scratch;

  bool hasMixer() const { return context != nullptr; }

  void CheckAl(const char* what) {
    ALenum err = alGetError();
    if (err != AL_NO_ERROR && alErrorsLogged < 5) {
      ++alErrorsLogged;
      Log::Warning("The sound mixer refused {} (error 0x{:x})", what, err);
    }
  }

  // ---- set-up

  bool OpenDevice() {
    device = alcOpenDevice(nullptr);
    if (!device) return false;
    std::vector<ALCint> attrs;
    FinishContextAttributes(attrs);
    context = alcCreateContext(device, attrs.data());
    if (!context || !alcMakeContextCurrent(context)) {
      if (context) alcDestroyContext(context);
      alcCloseDevice(device);
      context = nullptr;
      device = nullptr;
      return false;
    }
    ALCint freq = 0;
    alcGetIntegerv(device, ALC_FREQUENCY, 1, &freq);
    if (freq > 0) frequency = freq;
    return true;
  }

  bool OpenLoopback() {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return false;
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    renderSamples =
        reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!open || !supported || !renderSamples) return false;
    device = open(nullptr);
    if (!device) return false;
    if (!supported(device, kOutputFrequency, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
      alcCloseDevice(device);
      device = nullptr;
      return false;
    }
    std::vector<ALCint> attrs = {ALC_FREQUENCY,   kOutputFrequency,     ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT};
    // Plain stereo panning keeps the output the same on every machine.
    if (alcIsExtensionPresent(device, "ALC_SOFT_HRTF")) {
      attrs.insert(attrs.end(), {ALC_HRTF_SOFT, ALC_FALSE});
    }
    FinishContextAttributes(attrs);
    context = alcCreateContext(device, attrs.data());
    if (!context || !alcMakeContextCurrent(context)) {
      if (context) alcDestroyContext(context);
      alcCloseDevice(device);
      context = nullptr;
      device = nullptr;
      return false;
    }
    frequency = kOutputFrequency;
    scratch.resize(2 * kRenderChunk);
    return true;
  }

  void Close() {
    for (AudioSource* s : sources) {
      ReleaseMixer(s->main_);
      for (AudioVoice& v : s->shots_) ReleaseMixer(v);
    }
    if (!hasMixer()) return;
    if (!freeSources.empty()) alDeleteSources(static_cast<ALsizei>(freeSources.size()), freeSources.data());
    freeSources.clear();
    boundBuffers.clear();
    if (!freeStreamBuffers.empty())
      alDeleteBuffers(static_cast<ALsizei>(freeStreamBuffers.size()), freeStreamBuffers.data());
    freeStreamBuffers.clear();
    {
      std::lock_guard lock(g_bufferMutex);
      for (auto& [clip, buffer] : buffers) alDeleteBuffers(1, &buffer);
      buffers.clear();
    }
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    context = nullptr;
    device = nullptr;
  }

  // ---- mixer voices

  ALuint AcquireSource() {
    if (!freeSources.empty()) {
      ALuint s = freeSources.back();
      freeSources.pop_back();
      return s;
    }
    if (sourceLimitReached) return 0;
    alGetError();
    ALuint s = 0;
    alGenSources(1, &s);
    if (alGetError() != AL_NO_ERROR || s == 0) {
      // Beyond the mixer's voice count, further sounds run as data until a voice frees up.
      sourceLimitReached = true;
      return 0;
    }
    ++sourcesMade;
    alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    return s;
  }

  ALuint BufferFor(const AudioClip& clip) {
    std::lock_guard lock(g_bufferMutex);
    if (auto it = FindBuffer(&clip); it != buffers.end()) return it->second;
    alGetError();
    ALuint b = 0;
    alGenBuffers(1, &b);
    if (alGetError() != AL_NO_ERROR) return 0;
    ALenum format = clip.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    alBufferData(b, format, clip.data().data(), static_cast<ALsizei>(clip.data().size() * sizeof(int16_t)),
                 clip.frequency());
    if (alGetError() != AL_NO_ERROR) {
      alDeleteBuffers(1, &b);
      return 0;
    }
    if (buffers.capacity() == 0) buffers.reserve(256);
    buffers.emplace_back(&clip, b);
    return b;
  }

  void ForgetClip(const AudioClip* clip) {
    std::lock_guard lock(g_bufferMutex);
    auto it = FindBuffer(clip);
    if (it == buffers.end()) return;
    // A buffer still attached to a source cannot be deleted.
    for (auto& [s, b] : boundBuffers) {
      if (b != it->second) continue;
      alSourceStop(s);
      alSourcei(s, AL_BUFFER, 0);
      b = 0;
    }
    alDeleteBuffers(1, &it->second);
    buffers.erase(it);
  }

  // ---- streamed clips

  // Decodes the stream's next chunk into `buffer`; loops back to the start when the voice loops. Returns the
  // frames written (0 at the end of a clip that does not loop, or when the file cannot be read).
  int FillStreamBuffer(AudioVoice& v, ALuint buffer) {
    detail::AudioStream& st = *v.stream;
    const AudioClip& clip = *v.clip;
    const int channels = clip.channels();
    int got = 0;
    while (got < detail::AudioStream::kChunkFrames) {
      sf_count_t n = sf_readf_short(st.file, st.chunk.data() + static_cast<size_t>(got) * channels,
                                    detail::AudioStream::kChunkFrames - got);
      if (n > 0) {
        got += static_cast<int>(n);
        st.nextFrame += n;
        continue;
      }
      // The end of the file (or a read error, which ends the sound the same way).
      if (!v.loop || st.nextFrame == 0 || sf_seek(st.file, 0, SEEK_SET) < 0) {
        st.ended = true;
        break;
      }
      st.nextFrame = 0;
    }
    if (got == 0) return 0;
    alBufferData(buffer, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, st.chunk.data(),
                 static_cast<ALsizei>(static_cast<size_t>(got) * channels * sizeof(int16_t)),
                 clip.frequency());
    return got;
  }

  // Queues buffers until the stream holds its full look-ahead.
  void TopUpStream(AudioVoice& v) {
    detail::AudioStream& st = *v.stream;
    while (st.queued < detail::AudioStream::kBuffers && !st.ended) {
      ALuint b = 0;
      if (!freeStreamBuffers.empty()) {
        b = freeStreamBuffers.back();
        freeStreamBuffers.pop_back();
      } else {
        alGetError();
        alGenBuffers(1, &b);
        if (alGetError() != AL_NO_ERROR) return;
      }
      const int frames = FillStreamBuffer(v, b);
      if (frames == 0) {
        freeStreamBuffers.push_back(b);
        return;
      }
      alSourceQueueBuffers(v.mixerSource, 1, &b);
      st.queue[static_cast<size_t>(st.queued)] = b;
      st.queueFrames[static_cast<size_t>(st.queued)] = frames;
      ++st.queued;
    }
  }

  // Opens the clip's file (once per clip) and queues its audio from the voice's position.
  bool StartStream(AudioVoice& v, ALuint source) {
    const AudioClip& clip = *v.clip;
    // Another clip: the decoder of the one before comes back (or is opened again below), and the current one
    // waits in its place.
    if (v.stream && v.stream->openedFor != &clip) std::swap(v.stream, v.previousStream);
    if (!v.stream) v.stream = std::make_shared<detail::AudioStream>();
    detail::AudioStream& st = *v.stream;
    if (st.openedFor != &clip) {
      if (st.file) sf_close(st.file);
      SF_INFO info{};
      st.file = sf_open(clip.path().c_str(), SFM_READ, &info);
      st.openedFor = st.file ? &clip : nullptr;
      if (!st.file || info.channels != clip.channels()) {
        if (alErrorsLogged < 5) {
          ++alErrorsLogged;
          Log::Warning("The sound \"{}\" could not be read from {}", clip.name(), clip.path().string());
        }
        if (st.file) sf_close(st.file);
        st.file = nullptr;
        st.openedFor = nullptr;
        return false;
      }
      // No SFC_SET_SCALE_FLOAT_INT_READ here: for a compressed file it measures the peak by decoding the
      // whole track first, on the main thread. Vorbis decodes within full scale already.
      st.chunk.resize(static_cast<size_t>(detail::AudioStream::kChunkFrames) * clip.channels());
    }
    const long long frames = clip.samples();
    long long at = static_cast<long long>(v.position);
    if (at < 0 || at >= frames) at = 0;
    if (sf_seek(st.file, at, SEEK_SET) < 0) {
      at = 0;
      sf_seek(st.file, 0, SEEK_SET);
    }
    st.baseFrame = st.nextFrame = at;
    st.ended = false;
    st.queued = 0;
    v.mixerSource = source;
    TopUpStream(v);
    return st.queued > 0;
  }

  // Takes the buffers the mixer has played off the queue and refills them; restarts a source that ran dry.
  void PumpStream(AudioVoice& v) {
    detail::AudioStream& st = *v.stream;
    ALint processed = 0;
    alGetSourcei(v.mixerSource, AL_BUFFERS_PROCESSED, &processed);
    const long long frames = std::max(1, v.clip->samples());
    for (ALint i = 0; i < processed && st.queued > 0; ++i) {
      ALuint b = 0;
      alSourceUnqueueBuffers(v.mixerSource, 1, &b);
      st.baseFrame = (st.baseFrame + st.queueFrames[0]) % frames;
      for (int k = 1; k < st.queued; ++k) {
        st.queue[static_cast<size_t>(k - 1)] = st.queue[static_cast<size_t>(k)];
        st.queueFrames[static_cast<size_t>(k - 1)] = st.queueFrames[static_cast<size_t>(k)];
      }
      --st.queued;
      freeStreamBuffers.push_back(b);
    }
    TopUpStream(v);
    if (v.mixer == Mixer::Playing && st.queued > 0) {
      ALint state = AL_PLAYING;
      alGetSourcei(v.mixerSource, AL_SOURCE_STATE, &state);
      if (state == AL_STOPPED) alSourcePlay(v.mixerSource);  // an underrun after a long frame
    }
  }

  // Gives a streamed voice's buffers back once its source is stopped.
  void DropStreamBuffers(AudioVoice& v) {
    if (!v.stream) return;
    detail::AudioStream& st = *v.stream;
    alSourcei(v.mixerSource, AL_BUFFER, 0);
    for (int k = 0; k < st.queued; ++k) freeStreamBuffers.push_back(st.queue[static_cast<size_t>(k)]);
    st.queued = 0;
  }

  bool EnsureMixer(AudioVoice& v) {
    if (v.mixer != Mixer::None) return true;
    if (!hasMixer() || !v.clip) return false;
    if (v.clip->streamed()) {
      ALuint s = AcquireSource();
      if (!s) return false;
      if (ALuint& bound = BoundBuffer(s); bound != 0) {
        alSourcei(s, AL_BUFFER, 0);  // a queue needs a source without a static buffer
        bound = 0;
      }
      if (!StartStream(v, s)) {
        DropStreamBuffers(v);
        v.mixerSource = 0;
        freeSources.push_back(s);
        return false;
      }
      v.mixer = Mixer::Initial;
      return true;
    }
    ALuint buffer = BufferFor(*v.clip);
    if (!buffer) return false;
    ALuint s = AcquireSourceFor(buffer);
    if (!s) return false;
    v.mixerSource = s;
    v.mixer = Mixer::Initial;
    return true;
  }

  // Gives the voice's mixer source back; the voice keeps its clip and position.
  void ReleaseMixer(AudioVoice& v) {
    if (v.mixer == Mixer::None) return;
    if (hasMixer()) {
      if (v.clip && v.clip->streamed()) v.position = Position(v);
      alSourceStop(v.mixerSource);
      if (v.clip && v.clip->streamed()) {
        DropStreamBuffers(v);
        alSourcei(v.mixerSource, AL_BUFFER, 0);
        BoundBuffer(v.mixerSource) = 0;
      }
      freeSources.push_back(v.mixerSource);
    }
    v.mixerSource = 0;
    v.mixer = Mixer::None;
  }

  void StopVoice(AudioVoice& v) {
    ReleaseMixer(v);
    v.state = State::Stopped;
    v.position = 0.0;
    v.clip.reset();
  }

  double Position(const AudioVoice& v) const {
    if (v.mixer == Mixer::Playing || v.mixer == Mixer::Paused) {
      ALint offset = 0;
      alGetSourcei(v.mixerSource, AL_SAMPLE_OFFSET, &offset);
      if (v.stream && v.clip && v.clip->streamed()) {
        // The offset counts from the oldest queued buffer.
        const long long frames = std::max(1, v.clip->samples());
        return static_cast<double>((v.stream->baseFrame + offset) % frames);
      }
      return offset;
    }
    return v.position;
  }

  bool MixerFinished(const AudioVoice& v) const {
    if (v.mixer != Mixer::Playing) return false;
    ALint state = AL_PLAYING;
    alGetSourcei(v.mixerSource, AL_SOURCE_STATE, &state);
    // A stream that stopped with audio still to come ran dry; PumpStream restarts it.
    if (state == AL_STOPPED && v.stream && v.clip && v.clip->streamed()) return v.stream->ended;
    return state == AL_STOPPED;
  }

  void ApplyParams(const AudioSource& s, AudioVoice& v) {
    if (v.mixer == Mixer::None) return;
    ALuint src = v.mixerSource;
    float channel = g_listener.channels[static_cast<int>(s.channel) % kAudioChannelCount].load();
    float gain = s.mute ? 0.0f
                        : math::Clamp01(Finite(s.volume, 0.0f)) * std::max(0.0f, Finite(v.volumeScale, 0.0f)) *
                              channel;
    alSourcef(src, AL_GAIN, std::min(gain, 1.0f));
    alSourcef(src, AL_PITCH, math::Clamp(Finite(s.pitch, 1.0f), 0.0f, 10.0f));
    alSourcei(src, AL_LOOPING, v.loop ? AL_TRUE : AL_FALSE);
    float minD = std::max(Finite(s.minDistance, 1.0f), 1e-3f);
    float maxD = std::max(Finite(s.maxDistance, minD), minD);
    alSourcef(src, AL_REFERENCE_DISTANCE, minD);
    alSourcef(src, AL_MAX_DISTANCE, maxD);
    // Listener-relative position, scaled by the blend so that a 2D source sits on the listener. The engine's
    // frame has Z forward; the mixer's listener looks down -Z.
    float blend = math::Clamp01(Finite(s.spatialBlend, 0.0f));
    Vector3 local(0.0f);
    if (blend > 0.0f) local = listenerInverse * (s.transform().position() - listenerPosition) * blend;
    if (!std::isfinite(local.x) || !std::isfinite(local.y) || !std::isfinite(local.z)) local = Vector3(0.0f);
    alSource3f(src, AL_POSITION, local.x, local.y, -local.z);
  }

  // Brings the mixer in line with the voice's state and the listener's pause.
  void Reconcile(const AudioSource& s, AudioVoice& v) {
    if (v.state == State::Stopped) {
      ReleaseMixer(v);
      return;
    }
    bool held = g_listener.paused.load() && !s.ignoreListenerPause;
    if (v.state == State::Playing && !held) {
      if (!EnsureMixer(v)) return;  // plays as data
      if (v.mixer == Mixer::Initial) {
        ApplyParams(s, v);
        // A stream starts where its decoder was placed.
        if (!v.clip->streamed()) alSourcei(v.mixerSource, AL_SAMPLE_OFFSET, static_cast<ALint>(v.position));
        alSourcePlay(v.mixerSource);
        v.mixer = Mixer::Playing;
      } else if (v.mixer == Mixer::Paused) {
        alSourcePlay(v.mixerSource);
        v.mixer = Mixer::Playing;
      }
    } else if (v.mixer == Mixer::Playing) {
      alSourcePause(v.mixerSource);
      v.mixer = Mixer::Paused;
    }
  }

  // A voice without a mixer source moves on by the frame's time.
  void Advance(const AudioSource& s, AudioVoice& v, double seconds) {
    if (v.state != State::Playing || v.mixer != Mixer::None || !v.clip) return;
    if (g_listener.paused.load() && !s.ignoreListenerPause) return;
    double frames = v.clip->samples();
    v.position += seconds * v.clip->frequency() * math::Clamp(Finite(s.pitch, 1.0f), 0.0f, 10.0f);
    if (v.position >= frames) {
      if (v.loop && frames > 0) {
        v.position = std::fmod(v.position, frames);
      } else {
        StopVoice(v);
      }
    }
  }

  void UpdateListener() {
    Transform* t = nullptr;
    for (AudioListener* l : listeners) {
      if (l->isActiveAndEnabled()) {
        t = &l->transform();
        break;
      }
    }
    if (!t) {
      GameObject* cam = camera.get();
      if (!cam || !cam->activeInHierarchy() || !cam->CompareTag("MainCamera")) {
        cam = Engine::Current().FindWithTag("MainCamera");
        camera = cam;
      }
      if (cam) t = &cam->transform();
    }
    if (t) {
      listenerPosition = t->position();
      listenerInverse = glm::inverse(t->rotation());
    } else {
      listenerPosition = Vector3(0.0f);
      listenerInverse = Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
    }
    ApplyListenerGain();
  }

  void ApplyListenerGain() {
    if (!hasMixer()) return;
    float gain = g_listener.muted.load() ? 0.0f : math::Clamp01(Finite(g_listener.volume.load(), 1.0f));
    alListenerf(AL_GAIN, gain);
  }

  void ApplyPause() {
    bool paused = g_listener.paused.load();
    if (paused == pauseApplied) return;
    pauseApplied = paused;
    for (AudioSource* s : sources) {
      Reconcile(*s, s->main_);
      for (AudioVoice& v : s->shots_) Reconcile(*s, v);
    }
  }

  void RenderNull(double seconds) {
    renderDebt += seconds * frequency;
    auto frames = static_cast<long long>(renderDebt);
    renderDebt -= static_cast<double>(frames);
    while (frames > 0) {
      int n = static_cast<int>(std::min<long long>(frames, kRenderChunk));
      renderSamples(device, scratch.data(), n);
      frames -= n;
    }
  }
};

namespace audio::detail {
void ForgetClip(const AudioClip* clip) {
  // The system outlives every source but not every clip (the resource cache keeps clips across engines).
  if (g_system) g_system->impl().ForgetClip(clip);
}
}  // namespace audio::detail

// ---------------------------------------------------------------------------------------------------------------
// AudioSystem

void AudioSystem::SetBackend(AudioBackend backend) {
  std::lock_guard lock(g_choiceMutex);
  g_backendChoice = backend;
}

AudioSystem::AudioSystem() : impl_(std::make_unique<Impl>()) {
  audio::RegisterResourceLoaders();
  impl_->MakeRoom();
  AudioBackend choice;
  {
    std::lock_guard lock(g_choiceMutex);
    choice = g_backendChoice.value_or(BackendFromEnvironment());
  }
  Impl& m = *impl_;
  switch (choice) {
    case AudioBackend::Auto:
      if (m.OpenDevice()) {
        m.backend = AudioBackend::Device;
      } else if (m.OpenLoopback()) {
        m.backend = AudioBackend::Null;
        Log::Info("No sound device could be opened; sound is mixed into a silent output");
      } else {
        Log::Info("No sound device or mixer is available; audio sources run without sound");
      }
      break;
    case AudioBackend::Device:
      if (m.OpenDevice()) {
        m.backend = AudioBackend::Device;
      } else {
        Log::Info("No sound device could be opened; audio sources run without sound");
      }
      break;
    case AudioBackend::Null:
    case AudioBackend::Loopback:
      if (m.OpenLoopback()) {
        m.backend = choice;
      } else {
        Log::Info("The software mixer is not available; audio sources run without sound");
      }
      break;
    case AudioBackend::None:
      break;
  }
  if (m.hasMixer()) {
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    m.CheckAl("the distance model");
  }
  m.pauseApplied = g_listener.paused.load();
  g_system = this;
}

AudioSystem::~AudioSystem() {
  impl_->Close();
  if (g_system == this) g_system = nullptr;
}

AudioBackend AudioSystem::backend() const {
  return impl_->backend;
}
int AudioSystem::outputFrequency() const {
  return impl_->frequency;
}
int AudioSystem::mixerVoicesInUse() const {
  return impl_->sourcesMade - static_cast<int>(impl_->freeSources.size());
}

std::vector<float> AudioSystem::Render(int frames) {
  Impl& m = *impl_;
  if ((m.backend != AudioBackend::Loopback && m.backend != AudioBackend::Null) || frames <= 0) return {};
  m.ApplyListenerGain();
  std::vector<float> out(static_cast<size_t>(frames) * 2);
  m.renderSamples(m.device, out.data(), frames);
  return out;
}

void AudioSystem::AfterLateUpdate() {
  Impl& m = *impl_;
  m.UpdateListener();
  m.ApplyPause();
  for (AudioSource* s : m.sources) {
    s->main_.loop = s->loop;
    m.ApplyParams(*s, s->main_);
    for (AudioVoice& v : s->shots_) m.ApplyParams(*s, v);
  }
  for (AudioSource* s : m.sources) {
    if (s->main_.stream && s->main_.mixer == Mixer::Playing) m.PumpStream(s->main_);
    for (AudioVoice& v : s->shots_)
      if (v.stream && v.mixer == Mixer::Playing) m.PumpStream(v);
  }
  double seconds = Time::unscaledDeltaTime();
  if (m.backend == AudioBackend::Null) m.RenderNull(seconds);
  for (AudioSource* s : m.sources) {
    auto settle = [&](AudioVoice& v) {
      if (v.state == State::Stopped) return;
      if (m.MixerFinished(v)) {
        m.StopVoice(v);
        return;
      }
      m.Advance(*s, v, seconds);
      if (v.state == State::Playing && v.mixer == Mixer::None)
        m.Reconcile(*s, v);  // a mixer voice may be free now
    };
    settle(s->main_);
    for (AudioVoice& v : s->shots_) settle(v);
    if (s->temporary_ && !s->isPlaying() && !s->isPaused()) m.finished.push_back(s);
  }
  // Parked after the walk: deactivating a source takes it out of `sources`.
  for (AudioSource* s : m.finished) {
    s->gameObject().SetActive(false);
    m.parked.emplace_back(s);
  }
  m.finished.clear();
}

// ---------------------------------------------------------------------------------------------------------------
// AudioSource

namespace {
AudioSystem::Impl& Sys() {
  return Engine::Current().GetSubsystem<AudioSystem>().impl();
}
}  // namespace

void AudioSource::OnEnable() {
  AudioSystem::Impl& m = Sys();
  if (!registered_) {
    registered_ = true;
    m.sources.push_back(this);
  }
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
  StopVoices();
  if (registered_ && g_system) {
    auto& v = g_system->impl().sources;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  registered_ = false;
}

void AudioSource::OnDestroy() {
  OnDisable();
}

AudioSource::~AudioSource() {
  if (g_system) OnDisable();
}

void AudioSource::StopVoices() {
  if (!g_system) {
    main_ = {};
    shots_.clear();
    return;
  }
  AudioSystem::Impl& m = g_system->impl();
  m.StopVoice(main_);
  for (AudioVoice& v : shots_) m.StopVoice(v);
  shots_.clear();
}

void AudioSource::Play() {
  if (!isActiveAndEnabled()) {
    Log::Warning("The audio source on \"{}\" cannot play: it is disabled or its object is inactive", name());
    return;
  }
  if (!clip || clip->samples() == 0) return;
  AudioSystem::Impl& m = Sys();
  if (!registered_) {  // played before OnEnable ran (inside a construction scope)
    registered_ = true;
    m.sources.push_back(this);
  }
  m.StopVoice(main_);
  main_.clip = clip;
  main_.state = State::Playing;
  main_.position = 0.0;
  main_.loop = loop;
  main_.volumeScale = 1.0f;
  m.Reconcile(*this, main_);
}

void AudioSource::Pause() {
  if (!g_system) return;
  AudioSystem::Impl& m = g_system->impl();
  auto pause = [&](AudioVoice& v) {
    if (v.state != State::Playing) return;
    v.state = State::Paused;
    m.Reconcile(*this, v);
  };
  pause(main_);
  for (AudioVoice& v : shots_) pause(v);
}

void AudioSource::UnPause() {
  if (!g_system) return;
  AudioSystem::Impl& m = g_system->impl();
  auto resume = [&](AudioVoice& v) {
    if (v.state != State::Paused) return;
    v.state = State::Playing;
    m.Reconcile(*this, v);
  };
  resume(main_);
  for (AudioVoice& v : shots_) resume(v);
}

void AudioSource::Stop() {
  StopVoices();
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale) {
  if (!isActiveAndEnabled()) {
    Log::Warning("The audio source on \"{}\" cannot play: it is disabled or its object is inactive", name());
    return;
  }
  if (!oneShot || oneShot->samples() == 0) return;
  AudioSystem::Impl& m = Sys();
  if (!registered_) {
    registered_ = true;
    m.sources.push_back(this);
  }
  AudioVoice* slot = nullptr;
  for (AudioVoice& v : shots_) {
    if (v.state == State::Stopped) {
      slot = &v;
      break;
    }
  }
  if (!slot) {
    if (shots_.capacity() == 0) shots_.reserve(8);  // a gun's overlapping shots, without doubling from one
    slot = &shots_.emplace_back();
  }
  slot->clip = std::move(oneShot);
  slot->state = State::Playing;
  slot->position = 0.0;
  slot->loop = false;
  slot->volumeScale = volumeScale;
  m.Reconcile(*this, *slot);
}

bool AudioSource::isPlaying() const {
  auto playing = [](const AudioVoice& v) {
    return v.state == State::Playing && !(g_system && g_system->impl().MixerFinished(v));
  };
  if (playing(main_)) return true;
  return std::any_of(shots_.begin(), shots_.end(), playing);
}

bool AudioSource::isPaused() const {
  if (main_.state == State::Paused) return true;
  return std::any_of(shots_.begin(), shots_.end(),
                     [](const AudioVoice& v) { return v.state == State::Paused; });
}

int AudioSource::timeSamples() const {
  if (main_.state == State::Stopped || !g_system) return 0;
  return static_cast<int>(g_system->impl().Position(main_));
}

float AudioSource::time() const {
  if (main_.state == State::Stopped || !main_.clip) return 0.0f;
  return static_cast<float>(timeSamples()) / static_cast<float>(main_.clip->frequency());
}

void AudioSource::SetTime(float seconds) {
  if (main_.state == State::Stopped || !main_.clip || !g_system) return;
  double frames = std::clamp(static_cast<double>(Finite(seconds, 0.0f)) * main_.clip->frequency(), 0.0,
                             static_cast<double>(main_.clip->samples() - 1));
  if ((main_.mixer == Mixer::Playing || main_.mixer == Mixer::Paused) && main_.clip->streamed()) {
    // A stream restarts its decoder at the new place.
    AudioSystem::Impl& m = g_system->impl();
    m.ReleaseMixer(main_);
    main_.position = frames;
    m.Reconcile(*this, main_);
  } else if (main_.mixer == Mixer::Playing || main_.mixer == Mixer::Paused) {
    alSourcei(main_.mixerSource, AL_SAMPLE_OFFSET, static_cast<ALint>(frames));
  } else {
    main_.position = frames;
  }
}

void AudioSource::ReserveOneShots(size_t count) {
  if (shots_.capacity() < count) shots_.reserve(count);
}

void AudioSource::PrepareClipsAtPoint(int count) {
  AudioSystem::Impl& m = Sys();
  std::erase_if(m.parked, [](const Ref<AudioSource>& r) { return !r; });  // those of scenes gone
  for (int i = 0; i < count; ++i) {
    GameObject& object = GameObject::Create("Audio At Point");
    AudioSource& source = object.AddComponent<AudioSource>();
    source.playOnAwake = false;
    source.spatialBlend = 1.0f;
    source.temporary_ = true;
    object.SetActive(false);
    m.parked.emplace_back(&source);
  }
}

AudioSource* AudioSource::PlayClipAtPoint(std::shared_ptr<AudioClip> clip, const Vector3& position,
                                          float volume) {
  if (!clip) return nullptr;
  AudioSystem::Impl& m = Sys();
  AudioSource* reused = nullptr;
  while (!reused && !m.parked.empty()) {
    reused = m.parked.back().get();  // null when its scene went away
    m.parked.pop_back();
  }
  if (reused) {
    // Whatever the last caller changed on it goes back to the defaults first.
    reused->pitch = 1.0f;
    reused->loop = false;
    reused->mute = false;
    reused->minDistance = 1.0f;
    reused->maxDistance = 500.0f;
    reused->ignoreListenerPause = false;
    reused->channel = AudioChannel::Effects;
    reused->playOnAwake = false;
    if (!reused->enabled()) reused->SetEnabled(true);
    reused->transform().SetPosition(position);
    reused->gameObject().SetActive(true);
  }
  GameObject& object = reused ? reused->gameObject() : GameObject::Create("Audio At Point");
  if (!reused) object.transform().SetPosition(position);
  AudioSource& source = reused ? *reused : object.AddComponent<AudioSource>();
  source.playOnAwake = false;
  source.clip = std::move(clip);
  source.volume = volume;
  source.spatialBlend = 1.0f;
  source.temporary_ = true;
  source.Play();
  return &source;
}

std::vector<AudioSource*> AudioSource::All(bool includeInactive) {
  std::vector<AudioSource*> out;
  All(out, includeInactive);
  return out;
}

void AudioSource::All(std::vector<AudioSource*>& out, bool includeInactive) {
  out.clear();
  if (!Engine::Exists()) return;
  Engine::Current().ForEachObject([&](GameObject& o) {
    if (!includeInactive && !o.activeInHierarchy()) return;
    const size_t from = out.size();
    o.GetComponents(out);
    if (!includeInactive)
      out.erase(std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(),
                               [](const AudioSource* s) { return !s->enabled(); }),
                out.end());
  });
}

// ---------------------------------------------------------------------------------------------------------------
// AudioListener

void AudioListener::SetVolume(float volume) {
  g_listener.volume = math::Clamp01(Finite(volume, 1.0f));
  if (g_system) g_system->impl().ApplyListenerGain();
}
float AudioListener::volume() {
  return g_listener.volume.load();
}

void AudioListener::SetChannelVolume(AudioChannel channel, float volume) {
  g_listener.channels[static_cast<int>(channel) % kAudioChannelCount] = math::Clamp01(Finite(volume, 1.0f));
}
float AudioListener::channelVolume(AudioChannel channel) {
  return g_listener.channels[static_cast<int>(channel) % kAudioChannelCount].load();
}

void AudioListener::SetPause(bool paused) {
  g_listener.paused = paused;
  if (g_system) g_system->impl().ApplyPause();
}
bool AudioListener::pause() {
  return g_listener.paused.load();
}

void AudioListener::SetMuted(bool muted) {
  g_listener.muted = muted;
  if (g_system) g_system->impl().ApplyListenerGain();
}
bool AudioListener::muted() {
  return g_listener.muted.load();
}

void AudioListener::OnEnable() {
  auto& v = Sys().listeners;
  if (std::find(v.begin(), v.end(), this) == v.end()) v.push_back(this);
}

void AudioListener::OnDisable() {
  if (!g_system) return;
  auto& v = g_system->impl().listeners;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

}  // namespace engine
