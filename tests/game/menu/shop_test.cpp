/*
 * Drives the shop's row of planes through mouse, touch, keys and gamepad, and checks what buying
 * does to credits, selection, buttons and the preference file. The row moves as one root along x
 * with a spacing of 4, so the plane at index i is centred when the root stands at -4 * i. Input
 * moves the root, the root's place decides the centred plane, and that plane decides which button
 * shows and what UnlockItem buys. Tests that look at a settled row must first run enough frames
 * for it to come to rest.
 */
#include <signal.h>
#include <unistd.h>

#include <cmath>

#include "shop_fixture.h"

namespace tidewing {
namespace {

using engine::GameObject;
using engine::KeyCode;
using engine::Vector2;
using engine::Vector3;
using State = ItemScrollingElement::State;

class ShopTest : public testing::ShopFixture {};

TEST_F(ShopTest, RowHoldsTenSkinnedPlanesInTheirSlots) {
  ASSERT_EQ(carousel->ListItems().size(), 10u);
  for (int i = 0; i < 10; ++i) {
    ItemScrollingElement& e = Element(i);
    EXPECT_EQ(e.itemData->id, "Plane_" + std::to_string(i));
    EXPECT_EQ(e.itemData->owned, i == 0);
    // A price of -1 goes with an owned plane. Only Plane_0 is owned at the start, so the other
    // nine cost 20000.
    EXPECT_EQ(e.itemData->price, i == 0 ? -1 : 20000);
    auto* renderer = e.GetComponentInChildren<engine::MeshRenderer>(true);
    ASSERT_TRUE(renderer && renderer->sharedMaterial());
    EXPECT_EQ(renderer->sharedMaterial()->name, e.itemData->id);  // a material of its own per plane
    if (i > 0) {
      EXPECT_EQ(e.initialLocalPos, Vector3(4.0f * static_cast<float>(i), 0.0f, 0.0f));
    }
  }
  EXPECT_NE(Element(1).GetComponentInChildren<engine::MeshRenderer>(true)->sharedMaterial(),
            Element(2).GetComponentInChildren<engine::MeshRenderer>(true)->sharedMaterial());
}

TEST_F(ShopTest, OpeningTheShopPlacesTheSelectedPlaneAtOnce) {
  data().PurchasePlane("Plane_4");
  data().SetSelectedPlane("Plane_4");
  // The row is first put on another plane, so that opening the shop has to move it. No frame runs
  // between ShowGUI and the checks, which is why a slide towards Plane_4 would fail here.
  carousel->SetActiveItem("Plane_2");
  menu->ShowGUI(GUIState::Shop);
  EXPECT_EQ(Centred(), "Plane_4");
  // Index 4 with a spacing of 4 gives a root at -16.
  EXPECT_FLOAT_EQ(RootX(), -16.0f);
  EXPECT_EQ(Element(4).currentState, State::Big);
  EXPECT_EQ(Element(4).transform().position(), kSpot);
  EXPECT_EQ(Element(2).currentState, State::Small);
  // The plane that was centred before is back in its own slot, 2 * 4 = 8, and already Small
  // instead of still shrinking.
  EXPECT_EQ(Element(2).transform().localPosition(), Vector3(8.0f, 0.0f, 0.0f));
  EXPECT_TRUE(Shown(menu->btnSelected.get()));
  EXPECT_FALSE(Shown(menu->btnSelect.get()));
  EXPECT_FALSE(Shown(menu->btnUnlockPlane.get()));

  engine::LogCapture log;
  // The row ends at Plane_9. An unknown id is only logged and leaves the centred plane as it was.
  shop->SetActiveItem("Plane_12");
  EXPECT_TRUE(log.Contains("No item with id : Plane_12"));
  EXPECT_EQ(Centred(), "Plane_4");
}

TEST_F(ShopTest, ButtonsFollowTheCentredPlane) {
  menu->ShowGUI(GUIState::Shop);
  data().PurchasePlane("Plane_1");
  // The row's items carry an owned flag of their own, so a purchase made directly in the data is
  // repeated here by hand. Buying through UnlockItem needs no such step.
  Element(1).itemData->owned = true;
  Tap(KeyCode::RightArrow);
  engine->RunFrames(30);
  EXPECT_EQ(Centred(), "Plane_1");
  EXPECT_TRUE(Shown(menu->btnSelect.get()));
  EXPECT_FALSE(Shown(menu->btnUnlockPlane.get()));
  Tap(KeyCode::D);
  engine->RunFrames(30);
  EXPECT_EQ(Centred(), "Plane_2");
  EXPECT_TRUE(Shown(menu->btnUnlockPlane.get()));
  EXPECT_FALSE(Shown(menu->btnSelect.get()));
  EXPECT_EQ(menu->txtPlanePrice->text, "20,000");
}

TEST_F(ShopTest, BuyingWithExactlyThePriceLeavesNothingAndSelectsThePlaneOnDisk) {
  menu->ShowGUI(GUIState::Shop);
  // Credits equal to the price are the boundary case: 20000 - 20000 leaves 0, and the purchase
  // must still go through.
  data().AdjustTotalCredits(20000);
  carousel->SetActiveItem("Plane_3");
  shop->UnlockItem();
  EXPECT_EQ(data().GetTotalCredits(), 0);
  EXPECT_EQ(data().GetPlaneCost("Plane_3"), -1);
  EXPECT_EQ(data().GetSelectedPlane(), "Plane_3");
  EXPECT_TRUE(shop->GetSlectedItem()->owned);
  EXPECT_EQ(LastEffect(), "BuySuccess");
  EXPECT_TRUE(Shown(menu->btnSelected.get()));
  EXPECT_FALSE(Shown(menu->btnUnlockPlane.get()));

  // Already in the file before this frame ends: a kill straight after the purchase keeps it.
  engine::PreferenceStore onDisk(dataDir.path() / engine::Preferences::kFileName);
  EXPECT_EQ(onDisk.GetInt("Credits", -1), 0);
  EXPECT_EQ(onDisk.GetInt("PlanePurchasedPlane_3", 0), 1);
  EXPECT_EQ(onDisk.GetString("SelectedPlane"), "Plane_3");

  // The credits line counts down from the old total and ends on the new one.
  engine->Frame();
  // One frame after the purchase the text must be somewhere between the two totals, so neither the
  // old nor the new one may show yet.
  EXPECT_NE(menu->txtTotalCredits->text, "CREDITS : 20,000");
  EXPECT_NE(menu->txtTotalCredits->text, "CREDITS : 0");
  engine->RunFrames(120);
  EXPECT_EQ(menu->txtTotalCredits->text, "CREDITS : 0");

  // After a relaunch the owned flag and the centred plane can only come from what was stored, not
  // from the objects changed above.
  RelaunchMenu();
  menu->ShowGUI(GUIState::Shop);
  EXPECT_EQ(Centred(), "Plane_3");
  EXPECT_TRUE(Element(3).itemData->owned);
  EXPECT_TRUE(Shown(menu->btnSelected.get()));
}

TEST_F(ShopTest, PurchaseSurvivesAKillStraightAfterIt) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child shares this data folder
  menu->ShowGUI(GUIState::Shop);
  data().AdjustTotalCredits(25000);
  engine->Frame();  // the credits are on disk
  carousel->SetActiveItem("Plane_7");
  // The purchase runs in a forked child that kills itself at once. The parent's memory never sees
  // it, so the 5000 credits read below, 25000 - 20000, can only come from what the child wrote to
  // the shared file.
  EXPECT_EXIT(
      {
        shop->UnlockItem();
        kill(getpid(), SIGKILL);  // no frame end, no teardown, no save at exit
      },
      ::testing::KilledBySignal(SIGKILL), "");
  engine::PreferenceStore onDisk(dataDir.path() / engine::Preferences::kFileName);
  EXPECT_EQ(onDisk.GetInt("Credits", -1), 5000);
  EXPECT_EQ(onDisk.GetInt("PlanePurchasedPlane_7", 0), 1);
  EXPECT_EQ(onDisk.GetString("SelectedPlane"), "Plane_7");
}

TEST_F(ShopTest, BuyingAnOwnedPlaneTakesNoCredits) {
  data().AdjustTotalCredits(500);
  data().PurchasePlane("Plane_5");
  // The row is built again so that its items pick up the purchase made in the data.
  RelaunchMenu();
  menu->ShowGUI(GUIState::Shop);
  carousel->SetActiveItem("Plane_5");
  // 500 credits would not cover a price of 20000, so an attempt to charge for the owned plane
  // would show up as the error popup.
  shop->UnlockItem();
  EXPECT_EQ(data().GetTotalCredits(), 500);
  EXPECT_EQ(data().GetSelectedPlane(), "Plane_5");
  EXPECT_FALSE(menu->IsShowingErrorPopup());
}

TEST_F(ShopTest, TooFewCreditsShowThePopupAndFreezeTheRow) {
  menu->ShowGUI(GUIState::Shop);
  // One credit short of the price, the closest total that must still be refused.
  data().AdjustTotalCredits(19999);
  carousel->SetActiveItem("Plane_1");
  shop->UnlockItem();
  EXPECT_EQ(data().GetTotalCredits(), 19999);
  EXPECT_EQ(data().GetPlaneCost("Plane_1"), 20000);
  EXPECT_EQ(data().GetSelectedPlane(), "Plane_0");
  EXPECT_EQ(LastEffect(), "ErrorMessage");
  ASSERT_TRUE(menu->IsShowingErrorPopup());
  EXPECT_TRUE(menu->popupError->activeSelf());
  EXPECT_EQ(menu->txtUnlockErrorMsg->text, "NOT ENOUGH 20,000 CREDITS TO UNLOCK THIS ITEM!");

  // Swipes and keys do nothing while it is up...
  float x = RootX();
  MouseDown(600.0f);
  for (float px = 620.0f; px <= 900.0f; px += 20.0f) MouseTo(px);
  Tap(KeyCode::RightArrow);
  EXPECT_FLOAT_EQ(RootX(), x);
  EXPECT_EQ(Centred(), "Plane_1");
  // ... and the first drag after it moves only by what the pointer moves from then on.
  menu->CloseUnlockErrorPopup();
  // The pointer went on to 900 while the popup was up. Only the 10 pixels from 900 back to 890 may
  // count; measuring from an older position would make the row jump.
  MouseTo(890.0f);
  EXPECT_NEAR(RootX(), x + carousel->DragDelta(-10.0f, 1280), 1e-4f);
}

TEST_F(ShopTest, NothingToQueryOrBuyBeforeTheRowIsBuilt) {
  GameObject& bare = GameObject::Create("BareShop");
  auto& row = bare.AddComponent<ItemsScrollingScreen>();
  auto& lonely = bare.AddComponent<ShopManager>();
  engine->Frame();
  // The row holds no items yet, so the query gives null. The calls after it must cope with that
  // and leave the stored selection alone.
  EXPECT_EQ(lonely.GetSlectedItem(), nullptr);
  lonely.SelectItem();
  lonely.UnlockItem();
  row.StepItems(1);
  EXPECT_EQ(data().GetSelectedPlane(), "Plane_0");

  engine::LogCapture log;
  GameObject::Create("NoCarousel").AddComponent<ShopManager>();
  engine->Frame();
  EXPECT_TRUE(log.Contains("Please add ItemsScrollingScreen!"));
}

TEST_F(ShopTest, DragScaleAndIndexNeverDivideByZero) {
  // The same 10 pixels move the row half as far on a screen twice as wide. A width of zero or less
  // gives the result of a 458 pixel screen instead of a division by it.
  EXPECT_FLOAT_EQ(carousel->DragDelta(10.0f, 458), 1.0f);
  EXPECT_FLOAT_EQ(carousel->DragDelta(10.0f, 916), 0.5f);
  EXPECT_FLOAT_EQ(carousel->DragDelta(10.0f, 0), 1.0f);
  EXPECT_FLOAT_EQ(carousel->DragDelta(10.0f, -5), 1.0f);
  struct Case {
    float x;
    int index;
  };
  // The index is -x divided by the spacing of 4, then rounded: -6 gives 1.5 and goes to 2, -10
  // gives 2.5 and goes to 2 as well. The result is not held to the row's range, as 2.1 gives -1
  // and -40 gives 10, one past the last plane.
  for (Case c : {Case{0.0f, 0}, {-2.0f, 0}, {-6.0f, 2}, {-10.0f, 2}, {2.0f, 0}, {2.1f, -1}, {-40.0f, 10}}) {
    EXPECT_EQ(carousel->IndexAt(c.x), c.index) << c.x;  // halves go to the even slot
  }
  // Without a spacing there is nothing to divide by, and the index falls back to 0.
  carousel->distanceBetweenItems = 0.0f;
  EXPECT_EQ(carousel->IndexAt(-3.0f), 0);
  engine->RunFrames(3);  // and the frame step copes with it
}

TEST_F(ShopTest, RubberBandPastTheFirstPlaneAndSpringBack) {
  menu->ShowGUI(GUIState::Shop);
  MouseDown(400.0f);
  float last = RootX(), lastStep = 1e9f;
  for (int i = 1; i <= 12; ++i) {
    MouseTo(400.0f + 100.0f * static_cast<float>(i));
    float step = RootX() - last;
    // Steps are compared only once the row is past the first plane and still short of the limit.
    // Before that the drag is not damped, and at the limit the steps no longer shrink.
    if (RootX() < 4.0f && last > 0.0f) {
      EXPECT_LT(step, lastStep) << "frame " << i;
    }
    lastStep = step;
    last = RootX();
    EXPECT_LE(RootX(), 4.0f);
  }
  EXPECT_GT(RootX(), 2.0f);
  // More than half a spacing past the first plane: no plane is centred, the first one shrinks back.
  EXPECT_EQ(carousel->prevSelectedItemIndex, -1);
  EXPECT_EQ(Element(0).currentState, State::Shrinking);
  // The item the shop works with stays Plane_0 even though the row's index is -1, so there is
  // still a plane to show and buy.
  EXPECT_EQ(Centred(), "Plane_0");
  // The pointer is released where the last move left it, 400 + 12 * 100, so the release adds no
  // movement of its own.
  MouseUp(1600.0f);
  engine->Frame();
  EXPECT_EQ(carousel->scrollVelocity, 0.0f);
  float before = RootX();
  engine->Frame();
  // Each frame takes 5/60 off the distance that is left, so a root at 3.0 would go to 2.75. After
  // 180 frames the rest is far below the tolerance.
  EXPECT_NEAR(RootX(), before * (1.0f - 5.0f / 60.0f), 1e-4f);  // edgeLerp 5 at 60 frames a second
  engine->RunFrames(180);
  EXPECT_NEAR(RootX(), 0.0f, 1e-3f);
  EXPECT_EQ(Element(0).currentState, State::Growing);
}

TEST_F(ShopTest, RowNeverGoesMoreThanOneSpacingPastTheLastPlane) {
  menu->ShowGUI(GUIState::Shop);
  carousel->SetActiveItem("Plane_9");
  MouseDown(1200.0f);
  // Dragging out and back again and again past the end would let small errors add up, if the
  // damping treated the two directions differently.
  for (int i = 1; i <= 40; ++i) {
    MouseTo(1200.0f - 300.0f * static_cast<float>(i % 4 + 1));
    MouseTo(1200.0f);
  }
  for (int i = 1; i <= 20; ++i) MouseTo(1200.0f - 5000.0f * static_cast<float>(i));
  // Plane_9 is centred at -36, and one spacing of 4 beyond it is the furthest the root may go.
  EXPECT_GE(RootX(), -40.0f);
  MouseUp(0.0f);
  engine->RunFrames(240);
  EXPECT_NEAR(RootX(), -36.0f, 1e-3f);
  EXPECT_EQ(Centred(), "Plane_9");
}

TEST_F(ShopTest, SlowReleaseSettlesNearTheNearerSlot) {
  menu->ShowGUI(GUIState::Shop);
  // Drag slowly to a quarter of the way from Plane_1 to Plane_2 and let go without a flick.
  MouseDown(640.0f);
  float px = 640.0f;
  while (RootX() > -5.0f) MouseTo(px -= 2.0f);
  MouseUp(px);
  ASSERT_LT(RootX(), -4.5f);  // let go outside the dead zone of Plane_1
  engine->RunFrames(240);
  // The spring stops pushing within 0.448 of a slot, so the row may rest a little off -4 and the
  // check allows that whole zone.
  EXPECT_LE(std::fabs(RootX() + 4.0f), 0.448f + 1e-4f);
  EXPECT_EQ(carousel->scrollVelocity, 0.0f);
  EXPECT_EQ(Centred(), "Plane_1");

  SetRootX(-4.3f);  // at rest inside the dead zone: no push
  engine->RunFrames(60);
  EXPECT_FLOAT_EQ(RootX(), -4.3f);
}

TEST_F(ShopTest, PressStopsAGlidingRowInThatFrame) {
  menu->ShowGUI(GUIState::Shop);
  MouseDown(900.0f);
  MouseTo(800.0f);
  MouseUp(700.0f);  // the release frame's movement becomes momentum
  ASSERT_LT(carousel->scrollVelocity, 0.0f);
  float x = RootX();
  MouseDown(700.0f);
  EXPECT_FLOAT_EQ(RootX(), x);
  EXPECT_EQ(carousel->scrollVelocity, 0.0f);
}

TEST_F(ShopTest, TouchSwipeMovesTheRowLikeTheMouse) {
  menu->ShowGUI(GUIState::Shop);
  In().InjectTouchBegin(7, Vector2(900.0f, 300.0f));
  engine->Frame();
  for (float px = 850.0f; px >= 100.0f; px -= 50.0f) {
    // Sixteen moves of 50 pixels add up to the 800 that the check after the loop expects as one
    // single drag.
    In().InjectTouchMove(7, Vector2(px, 300.0f));
    engine->Frame();
  }
  EXPECT_NEAR(RootX(), carousel->DragDelta(-800.0f, 1280), 1e-3f);
  In().InjectTouchEnd(7, Vector2(100.0f, 300.0f));
  engine->RunFrames(240);
  // Where the glide ends is not fixed here, so the expected plane is worked out from the root's
  // final place.
  EXPECT_EQ(Centred(), "Plane_" + std::to_string(carousel->IndexAt(RootX())));
  EXPECT_NE(Centred(), "Plane_0");
  // The root may rest slightly off its slot, but the centred plane itself must still stand on the
  // display spot.
  EXPECT_LT(glm::distance(Element(carousel->IndexAt(RootX())).transform().position(), kSpot),
            1e-3f);  // on the spot
}

TEST_F(ShopTest, KeysAndPadStepOnePlaneAndStopAtTheEnds) {
  menu->ShowGUI(GUIState::Shop);
  Tap(KeyCode::LeftArrow);
  engine->RunFrames(30);
  EXPECT_FLOAT_EQ(RootX(), 0.0f);
  Tap(KeyCode::RightArrow);
  engine->RunFrames(30);
  EXPECT_FLOAT_EQ(RootX(), -4.0f);
  EXPECT_EQ(Centred(), "Plane_1");
  In().InjectGamepadConnected(true);
  // Eight steps lead from Plane_1 to Plane_9; the other four must do nothing. The button is let go
  // for a frame each time, so that every round is a new press.
  for (int i = 0; i < 12; ++i) {
    In().InjectGamepadButton(engine::GamepadButton::DPadRight, true);
    engine->Frame();
    In().InjectGamepadButton(engine::GamepadButton::DPadRight, false);
    engine->Frame();
  }
  engine->RunFrames(30);
  EXPECT_FLOAT_EQ(RootX(), -36.0f);
  EXPECT_EQ(Centred(), "Plane_9");
  carousel->StepItems(-3);  // the on-screen arrows
  engine->RunFrames(30);
  EXPECT_EQ(Centred(), "Plane_6");
  // The state still reads Shrinking although the plane is already back within 0.01 of its slot.
  EXPECT_EQ(Element(9).currentState, State::Shrinking);
  EXPECT_LT(glm::distance(Element(9).transform().localPosition(), Element(9).initialLocalPos), 1e-2f);
}

}  // namespace
}  // namespace tidewing
