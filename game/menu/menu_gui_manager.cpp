#include "game/menu/menu_gui_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/render/light.h"
#include "game/audio/audio_manager.h"
#include "game/core/data_manager.h"
#include "game/core/game_manager.h"
#include "game/core/script_utility.h"
#include "game/menu/shop_manager.h"

namespace tidewing {

namespace {
void Show(const engine::Ref<engine::GameObject>& o, bool on) {
  if (engine::GameObject* g = o.get()) g->SetActive(on);
}
template <class C>
void Show(const engine::Ref<C>& c, bool on) {
  if (C* p = c.get()) p->gameObject().SetActive(on);
}
}  // namespace

MenuGUIManager::MenuGUIManager() {
  GameManager::showMenuLoading = [] {
    if (MenuGUIManager* menu = instance()) menu->ShowGUI(GUIState::Loading);
  };
}

void MenuGUIManager::Start() {
  if (ShopManager* shop = ShopManager::instance()) shop->InitShop();
  ShowGUI(GUIState::MainMenu);
  if (AudioManager* audio = AudioManager::instance.get()) audio->PlayBackgroundMusic(MusicState::Menu);
}

void MenuGUIManager::ShowGUI(GUIState state) {
  engine::RenderSettings::SetAmbientLight(menuAmbientColor);
  engine::RenderSettings::SetAmbientIntensity(menuAmbientIntensity);
  RefreshCreditsUI();
  bool shop = state == GUIState::Shop;
  Show(mainMenu, state == GUIState::MainMenu || state == GUIState::LevelSelection);
  Show(popupLoading, state == GUIState::Loading);
  Show(popupError, false);
  Show(shopGUI, false);
  Show(shopObj, false);
  Show(shopCamera, false);
  Show(menuCamera, !shop);
  if (shop) {
    engine::RenderSettings::SetAmbientLight(shopAmbientColor);
    engine::RenderSettings::SetAmbientIntensity(shopAmbientIntensity);
    Show(shopCamera, true);
    if (ShopManager* s = ShopManager::instance()) {
      if (DataManager* data = DataManager::instance.get()) s->SetActiveItem(data->GetSelectedPlane());
      UpdateScrollShopUI(s->GetSlectedItem().get());
    }
    Show(shopGUI, true);
    Show(shopObj, true);
  }
}

void MenuGUIManager::StartGame(const std::string& level) {
  if (GameManager* gm = GameManager::instance.get()) gm->StartGame(level);
}

void MenuGUIManager::UpdateScrollShopUI(const ItemData* itemData) {
  DataManager* data = DataManager::instance.get();
  if (!itemData || !data) return;
  if (itemData->id == data->GetSelectedPlane()) {
    Show(btnSelected, true);
    Show(btnSelect, false);
    Show(btnUnlockPlane, false);
    return;
  }
  Show(btnSelected, false);
  if (itemData->owned) {
    Show(btnSelect, true);
    Show(btnUnlockPlane, false);
  } else {
    Show(btnSelect, false);
    Show(btnUnlockPlane, true);
    if (txtPlanePrice) txtPlanePrice->text = ScriptUtility::FormatNumber(itemData->price);
  }
}

void MenuGUIManager::ShowUnlockErrorPopop(int credits) {
  if (txtUnlockErrorMsg) {
    txtUnlockErrorMsg->text =
        "NOT ENOUGH " + ScriptUtility::FormatNumber(credits) + " CREDITS TO UNLOCK THIS ITEM!";
  }
  Show(popupError, true);
  isShowingErrorPopup_ = true;
}

void MenuGUIManager::CloseUnlockErrorPopup() {
  Show(popupError, false);
  isShowingErrorPopup_ = false;
}

void MenuGUIManager::RefreshCreditsUI() {
  DataManager* data = DataManager::instance.get();
  if (txtTotalCredits && data)
    txtTotalCredits->text = "CREDITS : " + ScriptUtility::FormatNumber(data->GetTotalCredits());
}

void MenuGUIManager::AdjustCreditsAfterBuy(int amount) {
  totalCreditsAdjust_ += amount;
  if (isAdjustingCredits_) return;
  DataManager* data = DataManager::instance.get();
  isAdjustingCredits_ = true;
  StartRoutine(ReduceCredits((data ? data->GetTotalCredits() : 0) + totalCreditsAdjust_));
}

void MenuGUIManager::OnDisable() {
  // The count-down routine dies with the object: the next one must be able to start.
  isAdjustingCredits_ = false;
  totalCreditsAdjust_ = 0;
}

engine::Routine MenuGUIManager::ReduceCredits(int startCredits) {
  while (totalCreditsAdjust_ >= 1) {
    // Real frame time, and at least one credit a step: the count-down ends also while the game is paused.
    float dt = engine::Time::unscaledDeltaTime();
    int step = std::max(1, static_cast<int>(std::ceil(dt / 0.1f * static_cast<float>(totalCreditsAdjust_))));
    step = std::min(step, totalCreditsAdjust_);  // a long frame never counts past the new total
    startCredits -= step;
    totalCreditsAdjust_ -= step;
    if (txtTotalCredits) txtTotalCredits->text = "CREDITS : " + ScriptUtility::FormatNumber(startCredits);
    co_await engine::NextFrame();
  }
  isAdjustingCredits_ = false;
}

}  // namespace tidewing
