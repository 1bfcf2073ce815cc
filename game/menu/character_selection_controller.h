// The hangar's turntable: a row of plane models side by side; the centre one is pulled towards the viewer and
// turns slowly, and the left and right arrows slide the row by one place with an eased motion. The centre
// index can be stored under "SelectedIndex" and is restored when the turntable starts.
#pragma once

#include <string>
#include <vector>

#include "engine/core/core.h"
#include "engine/kit/tween.h"

namespace tidewing {

class CharacterSelectionController : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> m_Characters;  // left to right
  float m_RotateSpeed = 50.0f;
  float m_MovementSpeed = 2.0f;
  float m_Spacing = 4.0f;
  float m_ZoomZ = -4.0f;
  engine::Ease zoomEaseType = engine::Ease::InOutSine;
  engine::Ease moveEaseType = engine::Ease::InOutSine;
  bool scrollRight = true;
  bool scrollLeft = true;
  engine::Vector3 moveLeft{0.0f};
  engine::Vector3 moveRight{0.0f};
  engine::Vector3 moveForward{0.0f};
  bool lockMovement = false;
  engine::Ref<engine::GameObject> selectedObject;
  float maxLeft = 0.0f;
  float maxRight = 0.0f;
  int savedIndex = 0;
  std::string savedIndexKey = "SelectedIndex";

  engine::GameObject* GetObjectAtIndex(int index) const;
  engine::GameObject* GetSelectedObject() const { return selectedObject.get(); }
  // -1 when there is no centre model.
  int GetSelectedObjectIndex() const;
  void SaveSelection();
  void PlaceCharacters();
  // Slide the row left (the next model to the right comes to the centre) or right; refused at either end and
  // while a slide runs.
  void MoveLeft();
  void MoveRight();
  void Move(float duration, const engine::Vector3& target, int nextIndex);
  void OnMoveComplete() { lockMovement = false; }
  // What an arrow does: -1 slides left (MoveLeft), +1 right (MoveRight), unless at that end or sliding.
  // True when a slide started.
  bool TryMove(int direction);

  void Start() override;
  void Update() override;

 private:
  float SlideDuration() const;
};

}  // namespace tidewing
