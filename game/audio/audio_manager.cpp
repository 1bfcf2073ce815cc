/*
 * Chooses which music and interface sounds play, and keeps the player's sound settings. Start
 * loads the settings, pushes them to the listener and collects the sources for effects, so it has
 * to run before an effect can be heard. Music requests go to MusicManager, which does the fading,
 * while effects play directly on the collected sources. Each setter stores its value in the
 * preferences and then calls RefreshAudioListener, the one place where settings reach the engine.
 */
#include "game/audio/audio_manager.h"

#include <cmath>

#include "engine/io/io.h"

#include "game/audio/music_manager.h"
#include "game/core/script_utility.h"
#include "game/core/singleton.h"

namespace tidewing {

namespace {
// A stored volume outside 0..1 (an edited file) is brought back into it; an absent one is full.
float StoredVolume(const char* key) {
  float v = engine::Preferences::GetFloat(key, 1.0f);
  // The finite test comes first, so NaN and both infinities mean full volume; of the rest, 1.7
  // becomes 1 and -0.2 becomes 0.
  return std::isfinite(v) ? engine::math::Clamp01(v) : 1.0f;
}
}  // namespace

void AudioManager::Awake() { ClaimPersistentInstance(this, instance); }

void AudioManager::Start() {
  audioOn = ScriptUtility::GetBool("AudioOn", true);
  musicVolume_ = StoredVolume("MusicVolume");
  effectsVolume_ = StoredVolume("EffectsVolume");
  RefreshAudioListener();
  soundEffectsAudio.clear();
  for (engine::AudioSource* s : gameObject().GetComponents<engine::AudioSource>()) {
    // Two sources at most, matching the index in PlaySoundEffect, which alternates between 0 and
    // 1.
    if (soundEffectsAudio.size() < 2) soundEffectsAudio.emplace_back(s);
  }
}

void AudioManager::PlayBackgroundMusic(MusicState musicState) {
  switch (musicState) {
    case MusicState::Menu:
      // Asking for the menu track again leaves it playing undisturbed. The in-game case has no
      // such check, so a repeated request fades out and starts the track anew.
      if (currentMusicState == MusicState::Menu) return;
      // The target volume goes in before play, because the player's fades are computed from it.
      MusicManager::setVolume(menuMusicVolume, 0.0f);
      MusicManager::play("Sounds/Music/Brasswind", fadeOutTime, menuFadeInTime);
      currentMusicState = MusicState::Menu;
      break;
    case MusicState::InGame:
      MusicManager::setVolume(inGameMusicVolume, 0.0f);
      MusicManager::play("Sounds/Music/Military Tension", fadeOutTime, inGameFadeInTime);
      currentMusicState = MusicState::InGame;
      break;
    default:
      break;
  }
}

void AudioManager::StopBackgroundMusic() {
  MusicManager::stop(0.0f);
  // Without this, the next request for menu music would return early and stay silent.
  currentMusicState = MusicState::None;
}

void AudioManager::PlaySoundEffect(SoundEffects soundEffect) {
  std::shared_ptr<engine::AudioClip> clip;
  switch (soundEffect) {
    case SoundEffects::GUITapSoundEffect: clip = guiTap; break;
    case SoundEffects::StartGame: clip = startGame; break;
    case SoundEffects::ToggleUIEffect: clip = toggleUI; break;
    case SoundEffects::BuySuccess: clip = buySuccess; break;
    case SoundEffects::ErrorMessage: clip = errorMessage; break;
  }
  if (soundEffectsAudio.empty()) return;
  // The modulo handles an object with a single source: index 1 becomes 0.
  size_t index = static_cast<size_t>(nextSoundEffectsAudioIndex) % soundEffectsAudio.size();
  if (engine::AudioSource* channel = soundEffectsAudio[index].get()) {
    // Undoes a pitch left on the source. A third effect takes over the first one's channel, even
    // if that is still sounding.
    channel->pitch = 1.0f;
    channel->clip = clip;
    channel->Play();
  }
  nextSoundEffectsAudioIndex = (nextSoundEffectsAudioIndex + 1) % 2;
}

void AudioManager::RefreshAudioListener() {
  // The switch acts on the overall volume alone, so turning sound back on restores the player's
  // two levels unchanged.
  engine::AudioListener::SetVolume(audioOn ? 1.0f : 0.0f);
  engine::AudioListener::SetChannelVolume(engine::AudioChannel::Music, musicVolume_);
  engine::AudioListener::SetChannelVolume(engine::AudioChannel::Effects, effectsVolume_);
}

void AudioManager::SetMusicVolume(float volume) {
  musicVolume_ = engine::math::Clamp01(std::isfinite(volume) ? volume : 1.0f);
  engine::Preferences::SetFloat("MusicVolume", musicVolume_);
  RefreshAudioListener();
}

void AudioManager::SetEffectsVolume(float volume) {
  effectsVolume_ = engine::math::Clamp01(std::isfinite(volume) ? volume : 1.0f);
  engine::Preferences::SetFloat("EffectsVolume", effectsVolume_);
  RefreshAudioListener();
}

void AudioManager::SetAudioOn(bool value) {
  audioOn = value;
  ScriptUtility::SetBool("AudioOn", value);
  RefreshAudioListener();
}

}  // namespace tidewing
