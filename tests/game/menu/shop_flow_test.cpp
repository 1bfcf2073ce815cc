/*
 * Plays the way from menu to shop, hangar and level in the launched game. Each test prepares
 * credits or owned planes through DataManager, opens the shop with ShowGUI and from there goes on
 * by key presses. The outcome is read back from the menu's objects and the stored selection, and
 * in the first test also from the materials of the plane that flies.
 */
#include <cmath>

#include "../game_fixture.h"
#include "engine/input/input.h"
#include "engine/io/io.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "game/combat/plane_controller.h"
#include "game/core/data_manager.h"
#include "game/core/game_manager.h"
#include "game/core/script_utility.h"
#include "game/game.h"
#include "game/menu/character_selection_controller.h"
#include "game/menu/menu_gui_manager.h"
#include "game/menu/shop_manager.h"

namespace tidewing {
namespace {

using engine::KeyCode;

class ShopFlowTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    ASSERT_TRUE(Launch(*engine, {}));
    engine->RunFrames(2);
    ASSERT_TRUE(MenuGUIManager::instance() && ShopManager::instance());
  }
  // The key is down for exactly one frame, so it counts as one press. The 40 frames after it give
  // slides and screen changes time to finish before the test looks.
  void Tap(KeyCode key) {
    engine::Input::state().InjectKey(key, true);
    engine->Frame();
    engine::Input::state().InjectKey(key, false);
    engine->RunFrames(40);
  }
  static std::string Centred() { return ShopManager::instance()->GetSlectedItem()->id; }
};

TEST_F(ShopFlowTest, BoughtPlaneIsTheSkinFlownAndShownInTheMenu) {
  DataManager& data = *DataManager::instance;
  // This is exactly the price of one plane, so a total of 0 after the purchase shows that it was
  // charged once and in full.
  data.AdjustTotalCredits(20000);
  MenuGUIManager& menu = *MenuGUIManager::instance();
  menu.ShowGUI(GUIState::Shop);
  EXPECT_TRUE(menu.shopCamera->gameObject().activeSelf());
  EXPECT_FALSE(menu.menuCamera->gameObject().activeSelf());
  // The shop camera films its own layer only, under the shop's ambient light.
  EXPECT_EQ(menu.shopCamera->cullingMask, 1u << engine::Layers::NameToLayer("Shop"));
  EXPECT_FLOAT_EQ(engine::RenderSettings::ambientIntensity(), 1.5f);
  EXPECT_EQ(Centred(), "Plane_0");
  // The plane on the display spot turns slowly; the others face the camera.
  auto& row = ShopManager::instance()->itemsScrolling->ListItems();
  auto yaw = [&](int i) {
    return row[static_cast<size_t>(i)]->transform().Find("Model")->localEulerAngles().y;
  };
  float before = yaw(0);
  engine->RunFrames(30);
  EXPECT_GT(std::fabs(yaw(0) - before), 5.0f);
  // Two planes off the display spot are compared with each other, so the test needs no fixed
  // facing angle.
  EXPECT_NEAR(yaw(1), yaw(2), 1e-3f);
  Tap(KeyCode::RightArrow);
  Tap(KeyCode::RightArrow);
  EXPECT_EQ(Centred(), "Plane_2");
  Tap(KeyCode::Return);  // buy
  EXPECT_EQ(data.GetTotalCredits(), 0);
  EXPECT_EQ(data.GetSelectedPlane(), "Plane_2");
  Tap(KeyCode::Escape);  // back to the main menu
  EXPECT_TRUE(menu.mainMenuGUI->activeSelf());
  EXPECT_FALSE(menu.shopObj->activeSelf());

  ASSERT_TRUE(StartLevel());
  auto* plane = GameManager::instance->character->GetComponent<PlaneController>();
  auto skin = ScriptUtility::LoadPlaneTextureByName("Plane_2");
  ASSERT_TRUE(skin);
  // Both materials of the flown plane are checked, because a skin put on only one of them would
  // pass a single check.
  EXPECT_EQ(plane->normalMat->mainTexture(), skin);
  EXPECT_EQ(plane->getHitMat->mainTexture(), skin);
}

TEST_F(ShopFlowTest, HangarOpensOnTheSelectedPlaneAndFliesAnOwnedOne) {
  DataManager& data = *DataManager::instance;
  // These purchases go straight to the data and need no credits. Plane_5 stays unowned, which the
  // last Return relies on.
  data.PurchasePlane("Plane_3");
  data.PurchasePlane("Plane_4");
  data.SetSelectedPlane("Plane_3");
  MenuGUIManager& menu = *MenuGUIManager::instance();
  menu.ShowGUI(GUIState::Shop);
  Tap(KeyCode::H);
  EXPECT_FALSE(menu.shopGUI->activeSelf());
  auto* turntable = engine->FindObjectOfType<CharacterSelectionController>();
  ASSERT_TRUE(turntable);
  EXPECT_EQ(turntable->GetSelectedObjectIndex(), 3);
  Tap(KeyCode::LeftArrow);  // the row slides left: the next plane comes to the centre
  EXPECT_EQ(turntable->GetSelectedObjectIndex(), 4);
  Tap(KeyCode::Return);
  EXPECT_EQ(data.GetSelectedPlane(), "Plane_4");
  EXPECT_EQ(engine::Preferences::GetInt("SelectedIndex", -1), 4);
  Tap(KeyCode::LeftArrow);
  Tap(KeyCode::Return);  // Plane_5 is not owned: stored as the turntable's place only
  EXPECT_EQ(data.GetSelectedPlane(), "Plane_4");
  Tap(KeyCode::Escape);
  EXPECT_TRUE(menu.shopGUI->activeSelf());
  // The shop centres the plane that the data holds as selected, although the turntable was left on
  // Plane_5.
  EXPECT_EQ(Centred(), "Plane_4");
}

}  // namespace
}  // namespace tidewing
