/*
 * Switches the menu between its screens by turning everything off and then turning on what the
 * chosen screen needs, renewing the ambient light and the credits line on each switch. The level
 * entries and the shop write purchases to DataManager themselves and call in here for the display:
 * the credits count-down, the shop's buttons or the error popup. The count-down is a routine
 * stepped once a frame; it shares the remainder and a running flag with AdjustCreditsAfterBuy and
 * OnDisable.
 */
#include "game/menu/menu_gui_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/render/light.h"
#include "game/audio/audio_manager.h"
#include "game/core/data_manager.h"
#include "game/core/game_manager.h"
#include "game/core/script_utility.h"
#include "game/menu/level_item_gui.h"
#include "game/menu/shop_manager.h"

namespace tidewing {

namespace {

void Show(const engine::Ref<engine::GameObject>& o, bool on) {
  if (engine::GameObject* g = o.get()) g->SetActive(on);
}
// For references to components: switches the whole object the component sits on. An empty
// reference is skipped, so a scene may leave controls unassigned.
template <class C>
void Show(const engine::Ref<C>& c, bool on) {
  if (C* p = c.get()) p->gameObject().SetActive(on);
}

// Written into the label's own string, so the count-up in the menu allocates nothing.
void SetCreditsLine(std::string& out, int credits) {
  out.assign("CREDITS : ").append(ScriptUtility::FormatNumber(credits));
}

}  // namespace

MenuGUIManager::MenuGUIManager() {
  // The hook is static and captures nothing: it looks the menu up when called, so it does nothing
  // when no menu instance exists.
  GameManager::showMenuLoading = [] {
    if (MenuGUIManager* menu = instance()) menu->ShowGUI(GUIState::Loading);
  };
}

void MenuGUIManager::Start() {
  if (ShopManager* shop = ShopManager::instance()) shop->InitShop();
  ShowGUI(GUIState::MainMenu);
}

void MenuGUIManager::OnDisable() {
  // The count-down routine dies with this object; a flag left set would swallow every later count-down.
  isAdjustingCredits = false;
  // A remainder kept here would be added to the next purchase and start that count-down too high.
  totalCreditsAdjust = 0;
}

void MenuGUIManager::ShowGUI(GUIState state) {
  engine::RenderSettings::SetAmbientLight(menuAmbientColor);
  engine::RenderSettings::SetAmbientIntensity(menuAmbientIntensity);
  RefreshCreditsUI();
  switch (state) {
    case GUIState::MainMenu:
      if (AudioManager* audio = AudioManager::instance.get()) audio->PlayBackgroundMusic(MusicState::Menu);
      // Each case clears first and shows afterwards, because screens share objects such as the
      // credits line and the cameras; the other order would hide them again.
      DisableAllGUI();
      EnableMenuObjects();
      Show(mainMenuGUI, true);
      break;
    case GUIState::Shop:
      DisableAllGUI();
      // Replaces the menu's ambient light set at the top for every state.
      engine::RenderSettings::SetAmbientLight(shopAmbientColor);
      engine::RenderSettings::SetAmbientIntensity(shopAmbientIntensity);
      Show(btnBack, true);
      Show(userInfoGUI, true);
      Show(shopCamera, true);
      // The carousel opens on the selected plane.
      if (ShopManager* shop = ShopManager::instance()) {
        // The carousel must be moved first: the next call reads the centred plane back from it to
        // choose the buttons.
        if (DataManager* data = DataManager::instance.get()) shop->SetActiveItem(data->GetSelectedPlane());
        UpdateScrollShopUI(shop->GetSlectedItem().get());
      }
      Show(shopGUI, true);
      Show(shopObj, true);
      break;
    case GUIState::LevelSelection:
      DisableAllGUI();
      EnableMenuObjects();
      RefreshLevelSelection();
      Show(btnLeaderboard, true);
      Show(userInfoGUI, true);
      Show(levelGUI, true);
      break;
    case GUIState::Settings:
      DisableAllGUI();
      EnableMenuObjects();
      if (engine::ui::Toggle* toggle = audioSetting.get()) {
        AudioManager* audio = AudioManager::instance.get();
        // Showing the player's choice is not a change of it: no toggle sound, nothing stored.
        toggle->SetIsOnWithoutNotify(audio && audio->AudioOn());
      }
      Show(btnMoreGames, true);
      Show(userInfoGUI, true);
      Show(settingsGUI, true);
      break;
    case GUIState::Loading:
      DisableAllGUI();
      Show(popupLoading, true);
      break;
    default:
      // An unknown value leaves the recorded screen as it was.
      return;
  }
  guiState = state;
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

void MenuGUIManager::OnAudioSettingChange() {
  AudioManager* audio = AudioManager::instance.get();
  if (!audio) return;
  if (engine::ui::Toggle* toggle = audioSetting.get()) audio->SetAudioOn(toggle->isOn());
  audio->PlaySoundEffect(SoundEffects::ToggleUIEffect);
}

void MenuGUIManager::RefreshLevelSelection() {
  for (auto& level : levels) {
    if (LevelItemGUI* item = level.get()) item->RefreshUI();
  }
}

void MenuGUIManager::ShowUnlockErrorPopop(int credits) {
  if (txtUnlockErrorMsg) {
    txtUnlockErrorMsg->text =
        "NOT ENOUGH " + ScriptUtility::FormatNumber(credits) + " CREDITS TO UNLOCK THIS ITEM!";
  }
  Show(popupError, true);
  isShowingErrorPopup = true;
}

void MenuGUIManager::CloseUnlockErrorPopup() {
  Show(popupError, false);
  isShowingErrorPopup = false;
}

void MenuGUIManager::RefreshCreditsUI() {
  DataManager* data = DataManager::instance.get();
  if (txtTotalCredits && data) SetCreditsLine(txtTotalCredits->text, data->GetTotalCredits());
}

void MenuGUIManager::AdjustCreditsAfterBuy(int amount) {
  totalCreditsAdjust += amount;
  // The running routine picks the larger remainder up by itself. Shown credits minus remainder is
  // the total it ends on, so adding the amount here lowers that end by exactly the new price; a
  // second routine would count the same remainder twice.
  if (isAdjustingCredits) return;
  DataManager* data = DataManager::instance.get();
  if (!data) return;
  isAdjustingCredits = true;
  StartRoutine(ReduceCredits(data->GetTotalCredits() + totalCreditsAdjust));
}

engine::Routine MenuGUIManager::ReduceCredits(int startCredits) {
  while (totalCreditsAdjust >= 1) {
    // Unscaled time, and at least one credit a step: a paused game or a frame time of 0 still ends the count;
    // never more than is left, so a long frame cannot count past the new total.
    float dt = engine::Time::unscaledDeltaTime();
    // The share is taken from what is left, so the steps shrink towards the end. With 200 left and
    // a frame of 1/60 s it is 33.3, rounded up to 34, which leaves 166; a frame of 0.2 s would
    // give 400 and is cut to 200.
    double share = static_cast<double>(dt) / kCreditsCountSeconds * static_cast<double>(totalCreditsAdjust);
    int step = static_cast<int>(std::min<double>(std::ceil(share), totalCreditsAdjust));
    step = std::max(step, 1);
    startCredits -= step;
    totalCreditsAdjust -= step;
    if (txtTotalCredits) SetCreditsLine(txtTotalCredits->text, startCredits);
    co_await engine::NextFrame();
  }
  isAdjustingCredits = false;
}

void MenuGUIManager::EnableMenuObjects() {
  Show(menuCamera, true);
  Show(menuObject, true);
}

// Has to cover whatever a case of ShowGUI turns on: an object left out here would stay visible on
// the next screen. The select, selected and unlock buttons are not listed, as UpdateScrollShopUI
// sets them for the plane shown.
void MenuGUIManager::DisableAllGUI() {
  Show(mainMenuGUI, false);
  Show(menuObject, false);
  Show(shopGUI, false);
  Show(shopObj, false);
  Show(levelGUI, false);
  Show(userInfoGUI, false);
  Show(settingsGUI, false);
  Show(popupLoading, false);
  Show(popupError, false);
  Show(shopCamera, false);
  Show(menuCamera, false);
  Show(btnBack, false);
  Show(btnLeaderboard, false);
  Show(btnMoreGames, false);
}

}  // namespace tidewing
