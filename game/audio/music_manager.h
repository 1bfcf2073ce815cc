// Background music on one emitter object: tracks loaded by path, cross-fades (the old track fades out before the
// new one fades in) and eased volume changes, all on a cubic ease-in-out curve over game time.
#pragma once

#include <memory>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/core.h"

namespace tidewing {

class MusicPlayer : public engine::Component {
 public:
  enum class MusicPlayerStatus { Playing = 0, FadingOut = 1, FadingIn = 2 };

  MusicPlayerStatus status = MusicPlayerStatus::Playing;
  std::shared_ptr<engine::AudioClip> nextclip;
  float fadeOut = 0.0f;
  float fadeIn = 0.0f;
  float fadeStart = 0.0f;
  float volume = 1.0f;
  bool smoothVolume = false;
  float smoothVolumeBeginValue = 0.0f;
  float smoothVolumeDuration = 0.0f;
  float smoothVolumeStart = 0.0f;

  void playMusic(std::shared_ptr<engine::AudioClip> a, float fadeOut, float fadeIn);
  void stopMusic(float fadeOut);
  void setMusicVolume(float volume, float duration);
  void pauseMusic();
  void unpauseMusic();
  // Penner's cubic ease-in-out from b to b + c over d.
  static float cubicInOut(float t, float b, float c, float d);
  void Update() override;

 private:
  engine::AudioSource* source() const;
};

class MusicManager {
 public:
  static engine::GameObject& getMusicEmitter();
  static MusicPlayer& getMusicPlayer();
  // Logs "Could not find music "<name>" in Resources folder." when the track does not exist.
  static void play(std::string_view name, float fadeOut, float fadeIn);
  static void play(std::shared_ptr<engine::AudioClip> clip, float fadeOut, float fadeIn);
  static void stop(float fadeOut);
  static void setVolume(float volume, float duration);
  static void setLoop(bool t);
  static void pause();
  static void unpause();

 private:
  static inline engine::Ref<engine::GameObject> me;
  static inline engine::Ref<MusicPlayer> mp;
};

}  // namespace tidewing
