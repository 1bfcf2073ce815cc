/*
 * Shows one level's price and its play or unlock button from the state in the progress store, and
 * sells the level: the purchase is paid and recorded there first, and only then are the buttons
 * and the menu's credits line brought up to date.
 */
#include "game/menu/level_item_gui.h"

#include "game/audio/audio_manager.h"
#include "game/core/data_manager.h"
#include "game/core/script_utility.h"
#include "game/menu/menu_gui_manager.h"

namespace tidewing {

namespace {
void Show(const engine::Ref<engine::ui::Button>& b, bool on) {
  if (engine::ui::Button* button = b.get()) button->gameObject().SetActive(on);
}
}  // namespace

void LevelItemGUI::Start() {
  if (txtPrice) txtPrice->text = ScriptUtility::FormatNumber(price);
  RefreshUI();
}

void LevelItemGUI::RefreshUI() {
  DataManager* data = DataManager::instance.get();
  bool unlocked = data && data->IsLevelUnlocked(id);
  Show(btnPlay, unlocked);
  Show(btnUnlockLevel, !unlocked);
}

void LevelItemGUI::UnlockLevel() {
  DataManager* data = DataManager::instance.get();
  if (!data) return;
  AudioManager* audio = AudioManager::instance.get();
  if (data->GetTotalCredits() < price) {
    if (audio) audio->PlaySoundEffect(SoundEffects::ErrorMessage);
    if (MenuGUIManager* menu = MenuGUIManager::instance()) menu->ShowUnlockErrorPopop(price);
    return;
  }
  if (audio) audio->PlaySoundEffect(SoundEffects::BuySuccess);
  data->AdjustTotalCredits(-price);
  data->PurchaseLevel(id);
  RefreshUI();
  // Needs the total already reduced, since a fresh count-down starts at total plus price: 500
  // credits and a price of 200 give 300 + 200.
  if (MenuGUIManager* menu = MenuGUIManager::instance()) menu->AdjustCreditsAfterBuy(price);
}

}  // namespace tidewing
