// One entry of the level selection: a play button once the level is unlocked, else an unlock button with its
// price. Unlocking spends credits through the progress store; too few credits shows the menu's error popup.
#pragma once

#include "engine/core/core.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace tidewing {

class LevelItemGUI : public engine::Component {
 public:
  engine::Ref<engine::ui::Button> btnPlay;  // its click starts the level (the menu's StartGame)
  engine::Ref<engine::ui::Button> btnUnlockLevel;
  engine::Ref<engine::ui::Text> txtPrice;
  int id = 0;  // the level number the progress store records the purchase under
  int price = 0;
  bool owned = false;  // declared; the state lives in the progress store

  void Start() override;
  // Shows the play button when the level is unlocked, else the unlock button.
  void RefreshUI();
  void UnlockLevel();
};

}  // namespace tidewing
