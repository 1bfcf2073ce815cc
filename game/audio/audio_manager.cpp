#include "game/audio/audio_manager.h"

#include "game/core/script_utility.h"
#include "game/core/singleton.h"

namespace tidewing {

void AudioManager::Awake() { ClaimPersistentInstance(this, instance); }
void AudioManager::Start() {
  audioOn = ScriptUtility::GetBool("AudioOn", true);
  RefreshAudioListener();
}
void AudioManager::PlayBackgroundMusic(MusicState musicState) {
  if (musicState == MusicState::Menu && currentMusicState == MusicState::Menu) return;
  if (musicState == MusicState::Menu || musicState == MusicState::InGame) currentMusicState = musicState;
}
void AudioManager::StopBackgroundMusic() { currentMusicState = MusicState::None; }
void AudioManager::PlaySoundEffect(SoundEffects) {}
void AudioManager::RefreshAudioListener() {}
void AudioManager::SetAudioOn(bool value) {
  audioOn = value;
  ScriptUtility::SetBool("AudioOn", value);
  RefreshAudioListener();
}

}  // namespace tidewing
