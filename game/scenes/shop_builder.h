// The menu's plane shop: the 3D stand of the ten fighters with its camera, light and culling layer, the
// shop's panel with its buttons and the not-enough-credits popup, the hangar with the plane turntable, and
// the main menu's preview of the selected plane.
#pragma once

namespace engine {
class Transform;
}

namespace tidewing {

class MenuGUIManager;

// Builds the shop on `menu` (its fields for the shop are set) under the menu's canvas, and
// the plane preview on the main menu panel `menu.mainMenuGUI`.
void BuildShopScreen(MenuGUIManager& menu, engine::Transform& canvas);

}  // namespace tidewing
