#include "game/menu/shop_manager.h"

#include "engine/io/io.h"
#include "game/audio/audio_manager.h"
#include "game/core/data_manager.h"
#include "game/menu/menu_gui_manager.h"

namespace tidewing {

void ShopManager::Awake() {
  itemsScrolling = GetComponent<ItemsScrollingScreen>();
  if (!itemsScrolling) engine::Log::Warning("Please add ItemsScrollingScreen!");
}

void ShopManager::InitShop() {
  if (ItemsScrollingScreen* row = itemsScrolling.get()) row->Init();
}

void ShopManager::SetActiveItem(const std::string& id) {
  if (ItemsScrollingScreen* row = itemsScrolling.get()) row->SetActiveItem(id);
}

std::shared_ptr<ItemData> ShopManager::GetSlectedItem() const {
  ItemsScrollingScreen* row = itemsScrolling.get();
  return row ? row->SelectedItem() : nullptr;
}

void ShopManager::SelectItem() {
  std::shared_ptr<ItemData> item = GetSlectedItem();
  DataManager* data = DataManager::instance.get();
  if (!item || !data) return;
  // A plane not bought yet is never flown, whatever control asks for it.
  if (!item->owned) return;
  data->SetSelectedPlane(item->id);
  engine::Preferences::Save();
  if (MenuGUIManager* menu = MenuGUIManager::instance()) menu->UpdateScrollShopUI(item.get());
}

void ShopManager::UnlockItem() {
  std::shared_ptr<ItemData> item = GetSlectedItem();
  DataManager* data = DataManager::instance.get();
  if (!item || !data) return;
  // The price of an owned plane reads -1: paying it would hand out a credit.
  if (item->owned) {
    SelectItem();
    return;
  }
  AudioManager* audio = AudioManager::instance.get();
  MenuGUIManager* menu = MenuGUIManager::instance();
  if (data->GetTotalCredits() >= item->price) {
    if (audio) audio->PlaySoundEffect(SoundEffects::BuySuccess);
    data->AdjustTotalCredits(-item->price);
    data->PurchasePlane(item->id);
    item->owned = true;
    // On disk before anything else happens: a purchase survives the app being killed this very frame.
    engine::Preferences::Save();
    SelectItem();
    if (menu) {
      menu->UpdateScrollShopUI(item.get());
      menu->AdjustCreditsAfterBuy(item->price);
    }
  } else {
    if (audio) audio->PlaySoundEffect(SoundEffects::ErrorMessage);
    if (menu) menu->ShowUnlockErrorPopop(item->price);
  }
}

void ShopManager::BuyOrSelect() {
  std::shared_ptr<ItemData> item = GetSlectedItem();
  if (!item) return;
  if (item->owned) {
    SelectItem();
  } else {
    UnlockItem();
  }
}

}  // namespace tidewing
