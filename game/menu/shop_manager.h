// The plane shop's operations, reached by the menu and the shop's buttons: build the carousel, open it on a
// plane, select the centred plane (it becomes the plane the player flies) and buy it for credits.
#pragma once

#include <memory>
#include <string>

#include "engine/core/core.h"
#include "game/core/singleton.h"
#include "game/menu/item_data.h"
#include "game/menu/items_scrolling_screen.h"

namespace tidewing {

class ShopManager : public SingletonBehaviour<ShopManager> {
 public:
  engine::Ref<ItemsScrollingScreen> itemsScrolling;  // the carousel on the same object

  void Awake() override;

  void InitShop();
  void SetActiveItem(const std::string& id);
  // The centred plane; null before the carousel is built.
  std::shared_ptr<ItemData> GetSlectedItem() const;
  // The centred plane becomes the selected plane (only a plane the player owns).
  void SelectItem();
  // Buys the centred plane when the credits reach its price, else shows the not-enough-credits popup. An
  // owned plane costs nothing: it is selected.
  void UnlockItem();
  // What the shop's main action does for the centred plane: select it when owned, else buy it.
  void BuyOrSelect();
};

}  // namespace tidewing
