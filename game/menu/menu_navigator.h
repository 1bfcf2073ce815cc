// Keyboard and gamepad control of the menu: the arrow keys, the D-pad or the left stick move the focus to the
// nearest button in that direction, Enter or the south button presses it, Escape or the east button goes back
// (closes the error popup, else returns to the main menu); left and right move a focused slider instead. The
// focused button is outlined while keys or a gamepad are in use; a mouse press or a touch hides the outline.
// The shop screen keeps its own keys. Sits on the menu's canvas.
#pragma once

#include <vector>

#include "engine/core/core.h"
#include "engine/ui/widgets.h"

namespace tidewing {

class MenuNavigator : public engine::Component {
 public:
  enum class Direction { Up, Down, Left, Right };

  // Distance of the outline from the button, canvas units.
  float outlineMargin = 7.0f;
  float outlineWidth = 5.0f;

  void Start() override;
  void Update() override;
  void LateUpdate() override;

  // The controls that can take the focus now: those shown and interactable in the topmost layer (the error
  // popup while it is up; nothing while the loading popup is).
  std::vector<engine::ui::Selectable*> Candidates();
  engine::ui::Selectable* focus() const { return focus_.get(); }
  bool outlineShown() const { return outline_ && outline_->activeSelf(); }
  void Move(Direction d);
  void Press();
  void Back();

 private:
  const std::vector<engine::ui::Selectable*>& Collect();
  void EnsureFocus(const std::vector<engine::ui::Selectable*>& candidates);
  void PlaceOutline();

  engine::Ref<engine::ui::Selectable> focus_;
  engine::Ref<engine::GameObject> outline_;
  bool keyMode_ = false;
  int stickLatch_ = -1;
  std::vector<engine::ui::Selectable*> candidates_,
      scratch_;  // the stick direction already acted on, until the stick returns to the middle
};

}  // namespace tidewing
