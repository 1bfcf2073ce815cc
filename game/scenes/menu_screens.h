// Pieces of the menu scene shared by its screen builders: a button carrying a click dispatcher.
#pragma once

#include <string>

#include "engine/ui/widgets.h"
#include "game/menu/gui_click_event_receiver.h"
#include "game/scenes/ui_factory.h"

namespace tidewing {

// A menu button whose click goes to a GUIClickEventReceiver with `type`.
engine::ui::Button& MakeActionButton(engine::Transform& parent, const std::string& name,
                                     const std::string& label, engine::Vector2 anchor,
                                     engine::Vector2 position, engine::Vector2 size, ClickType type,
                                     engine::Color color = ui_factory::kButton, const std::string& icon = "");

// The shop screen under `canvas`: sets the menu's shopGUI (its panel with the back, select, selected-marker
// and buy buttons and the price), shopObj (the 3D stand) and shopCamera (which films the stand).
void BuildShopScreen(MenuGUIManager& menu, engine::Transform& canvas);

}  // namespace tidewing
