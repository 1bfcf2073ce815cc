// The game's single entry point for sound: interface effects on two alternating channels, menu and in-game
// music, and the player's audio switch ("AudioOn").
#pragma once

#include <memory>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/core.h"

namespace tidewing {

enum class SoundEffects { GUITapSoundEffect = 0, StartGame = 1, ToggleUIEffect = 2, BuySuccess = 3, ErrorMessage = 4 };
enum class MusicState { Menu = 0, InGame = 1, None = 2 };

class AudioManager : public engine::Component {
 public:
  static inline engine::Ref<AudioManager> instance;

  std::shared_ptr<engine::AudioClip> guiTap, startGame, toggleUI, buySuccess, errorMessage;
  float inGameFadeInTime = 2.0f;
  float menuFadeInTime = 1.0f;
  float fadeOutTime = 1.0f;
  float menuMusicVolume = 0.6f;
  float inGameMusicVolume = 0.45f;
  std::vector<engine::Ref<engine::AudioSource>> soundEffectsAudio;
  int nextSoundEffectsAudioIndex = 0;
  bool audioOn = true;
  MusicState currentMusicState = MusicState::None;

  void Awake() override;
  void Start() override;

  void PlayBackgroundMusic(MusicState musicState);
  void StopBackgroundMusic();
  void PlaySoundEffect(SoundEffects soundEffect);
  void RefreshAudioListener();
  bool AudioOn() const { return audioOn; }
  void SetAudioOn(bool value);
  // The player's volumes 0..1 for the music and for everything else, under the audio switch; remembered in
  // "MusicVolume" and "EffectsVolume" (full when absent).
  float MusicVolume() const { return musicVolume_; }
  float EffectsVolume() const { return effectsVolume_; }
  void SetMusicVolume(float volume);
  void SetEffectsVolume(float volume);

 private:
  float musicVolume_ = 1.0f;
  float effectsVolume_ = 1.0f;
};

}  // namespace tidewing
