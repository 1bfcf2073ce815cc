/*
 * Keeps two labels and two sliders in step with the stored settings. The frame cap and VSync
 * handlers change the setting, play the toggle sound and call Refresh, which reads the values back
 * for the labels. The volume handlers only pass the value on, because the slider already shows it.
 */
#include "game/menu/display_settings_gui.h"

#include "game/audio/audio_manager.h"
#include "game/core/game_settings.h"

namespace tidewing {

namespace {
std::string CapText(int cap) { return cap > 0 ? std::to_string(cap) + " FPS" : "NO CAP"; }
}  // namespace

void DisplaySettingsGUI::Refresh() {
  if (frameCapLabel) frameCapLabel->text = CapText(GameSettings::FrameCap());
  if (vsyncLabel) vsyncLabel->text = GameSettings::VSync() ? "ON" : "OFF";
  if (AudioManager* audio = AudioManager::instance.get()) {
    // Set without notifying, so that showing the stored volume does not come back as a change made
    // by the player.
    if (musicVolume) musicVolume->SetValueWithoutNotify(audio->MusicVolume());
    if (effectsVolume) effectsVolume->SetValueWithoutNotify(audio->EffectsVolume());
  }
}

void DisplaySettingsGUI::CycleFrameCap() {
  GameSettings::SetFrameCap(GameSettings::NextFrameCap(GameSettings::FrameCap()));
  if (AudioManager* audio = AudioManager::instance.get()) audio->PlaySoundEffect(SoundEffects::ToggleUIEffect);
  Refresh();
}

void DisplaySettingsGUI::ToggleVSync() {
  GameSettings::SetVSync(!GameSettings::VSync());
  if (AudioManager* audio = AudioManager::instance.get()) audio->PlaySoundEffect(SoundEffects::ToggleUIEffect);
  Refresh();
}

void DisplaySettingsGUI::OnMusicVolume(float v) {
  if (AudioManager* audio = AudioManager::instance.get()) audio->SetMusicVolume(v);
}

void DisplaySettingsGUI::OnEffectsVolume(float v) {
  if (AudioManager* audio = AudioManager::instance.get()) audio->SetEffectsVolume(v);
}

}  // namespace tidewing
