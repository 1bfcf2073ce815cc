// The shop's carousel: a row of plane models that the player swipes with a finger or the mouse (or steps with
// the arrows, the D-pad and the on-screen arrows). The row glides with friction, is held back by a rubber
// band past either end, settles on a slot, and the centred plane leaves the row for the display spot.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/core.h"
#include "game/menu/item_data.h"
#include "game/menu/item_scrolling_element.h"

namespace tidewing {

class ItemsScrollingScreen : public engine::Component {
 public:
  // The width, in pixels, on which one pixel of pointer movement moves the row by `dragMovingScale` units.
  static constexpr float kReferenceScreenWidth = 458.0f;

  engine::Ref<engine::Transform> scrollRoot;  // parent of the row; its local x scrolls it
  engine::Ref<ItemScrollingElement> initialItem;
  // The template the other planes are made from: the same model as `initialItem`.
  engine::Prefab itemTemplate;
  int itemsCount = 10;
  float distanceBetweenItems = 4.0f;
  float dragMovingScale = 0.1f;
  float slideFriction = 0.35f;
  float brakeFriction = 0.5f;
  float minInputMoveStops = 1.0f;
  float minVelocity = 0.01f;
  float rubberSize = 30.0f;
  float edgeLerp = 5.0f;
  float alignGridVelocityThreshold = 1.0f;
  float alignToGridSpeed = 0.04f;
  float alignToGridSpeedMultiple = 2.8f;
  std::shared_ptr<ItemData> selectedItem;
  float scrollVelocity = 0.0f;  // world units per frame
  std::vector<engine::Ref<ItemScrollingElement>> listItems;
  engine::Vector2 lastMousePos{0.0f};
  engine::Vector2 lastTouchPos{0.0f};
  int prevSelectedItemIndex = -1;
  bool isInited = false;

  // The `SelectedItem` and `ListItems` properties. The selected item is null until the row is built.
  const std::shared_ptr<ItemData>& SelectedItem() const { return selectedItem; }
  void SetSelectedItem(std::shared_ptr<ItemData> item) { selectedItem = std::move(item); }
  const std::vector<engine::Ref<ItemScrollingElement>>& ListItems() const { return listItems; }
  void SetListItems(std::vector<engine::Ref<ItemScrollingElement>> items) { listItems = std::move(items); }

  // Builds the row once: `itemsCount` planes "Plane_0".. with their prices and owned flags.
  void Init();
  // Places the row at once on `selectedItem`: that plane on the display spot, the one before back in its
  // slot.
  void Refresh();
  // Centres the plane with this id at once; an unknown id logs a warning and changes nothing.
  void SetActiveItem(const std::string& id);
  // Glides the row by `delta` planes (negative: towards the first), stopping at either end. Further steps
  // while it glides add up.
  void StepItems(int delta);
  // The row movement of `dx` pointer pixels on a screen `screenWidth` pixels wide. A screen without a width
  // counts as the reference width.
  float DragDelta(float dx, int screenWidth) const;
  // The slot index that a root at `rootX` centres (exact halves go to the even index); 0 without spacing.
  int IndexAt(float rootX) const;
  float RootX() const;

  void OnEnable() override;
  void Update() override;

 private:
  void SetRootX(float x);
  void Recentre(int k);
  ItemScrollingElement* ElementAt(int index) const;

  int stepTarget_ = -1;  // the slot a key or button step glides to, -1 when none
  // The mouse button went down while the row was up: only such a press drags it (the release of the click
  // that opened the shop is not a swipe).
  bool mouseDragging_ = false;
};

}  // namespace tidewing
