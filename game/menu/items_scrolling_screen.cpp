/*
 * Builds a row of planes and scrolls it by moving the x of scrollRoot. Init fills the row and
 * Refresh places it at once, while Update runs each frame: it reads the pointer and keys into
 * scrollVelocity or stepTarget_, corrects for the ends and the slots, moves the row and calls
 * Recentre when another slot becomes the centred one. The centred plane hangs under the row's
 * parent instead of the row, so both Refresh and Recentre put the previous one back before taking
 * out the next. prevSelectedItemIndex records which one is out.
 */
#include "game/menu/items_scrolling_screen.h"

#include <cmath>

#include "engine/input/codes.h"
#include "engine/input/devices.h"
#include "engine/render/screen.h"
#include "game/core/data_manager.h"
#include "game/core/static_config.h"
#include "game/menu/menu_gui_manager.h"

namespace tidewing {

using engine::Input;
using engine::KeyCode;

namespace {

// Nearest integer, exact halves to the even neighbour (the default rounding mode).
int RoundHalfEven(float v) {
  return static_cast<int>(std::nearbyint(v));
}

bool StepKeyDown(bool towardsLast) {
  if (towardsLast) {
    return Input::GetKeyDown(KeyCode::RightArrow) || Input::GetKeyDown(KeyCode::D) ||
           Input::GetGamepadButtonDown(engine::GamepadButton::DPadRight) ||
           Input::GetGamepadButtonDown(engine::GamepadButton::RightShoulder);
  }
  return Input::GetKeyDown(KeyCode::LeftArrow) || Input::GetKeyDown(KeyCode::A) ||
         Input::GetGamepadButtonDown(engine::GamepadButton::DPadLeft) ||
         Input::GetGamepadButtonDown(engine::GamepadButton::LeftShoulder);
}

// Copies film on the shop camera's layer, as the first plane does.
void SetLayer(engine::Transform& t, int layer) {
  t.gameObject().layer = layer;
  for (engine::Transform* child : t.children()) SetLayer(*child, layer);
}

}  // namespace

float ItemsScrollingScreen::RootX() const {
  engine::Transform* root = scrollRoot.get();
  return root ? root->localPosition().x : 0.0f;
}

void ItemsScrollingScreen::SetRootX(float x) {
  engine::Transform* root = scrollRoot.get();
  if (!root) return;
  engine::Vector3 p = root->localPosition();
  p.x = x;
  root->SetLocalPosition(p);
}

ItemScrollingElement* ItemsScrollingScreen::ElementAt(int index) const {
  if (index < 0 || index >= static_cast<int>(listItems.size())) return nullptr;
  return listItems[static_cast<size_t>(index)].get();
}

// Scaling by the width makes a swipe across the same share of the screen move the row equally far.
// Ten pixels on a screen 916 wide give 10 * 0.1 * 458 / 916 = 0.5 units.
float ItemsScrollingScreen::DragDelta(float dx, int screenWidth) const {
  float width = screenWidth > 0 ? static_cast<float>(screenWidth) : kReferenceScreenWidth;
  return dx * dragMovingScale * kReferenceScreenWidth / width;
}

// With a spacing of 4 a root at -8 gives slot 2. The result is not limited to the row: a root at 3
// gives -1, which ElementAt answers with null.
int ItemsScrollingScreen::IndexAt(float rootX) const {
  if (!(distanceBetweenItems > 0.0f)) return 0;
  return RoundHalfEven(rootX * -1.0f / distanceBetweenItems);
}

void ItemsScrollingScreen::Init() {
  // The flag is set only at the end, so a call that failed for want of the first plane or the row
  // can be repeated.
  if (isInited) return;
  scrollVelocity = 0.0f;
  if (static_cast<int>(listItems.size()) != itemsCount) {
    listItems.clear();
    SetRootX(0.0f);
    ItemScrollingElement* first = initialItem.get();
    if (!first || !scrollRoot) {
      engine::Log::Error("The shop's carousel needs its first plane and its row");
      return;
    }
    DataManager* data = DataManager::instance.get();
    for (int i = 0; i < itemsCount; ++i) {
      // Slot 0 uses the plane that already exists; the others are copies that take their display
      // spot, zoom speed, material and layer from it.
      ItemScrollingElement* element = first;
      if (i > 0) {
        engine::GameObject* copy = engine::Engine::Current().Instantiate(itemTemplate);
        element = copy ? copy->GetComponent<ItemScrollingElement>() : nullptr;
        if (!element) {
          engine::Log::Error("The shop's plane template \"{}\" has no ItemScrollingElement",
                             itemTemplate.name);
          if (copy) engine::Destroy(copy);
          break;
        }
        element->targetBigPos = first->targetBigPos;
        element->zoomSpeed = first->zoomSpeed;
        element->itemMat = first->itemMat;
        SetLayer(copy->transform(), first->gameObject().layer);
      }
      auto item = std::make_shared<ItemData>();
      item->id = "Plane_" + std::to_string(i);
      item->price = data ? data->GetPlaneCost(item->id) : StaticConfig::PLANE_COST;
      item->owned = item->price == -1;
      element->SetItemData(item);
      engine::Transform& t = element->transform();
      // Parent, scale, position and item data must all be set before the element's Init, which
      // records the local position as its slot and loads the skin by the item's id.
      t.SetParent(scrollRoot.get(), false);
      t.SetLocalScale(engine::Vector3(1.0f));
      t.SetLocalPosition(engine::Vector3(static_cast<float>(i) * distanceBetweenItems, 0.0f, 0.0f));
      element->Init();
      listItems.emplace_back(element);
    }
  }
  Refresh();
  isInited = true;
}

void ItemsScrollingScreen::Refresh() {
  engine::Transform* root = scrollRoot.get();
  if (ItemScrollingElement* prev = ElementAt(prevSelectedItemIndex)) {
    // The parent comes first, because State::Small writes a local position that is meant relative
    // to the row.
    if (root) prev->transform().SetParent(root, true);
    prev->SetState(ItemScrollingElement::State::Small);
    prevSelectedItemIndex = -1;
  }
  for (size_t k = 0; k < listItems.size(); ++k) {
    ItemScrollingElement* e = listItems[k].get();
    // Compared by pointer, so selectedItem must be the very record held by an element; an equal
    // copy would centre nothing.
    if (!e || !selectedItem || e->itemData != selectedItem) continue;
    prevSelectedItemIndex = static_cast<int>(k);
    if (root) e->transform().SetParent(root->parent(), true);
    e->SetState(ItemScrollingElement::State::Big);
    SetRootX(-(static_cast<float>(k) * distanceBetweenItems));
    break;
  }
  stepTarget_ = -1;
}

void ItemsScrollingScreen::SetActiveItem(const std::string& id) {
  for (const auto& ref : listItems) {
    ItemScrollingElement* e = ref.get();
    if (e && e->itemData && e->itemData->id == id) {
      selectedItem = e->itemData;
      Refresh();
      return;
    }
  }
  engine::Log::Warning("No item with id : " + id);
}

void ItemsScrollingScreen::StepItems(int delta) {
  int n = static_cast<int>(listItems.size());
  if (n == 0 || delta == 0) return;
  if (MenuGUIManager* menu = MenuGUIManager::instance(); menu && menu->IsShowingErrorPopup()) return;
  // Counts from the running step if there is one, else from the centred plane, else from the
  // nearest slot. Two steps of +1 from plane 2 therefore aim at 3 and then at 4, even if the row
  // has hardly moved.
  int from = stepTarget_ >= 0 ? stepTarget_
                              : (ElementAt(prevSelectedItemIndex) ? prevSelectedItemIndex : IndexAt(RootX()));
  stepTarget_ = engine::math::Clamp(from + delta, 0, n - 1);
}

void ItemsScrollingScreen::OnEnable() { mouseDragging_ = false; }

void ItemsScrollingScreen::Update() {
  MenuGUIManager* menu = MenuGUIManager::instance();
  // A modal popup: keep the pointers' last positions so that the first drag after it does not jump.
  if (menu && menu->IsShowingErrorPopup()) {
    if (Input::touchCount() > 0) lastTouchPos = Input::GetTouch(0).position;
    if (Input::GetMouseButtonDown(engine::kMouseLeft) || Input::GetMouseButtonUp(engine::kMouseLeft) ||
        Input::GetMouseButton(engine::kMouseLeft)) {
      lastMousePos = Input::mousePosition();
    }
    if (Input::GetMouseButtonDown(engine::kMouseLeft)) mouseDragging_ = true;
    return;
  }

  float dx = 0.0f;
  bool mouseDown = Input::GetMouseButtonDown(engine::kMouseLeft);
  bool mouseHeld = Input::GetMouseButton(engine::kMouseLeft);
  if (mouseDown) {
    scrollVelocity *= brakeFriction;
    lastMousePos = Input::mousePosition();
    mouseDragging_ = true;
  } else if (mouseDragging_ && (Input::GetMouseButtonUp(engine::kMouseLeft) || mouseHeld)) {
    dx = Input::mousePosition().x - lastMousePos.x;
    lastMousePos = Input::mousePosition();
  }
  // Cleared only after the movement has been read, so the last stretch in the frame of the release
  // still counts.
  if (!mouseHeld) mouseDragging_ = false;
  mouseHeld = mouseHeld && mouseDragging_;
  bool touching = false;
  if (Input::touchCount() > 0) {
    engine::Touch touch = Input::GetTouch(0);
    if (touch.phase == engine::TouchPhase::Moved) {
      dx = touch.position.x - lastTouchPos.x;
    } else if (touch.phase == engine::TouchPhase::Stationary) {
      scrollVelocity *= brakeFriction;
    }
    // Stored in every phase, so the first Moved frame is measured from where the finger went down.
    lastTouchPos = touch.position;
    touching = touch.phase != engine::TouchPhase::Ended && touch.phase != engine::TouchPhase::Canceled;
  }

  bool dragging = mouseDown || mouseHeld || touching;
  float s = DragDelta(dx, engine::Screen::width());
  if (dragging) {
    // Replaced and not added to, so the row follows the pointer and stands still when the pointer
    // does.
    scrollVelocity = s;
    stepTarget_ = -1;  // the finger takes over from a key step
  } else if (std::fabs(dx) > minInputMoveStops) {
    scrollVelocity += s;
    stepTarget_ = -1;
  }

  int n = static_cast<int>(listItems.size());
  if (n == 0 || !scrollRoot) return;
  if (!dragging) {
    if (StepKeyDown(false)) StepItems(-1);
    if (StepKeyDown(true)) StepItems(1);
  }

  const float d = distanceBetweenItems;
  float x = RootX();
  // The root position that centres the last plane: with ten planes 4 apart, -36.
  const float minX = -d * static_cast<float>(n - 1);

  if (dragging) {
    // Only a pull further outwards is damped: 10 units past the end leaves 30 / 40 of the speed,
    // 30 units leaves half. Pulling back is not slowed.
    if (x > 0.0f && scrollVelocity > 0.0f) {
      scrollVelocity *= rubberSize / (x + rubberSize);
    } else if (x < minX && scrollVelocity < 0.0f) {
      scrollVelocity *= rubberSize / (rubberSize + (minX - x));
    }
  } else if (stepTarget_ >= 0) {
    // A step glides the remaining distance down by the slide friction each frame and lands on the slot.
    float target = -static_cast<float>(stepTarget_) * d;
    if (std::fabs(target - x) <= minVelocity) {
      x = target;
      scrollVelocity = 0.0f;
      stepTarget_ = -1;
    } else {
      // With a friction of 0.35 each frame covers 65 percent of what is left: 4 units shrink to
      // 1.4 and then to 0.49. The speed is worked out anew each frame, so the friction applied
      // further down does not slow the step.
      scrollVelocity = (target - x) * (1.0f - slideFriction);
    }
  } else {
    if (x > minX && x < 0.0f && scrollVelocity < alignGridVelocityThreshold && d > 0.0f) {
      // With a spacing of 4 the push is 0.16 and the margin 0.448. A root at -5 rounds to slot
      // position -4, lies beyond -4.448 and is pushed up by 0.16; inside the margin there is no
      // push, so the row may rest slightly off the slot.
      float g = static_cast<float>(RoundHalfEven(x / d));
      float step = d * alignToGridSpeed;
      float margin = step * alignToGridSpeedMultiple;
      if (x < g * d - margin) {
        scrollVelocity += step;
      } else if (x > g * d + margin) {
        scrollVelocity -= step;
      }
    }
    // Past an end the speed is dropped and the row eases back, at 60 frames a second by 5 / 60 of
    // the overshoot each frame.
    float t = engine::math::Clamp01(engine::Time::deltaTime() * edgeLerp);
    if (x > 0.0f) {
      scrollVelocity = 0.0f;
      x = engine::math::Lerp(x, 0.0f, t);
    } else if (x < minX) {
      scrollVelocity = 0.0f;
      x = engine::math::Lerp(x, minX, t);
    }
  }

  // The full speed moves the row in this frame and the friction acts on the next: a speed of 1
  // continues as 0.35, 0.12, 0.04 and 0.015, then falls under minVelocity and becomes 0.
  float v = scrollVelocity;
  scrollVelocity = v * slideFriction;
  if (std::fabs(scrollVelocity) <= minVelocity) scrollVelocity = 0.0f;
  // Allows one spacing beyond either end, here -40 to 4. The inner min and max keep the two bounds
  // in order even if the spacing is negative.
  float lowest = -(static_cast<float>(itemsCount) * d);
  float newX = std::min(std::max(x + v, std::min(lowest, d)), std::max(lowest, d));
  SetRootX(newX);

  int k = IndexAt(newX);
  // After a build without a selection prevSelectedItemIndex is -1, so the first frame at slot 0
  // comes through here and selects the first plane.
  if (k != prevSelectedItemIndex) Recentre(k);
}

// Needs scrollRoot, which Update has checked. Unlike Refresh it leaves the row where it is and
// lets the elements ease into place.
void ItemsScrollingScreen::Recentre(int k) {
  engine::Transform* root = scrollRoot.get();
  if (ItemScrollingElement* prev = ElementAt(prevSelectedItemIndex)) {
    // Back under the row before the state changes, since shrinking eases the local position
    // towards the slot.
    prev->transform().SetParent(root, true);
    if (prev->currentState != ItemScrollingElement::State::Small) {
      prev->SetState(ItemScrollingElement::State::Shrinking);
    }
  }
  // Past either end there is no element: the last selectedItem and the shop's display stay, yet k
  // is still stored, so the change is handled once and not every frame.
  if (ItemScrollingElement* next = ElementAt(k)) {
    next->transform().SetParent(root->parent(), true);
    if (next->currentState != ItemScrollingElement::State::Big)
      next->SetState(ItemScrollingElement::State::Growing);
    selectedItem = next->itemData;
    if (MenuGUIManager* menu = MenuGUIManager::instance()) menu->UpdateScrollShopUI(selectedItem.get());
  }
  prevSelectedItemIndex = k;
}

}  // namespace tidewing
