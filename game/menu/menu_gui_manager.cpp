#include "game/menu/menu_gui_manager.h"

#include "game/audio/audio_manager.h"
#include "game/core/game_manager.h"

namespace tidewing {

void MenuGUIManager::Start() {
  ShowGUI(GUIState::MainMenu);
  if (AudioManager* audio = AudioManager::instance.get()) audio->PlayBackgroundMusic(MusicState::Menu);
}

void MenuGUIManager::ShowGUI(GUIState state) {
  if (mainMenu) mainMenu->SetActive(state == GUIState::MainMenu || state == GUIState::LevelSelection);
  if (popupLoading) popupLoading->SetActive(state == GUIState::Loading);
}

void MenuGUIManager::StartGame(const std::string& level) {
  if (GameManager* gm = GameManager::instance.get()) gm->StartGame(level);
}

}  // namespace tidewing
