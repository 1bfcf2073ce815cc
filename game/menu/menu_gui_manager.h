// The menu scene's screen manager: switches between the menu's screens (the main screen with the level list,
// the plane shop and the loading screen), starts a run from a level's play control, keeps the shop's buttons,
// the credits line and its count-down after a purchase, and the not-enough-credits popup.
#pragma once

#include <string>

#include "engine/core/core.h"
#include "engine/render/camera.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/core/singleton.h"
#include "game/menu/item_data.h"

namespace tidewing {

enum class GUIState { MainMenu = 0, Shop = 1, LevelSelection = 2, Settings = 3, Loading = 4 };

class MenuGUIManager : public SingletonBehaviour<MenuGUIManager> {
 public:
  engine::Ref<engine::GameObject> mainMenu;
  engine::Ref<engine::GameObject> popupLoading;

  // The shop: its panel, its 3D stand and camera, its ambient light, and its buttons.
  engine::Ref<engine::GameObject> shopGUI;
  engine::Ref<engine::GameObject> shopObj;
  engine::Ref<engine::Camera> shopCamera;
  engine::Ref<engine::Camera> menuCamera;
  float shopAmbientIntensity = 1.5f;
  engine::Color shopAmbientColor{0.55f, 0.6f, 0.7f, 1.0f};
  float menuAmbientIntensity = 2.5f;
  engine::Color menuAmbientColor{0.2f, 0.2f, 0.2f, 1.0f};
  engine::Ref<engine::ui::Button> btnSelect;
  engine::Ref<engine::ui::Button> btnSelected;
  engine::Ref<engine::ui::Button> btnUnlockPlane;
  engine::Ref<engine::ui::Text> txtPlanePrice;
  engine::Ref<engine::ui::Text> txtTotalCredits;
  engine::Ref<engine::GameObject> popupError;
  engine::Ref<engine::ui::Text> txtUnlockErrorMsg;

  MenuGUIManager();

  void Start() override;
  void OnDisable() override;
  void ShowGUI(GUIState state);
  void StartGame(const std::string& level);

  // The shop's buttons for the plane shown: the selected marker, the select button, or buy with the price.
  void UpdateScrollShopUI(const ItemData* itemData);
  void ShowUnlockErrorPopop(int credits);
  void CloseUnlockErrorPopup();
  bool IsShowingErrorPopup() const { return isShowingErrorPopup_; }
  void RefreshCreditsUI();
  // Counts the credits line down from the total before a purchase of `amount` to the new total.
  void AdjustCreditsAfterBuy(int amount);

 private:
  engine::Routine ReduceCredits(int startCredits);

  bool isShowingErrorPopup_ = false;
  int totalCreditsAdjust_ = 0;
  bool isAdjustingCredits_ = false;
};

}  // namespace tidewing
