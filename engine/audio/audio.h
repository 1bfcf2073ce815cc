// engine/audio: sound clips loaded by path, audio sources on objects (2D or 3D), the listener with its global
// volume and pause. Plays through the default sound device; without one it mixes into a silent output, and
// without a mixer at all every source still keeps its state and playback position as plain data.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

// ---------------------------------------------------------------------------------------------------------------
// Clips

// A sound, shared by every source that plays it. Resources::Load<AudioClip>("Sounds/Music/Brasswind") finds
// "Brasswind.wav" or "Brasswind.ogg" under the assets folder. Short sounds are decoded once; long ones
// (music) are streamed: the mixer decodes them from their file a little ahead of playback, so a track costs a
// few hundred kilobytes instead of its whole decoded length.
class AudioClip {
 public:
  // 16-bit PCM, interleaved when there are two channels.
  static std::shared_ptr<AudioClip> Create(std::string name, std::vector<int16_t> samples, int channels,
                                           int frequency);
  // Decodes a WAV or Ogg Vorbis file; null with an error line when it cannot. More than two channels are
  // mixed down to one.
  static std::shared_ptr<AudioClip> Load(const std::filesystem::path& file);
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  // The file's base name without its extension ("Military Tension").
  const std::string& name() const { return name_; }
  // Seconds.
  float length() const {
    return frequency_ > 0 ? static_cast<float>(frames_) / static_cast<float>(frequency_) : 0.0f;
  }
  int frequency() const { return frequency_; }
  int channels() const { return channels_; }
  // Sample frames per channel.
  int samples() const { return frames_; }
  // The decoded samples; empty for a streamed clip.
  const std::vector<int16_t>& data() const { return data_; }
  bool streamed() const { return !path_.empty(); }
  // The file a streamed clip plays from.
  const std::filesystem::path& path() const { return path_; }
  // Clips longer than this are streamed.
  static constexpr float kStreamSeconds = 10.0f;

 private:
  AudioClip() = default;
  std::string name_;
  std::vector<int16_t> data_;
  std::filesystem::path path_;
  int channels_ = 1;
  int frequency_ = 44100;
  int frames_ = 0;
};

namespace audio {
// Registers the AudioClip loader (".wav", ".ogg") with Resources. Runs at start-up in every program that
// includes this header; calling it again does nothing.
void RegisterResourceLoaders();
namespace detail {
inline const bool kLoadersRegistered = (RegisterResourceLoaders(), true);
}
}  // namespace audio

// ---------------------------------------------------------------------------------------------------------------
// Sources

namespace detail {
struct AudioStream;  // the decoder and queued buffers of a streamed clip (audio_system.cpp)

// One sound being played by a source: its main clip or a one-shot.
struct AudioVoice {
  enum class State : uint8_t { Stopped, Playing, Paused };
  enum class Mixer : uint8_t { None, Initial, Playing, Paused };
  std::shared_ptr<AudioClip> clip;
  State state = State::Stopped;
  Mixer mixer = Mixer::None;
  uint32_t mixerSource = 0;  // the mixer's voice while it has one
  double position = 0.0;     // sample frames; kept here while the mixer does not play the voice
  float volumeScale = 1.0f;
  bool loop = false;
  std::shared_ptr<AudioStream> stream;  // kept between plays of streamed clips, so a replay allocates nothing
  // The stream of the clip played before it, kept open: music that goes back and forth between two tracks
  // opens no decoder again.
  std::shared_ptr<AudioStream> previousStream;
};
}  // namespace detail

// What a source plays, for the player's separate volume settings.
enum class AudioChannel : uint8_t { Effects = 0, Music = 1 };
inline constexpr int kAudioChannelCount = 2;

// Plays clips on its object. Several sources may sit on one object. A source whose object is deactivated (or
// that is disabled or destroyed) stops. Field changes reach the mixer after LateUpdate of the same frame.
// Playback runs in real time: the time scale does not slow it; AudioListener::SetPause holds it.
class AudioSource : public Component {
 public:
  std::shared_ptr<AudioClip> clip;  // what Play plays; changing it does not affect a sound already playing
  float volume = 1.0f;              // 0..1
  float pitch = 1.0f;               // speed and pitch together, 0..10 (no reverse playback)
  bool loop = false;
  bool mute = false;
  bool playOnAwake = true;           // plays `clip` each time the source is enabled
  float spatialBlend = 0.0f;         // 0: 2D (no position), 1: 3D at the object's position
  float minDistance = 1.0f;          // 3D: full volume up to this distance from the listener
  float maxDistance = 500.0f;        // 3D: no further fading beyond this distance
  bool ignoreListenerPause = false;  // keeps playing while the listener is paused
  AudioChannel channel = AudioChannel::Effects;  // its volume is the channel's volume times its own

