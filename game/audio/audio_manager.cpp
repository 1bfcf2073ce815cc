#include "game/audio/audio_manager.h"

#include "game/audio/music_manager.h"
#include "game/core/script_utility.h"
#include "game/core/singleton.h"

namespace tidewing {

void AudioManager::Awake() { ClaimPersistentInstance(this, instance); }

void AudioManager::Start() {
  audioOn = ScriptUtility::GetBool("AudioOn", true);
  RefreshAudioListener();
  soundEffectsAudio.clear();
  for (engine::AudioSource* s : gameObject().GetComponents<engine::AudioSource>()) {
    if (soundEffectsAudio.size() < 2) soundEffectsAudio.emplace_back(s);
  }
}

void AudioManager::PlayBackgroundMusic(MusicState musicState) {
  switch (musicState) {
    case MusicState::Menu:
      if (currentMusicState == MusicState::Menu) return;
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
  size_t index = static_cast<size_t>(nextSoundEffectsAudioIndex) % soundEffectsAudio.size();
  if (engine::AudioSource* channel = soundEffectsAudio[index].get()) {
    channel->pitch = 1.0f;
    channel->clip = clip;
    channel->Play();
  }
  nextSoundEffectsAudioIndex = (nextSoundEffectsAudioIndex + 1) % 2;
}

void AudioManager::RefreshAudioListener() { engine::AudioListener::SetVolume(audioOn ? 1.0f : 0.0f); }

void AudioManager::SetAudioOn(bool value) {
  audioOn = value;
  ScriptUtility::SetBool("AudioOn", value);
  RefreshAudioListener();
}

}  // namespace tidewing
