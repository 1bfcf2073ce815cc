// One plane model of the shop's carousel: it wears its own skin, rests in its slot of the row, and grows to
// the display spot while it is the centred plane.
#pragma once

#include <memory>

#include "engine/core/core.h"
#include "game/menu/item_data.h"

namespace engine {
class Material;
}

namespace tidewing {

class ItemScrollingElement : public engine::Component {
 public:
  enum class State { Small = 0, Growing = 1, Big = 2, Shrinking = 3 };

  engine::Ref<engine::Transform> targetBigPos;  // the display spot of the centred plane
  float zoomSpeed = 15.0f;
  std::shared_ptr<engine::Material> itemMat;  // the template of the model's material
  std::shared_ptr<ItemData> itemData;
  State currentState = State::Small;
  engine::Ref<engine::Transform> itemTransform;
  engine::Vector3 initialLocalPos{0.0f};
  bool playerOwnsItem = true;
  bool hasUsedItem = false;

  // The `ItemData` property.
  const std::shared_ptr<ItemData>& GetItemData() const { return itemData; }
  void SetItemData(std::shared_ptr<ItemData> data) { itemData = std::move(data); }

  // Takes the slot and gives every mesh below this object a material of its own with the plane's skin.
  void Init();
  void Grow();
  void Shrink();
  void SetState(State newState);
  void Update() override;
};

}  // namespace tidewing
