// The menu scene's screen manager: switches between the menu's screens (main menu, plane shop, level
// selection, settings, loading popup) and sets the scene's ambient light for each, keeps the credits line up
// to date and counts it down after a purchase, shows the not-enough-credits popup, holds the audio switch,
// and starts a run from a level's play control.
#pragma once

#include <string>
#include <vector>

#include "engine/core/core.h"
#include "engine/render/camera.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/core/singleton.h"
#include "game/menu/item_data.h"

namespace tidewing {

class LevelItemGUI;

enum class GUIState { MainMenu = 0, Shop = 1, LevelSelection = 2, Settings = 3, Loading = 4 };

class MenuGUIManager : public SingletonBehaviour<MenuGUIManager> {
 public:
  engine::Ref<engine::GameObject> mainMenuGUI;
  engine::Ref<engine::GameObject> shopGUI;  // the shop's buttons over the carousel
  engine::Ref<engine::GameObject> shopObj;  // the 3D stand with the carousel
  engine::Ref<engine::GameObject> levelGUI;
  engine::Ref<engine::GameObject> userInfoGUI;  // the credits line
  engine::Ref<engine::GameObject> settingsGUI;
  engine::Ref<engine::GameObject> popupLoading;
  engine::Ref<engine::GameObject> popupError;
  float shopAmbientIntensity = 1.5f;
  engine::Color shopAmbientColor{0.45f, 0.45f, 0.5f, 1.0f};
  engine::Ref<engine::Camera> shopCamera;
  engine::Ref<engine::ui::Button> btnSelect;
  engine::Ref<engine::ui::Button> btnSelected;
  engine::Ref<engine::ui::Button> btnUnlockPlane;
  engine::Ref<engine::ui::Text> txtPlanePrice;
  engine::Ref<engine::ui::Button> btnBack;  // the shop's back button
  engine::Ref<engine::ui::Button> btnLeaderboard;
  engine::Ref<engine::ui::Button> btnMoreGames;
  engine::Ref<engine::ui::Text> txtTotalCredits;
  float menuAmbientIntensity = 2.5f;
  engine::Color menuAmbientColor{0.18f, 0.2f, 0.24f, 1.0f};
  engine::Ref<engine::Camera> menuCamera;
  engine::Ref<engine::GameObject> menuObject;  // the 3D backdrop
  std::vector<engine::Ref<LevelItemGUI>> levels;
  engine::Ref<engine::ui::Text> txtUnlockErrorMsg;
  engine::Ref<engine::ui::Toggle> audioSetting;

  MenuGUIManager();

  void Start() override;
  void OnDisable() override;

  void ShowGUI(GUIState state);
  void StartGame(const std::string& level);
  // The shop's buttons for the plane shown: the selected marker, the select button, or buy with the price.
  // Null shows nothing new.
  void UpdateScrollShopUI(const ItemData* itemData);
  // Bound to the audio toggle: stores its state as the player's audio choice, then plays the toggle sound.
  void OnAudioSettingChange();
  void RefreshLevelSelection();
  // The popup tells the price of the item (`credits`), not the shortfall.
  void ShowUnlockErrorPopop(int credits);
  void CloseUnlockErrorPopup();
  void RefreshCreditsUI();
  // After a purchase of `amount`: counts the credits line down from the total before it to the new total. A
  // purchase during a count-down adds to the remainder of the one running.
  void AdjustCreditsAfterBuy(int amount);
  void EnableMenuObjects();
  void DisableAllGUI();
  engine::Routine ReduceCredits(int startCredits);

  bool IsShowingErrorPopup() const { return isShowingErrorPopup; }
  bool IsAdjustingCredits() const { return isAdjustingCredits; }
  int TotalCreditsAdjust() const { return totalCreditsAdjust; }
  // The screen last asked for (the loading popup included).
  GUIState CurrentScreen() const { return guiState; }

  // Seconds over which a count-down takes the whole remainder in one step: at 60 frames per second each
  // step takes about a sixth of what is left.
  static constexpr float kCreditsCountSeconds = 0.1f;

 private:
  bool isShowingErrorPopup = false;
  int totalCreditsAdjust = 0;
  bool isAdjustingCredits = false;
  GUIState guiState = GUIState::MainMenu;
};

}  // namespace tidewing
