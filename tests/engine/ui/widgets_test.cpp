#include "tests/engine/ui/support.h"

namespace {

using namespace engine;
using namespace uitest;

class Widgets : public UITest {
 protected:
  GameObject& canvas = ui::CreateCanvas();
};

TEST_F(Widgets, ATapCallsTheHandlerOnceAndTheTopButtonWinsWhereTheyOverlap) {
  CountingButton under(canvas.transform(), "Under", {0.5f, 0.5f}, {0, 0}, {300, 100});
  CountingButton over(canvas.transform(), "Over", {0.5f, 0.5f}, {100, 0},
                      {300, 100});  // later sibling: on top
  Tap({640, 360});                  // both boxes: the top one takes it
  EXPECT_EQ(over.clicks, 1);
  EXPECT_EQ(under.clicks, 0);
  Tap({520, 360});  // only the lower button is there
  EXPECT_EQ(under.clicks, 1);
  EXPECT_EQ(over.clicks, 1);
  Click({640, 360});  // the mouse works the same way
  EXPECT_EQ(over.clicks, 2);
  // Moving the lower one to the end of the siblings puts it on top.
  under.button->transform().SetAsLastSibling();
  Tap({640, 360});
  EXPECT_EQ(under.clicks, 2);
  EXPECT_EQ(over.clicks, 2);
  // Tap down and up within one frame still clicks once.
  in().InjectTouchBegin(4, {520, 360});
  in().InjectTouchEnd(4, {520, 360});
  Frame(3);
  EXPECT_EQ(under.clicks, 3);
}

TEST_F(Widgets, HiddenBlockedOrDisabledButtonsTakeNoClicks) {
  CountingButton b(canvas.transform(), "B", {0.5f, 0.5f}, {0, 0}, {300, 100});
  CountingButton hiddenOnTop(canvas.transform(), "Hidden", {0.5f, 0.5f}, {0, 0}, {300, 100});
  hiddenOnTop.button->gameObject().SetActive(false);
  Tap({640, 360});
  EXPECT_EQ(hiddenOnTop.clicks, 0);
  EXPECT_EQ(b.clicks, 1);  // a hidden object does not block what lies under it

  b.button->gameObject().SetActive(false);
  Tap({640, 360});
  EXPECT_EQ(b.clicks, 1);
  b.button->gameObject().SetActive(true);

  b.button->interactable = false;
  Tap({640, 360});
  EXPECT_EQ(b.clicks, 1);
  b.button->interactable = true;

  // A parent group that is not interactable disables its buttons; one that does not block lets taps through.
  auto& group = canvas.AddComponent<ui::CanvasGroup>();
  group.interactable = false;
  Tap({640, 360});
  EXPECT_EQ(b.clicks, 1);
  group.interactable = true;
  group.blocksRaycasts = false;
  EXPECT_EQ(ui().Raycast({640, 360}), nullptr);
  Tap({640, 360});
  EXPECT_EQ(b.clicks, 1);
  group.blocksRaycasts = true;
  Tap({640, 360});
  EXPECT_EQ(b.clicks, 2);
}

TEST_F(Widgets, APanelOverAButtonBlocksItAndAReleaseElsewhereIsNoClick) {
  CountingButton b(canvas.transform(), "B", {0.5f, 0.5f}, {0, 0}, {300, 100});
  auto& popup = ui::CreateImage(canvas.transform(), "Popup", nullptr, Color(0, 0, 0, 0.7f));
  popup.rectTransform().Stretch();
  Tap({640, 360});
  EXPECT_EQ(b.clicks, 0);
  popup.raycastTarget = false;
  Tap({640, 360});
  EXPECT_EQ(b.clicks, 1);

  // Press on the button, slide off, release: no click; the press tint shows only while over it.
  in().InjectTouchBegin(2, {640, 360});
  Frame();
  EXPECT_TRUE(b.button->isPressed());
  EXPECT_EQ(b.button->graphic()->tint(), b.button->colors.pressed);
  in().InjectTouchMove(2, {100, 100});
  Frame();
  EXPECT_FALSE(b.button->isPressed());
  in().InjectTouchEnd(2, {100, 100});
  Frame();
  EXPECT_EQ(b.clicks, 1);
  EXPECT_EQ(b.button->graphic()->tint(), b.button->colors.normal);
  // A cancelled touch is no click either.
  in().InjectTouchBegin(3, {640, 360});
  Frame();
  in().InjectTouchCancel(3);
  Frame();
  EXPECT_EQ(b.clicks, 1);
}

TEST_F(Widgets, AClickThatHidesItsPanelRunsOnce) {
  CountingButton b(canvas.transform(), "Close", {0.5f, 0.5f}, {0, 0}, {300, 100});
  int extra = 0;
  b.button->onClick.AddListener([&] {
    b.button->gameObject().SetActive(false);
    b.button->onClick.AddListener([&] { ++extra; });  // added while running: waits for the next click
  });
  Tap({640, 360});
  EXPECT_EQ(b.clicks, 1);
  EXPECT_EQ(extra, 0);
  EXPECT_FALSE(b.button->gameObject().activeSelf());
}

TEST_F(Widgets, ToggleFlipsAndReportsChanges) {
  auto& toggle = ui::CreateToggle(canvas.transform(), "Audio");
  std::vector<bool> changes;
  toggle.onValueChanged.AddListener([&](bool on) { changes.push_back(on); });
  Frame();
  EXPECT_TRUE(toggle.isOn());
  EXPECT_TRUE(toggle.checkmark->enabled());
  Tap({640, 360});
  EXPECT_FALSE(toggle.isOn());
  EXPECT_FALSE(toggle.checkmark->enabled());
  toggle.SetIsOn(false);  // no change, no call
  toggle.SetIsOn(true);
  toggle.SetIsOnWithoutNotify(false);
  EXPECT_EQ(changes, (std::vector<bool>{false, true}));
  EXPECT_FALSE(toggle.checkmark->enabled());
  toggle.interactable = false;
  Tap({640, 360});
  EXPECT_FALSE(toggle.isOn());
}

TEST_F(Widgets, ScreenFadeCoverBlocksPresses) {
  CountingButton b(canvas.transform(), "B", {0.5f, 0.5f}, {0, 0}, {300, 100});
  ui::ScreenFade::instance().SetAlpha(0.3f);
  Tap({640, 360});
  EXPECT_EQ(b.clicks, 0);
  ui::ScreenFade::instance().SetAlpha(0.0f);
  Tap({640, 360});
  EXPECT_EQ(b.clicks, 1);
}

TEST(UIEvent, ListenersRunInOrderAndCanBeRemoved) {
  ui::Event<int> e;
  std::vector<int> calls;
  int a = e.AddListener([&](int v) { calls.push_back(v); });
  int b = e.AddListener([&](int v) { calls.push_back(v * 10); });
  e.AddListener([&](int) { e.RemoveListener(b); });
  e.Invoke(1);
  e.Invoke(2);
  EXPECT_EQ(calls, (std::vector<int>{1, 10, 2}));
  e.RemoveListener(a);
  EXPECT_EQ(e.listenerCount(), 1);
  e.RemoveAllListeners();
  e.Invoke(3);
  EXPECT_EQ(calls.size(), 3u);
}

}  // namespace
