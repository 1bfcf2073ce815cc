// The menu scene's screen manager: switches between the menu's screens (this build: the main screen with the
// level list, and the loading screen) and starts a run from a level's play control.
#pragma once

#include <string>

#include "engine/core/core.h"
#include "game/core/singleton.h"

namespace tidewing {

enum class GUIState { MainMenu = 0, Shop = 1, LevelSelection = 2, Settings = 3, Loading = 4 };

class MenuGUIManager : public SingletonBehaviour<MenuGUIManager> {
 public:
  engine::Ref<engine::GameObject> mainMenu;
  engine::Ref<engine::GameObject> popupLoading;

  void Start() override;
  void ShowGUI(GUIState state);
  void StartGame(const std::string& level);
};

}  // namespace tidewing