  // Plays `clip` from its beginning (also when it is playing or paused). Nothing happens without a clip; a
  // disabled source or one on an inactive object logs a warning.
  void Play();
  // Holds the clip and its one-shots where they are; UnPause continues from there.
  void Pause();
  void UnPause();
  void Stop();
  // Plays `clip` once on top of whatever the source plays, at volume × volumeScale; Stop and Pause affect it.
  void PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale = 1.0f);

  // True from Play until the clip ends or Stop; false while paused. A paused listener does not change it.
  bool isPlaying() const;
  bool isPaused() const;
  // Position of the main clip in seconds / sample frames.
  float time() const;
  int timeSamples() const;
  void SetTime(float seconds);

  // Plays `clip` at `position` (3D) on a temporary object, parked once the clip has ended and used again by a
  // later call (with its settings back to the defaults), so that sounds in play make no objects. Returns its
  // source (null without a clip).
  static AudioSource* PlayClipAtPoint(std::shared_ptr<AudioClip> clip, const Vector3& position,
                                      float volume = 1.0f);
  // Makes `count` parked sources for PlayClipAtPoint in the active scene (a level's load: its hits then make
  // no objects in play).
  static void PrepareClipsAtPoint(int count);
  // Room for `count` overlapping one-shots (a gun's), made now rather than at the first shot.
  void ReserveOneShots(size_t count);
  // The audio sources of the loaded scenes (the active scene's in creation order, then those that survive
  // scene loads); only active and enabled ones unless told otherwise.
  static std::vector<AudioSource*> All(bool includeInactive = false);
  // The same into `out` (cleared first), reusing its storage.
  static void All(std::vector<AudioSource*>& out, bool includeInactive = false);

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  ~AudioSource() override;

 private:
  friend class AudioSystem;
  void StopVoices();
  detail::AudioVoice main_;
  std::vector<detail::AudioVoice> shots_;
  bool temporary_ = false;
  bool registered_ = false;
};

// ---------------------------------------------------------------------------------------------------------------
// Listener

// Hears the scene from its object. Without an enabled listener, the object tagged "MainCamera" hears; without
// that, the world origin. The global controls are static and may be set before the audio system starts.
class AudioListener : public Component {
 public:
  // Master volume 0..1 applied to everything at once.
  static void SetVolume(float volume);
  static float volume();
  // The volume 0..1 of one channel (music, effects), on top of each source's own and the master volume.
  static void SetChannelVolume(AudioChannel channel, float volume);
  static float channelVolume(AudioChannel channel);
  // Holds every sound where it is (sources keep isPlaying) until un-paused.
  static void SetPause(bool paused);
  static bool pause();
  // The --mute start option: silences the output on top of the volume, so the game's own sound switch
  // (SetVolume(1)) does not undo it.
  static void SetMuted(bool muted);
  static bool muted();

  void OnEnable() override;
  void OnDisable() override;
};

// ---------------------------------------------------------------------------------------------------------------
// The audio subsystem

enum class AudioBackend {
  Auto,      // the default sound device; without one, Null (one info line); without a mixer, None
  Device,    // the default sound device, else None
  Null,      // the mixer renders each frame's worth of sound into nothing: no sound card needed, exact timing
  Loopback,  // the mixer renders only when Render is called (tests)
  None,      // no mixer: sources are data, their position advances with the frame time
};

class AudioSystem final : public Subsystem {
 public:
  // The back end for audio systems created from now on. Without a call, $TIDEWING_AUDIO ("device", "null",
  // "loopback", "none") decides, else Auto.
  static void SetBackend(AudioBackend backend);

  AudioSystem();
  ~AudioSystem() override;

  // The back end in use (never Auto).
  AudioBackend backend() const;
  // Sample frames per second of the mixer's output.
  int outputFrequency() const;
  // Loopback and Null: mixes `frames` stereo frames now (interleaved floats, left then right). Empty with
  // other back ends.
  std::vector<float> Render(int frames);
  // Sounds currently given a voice by the mixer (tests: a finished sound frees its voice).
  int mixerVoicesInUse() const;

  void AfterLateUpdate() override;

  // The back end's state (internal to the module).
  struct Impl;
  Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
