/*
 * Drives the immediate-mode GUI through a small window component, checking how often OnGUI runs,
 * what it draws and how it takes mouse input. Frame runs whole engine frames, while the fixture's
 * Gui runs one more pass by hand and returns its draw list. Window rectangles count y down from
 * the top of the 720-high screen, but injected mouse positions and drawn vertices count it up from
 * the bottom, so the tests convert between the two.
 */
#include "tests/engine/ui/support.h"

namespace {

using namespace engine;
using namespace uitest;

// A small draggable window with a label, like the frame-rate counter.
struct Counter : Component {
  Rect rect{10, 10, 75, 50};
  int passes = 0;
  bool allowDrag = true;
  Color tint{1, 1, 1, 1};
  void OnGUI() override {
    ++passes;
    ui::Gui::SetColor(tint);
    // Window returns the rectangle after any drag; storing it is what carries the movement into
    // the next pass.
    rect = ui::Gui::Window(
        0, rect,
        [&](int) {
          ui::GUIStyle style;
          style.alignment = ui::TextAnchor::MiddleCenter;
          ui::Gui::Label(Rect(0, 0, rect.width, rect.height), "59.8 FPS", style);
          // The handle is far larger than the window, so a press anywhere inside it starts a drag.
          if (allowDrag) ui::Gui::DragWindow(Rect(0, 0, 10000, 10000));
        },
        "");
  }
};

class GuiPass : public UITest {
 protected:
  render::DrawList2D Gui() {
    render::DrawList2D list;
    ui().RunGUIPass(list, Screen::width(), Screen::height());
    return list;
  }
};

TEST_F(GuiPass, OnGUIRunsOncePerFrameHeadless) {
  auto& c = GameObject::Create("FPS").AddComponent<Counter>();
  Frame(3);
  EXPECT_EQ(c.passes, 3);
  EXPECT_FALSE(ui::Gui::inGUIPass());
  c.gameObject().SetActive(false);
  Frame();
  EXPECT_EQ(c.passes, 3);
}

TEST_F(GuiPass, WindowDrawsWhereAskedAndTheTintColoursIt) {
  auto& c = GameObject::Create("FPS").AddComponent<Counter>();
  Frame();
  auto list = Gui();
  ASSERT_FALSE(list.vertices().empty());
  // The window's box, top-left (10, 10) in immediate-mode coordinates, is (10, 720 - 60) .. (85, 710) here.
  Vector2 lo(1e9f), hi(-1e9f);
  for (const auto& v : list.vertices()) {
    lo = glm::min(lo, v.position);
    hi = glm::max(hi, v.position);
  }
  // (within the anti-aliased fringe of the border)
  EXPECT_NEAR(lo.x, 10.0f, 1.5f);
  EXPECT_NEAR(hi.y, 710.0f, 1.5f);
  EXPECT_NEAR(lo.y, 660.0f, 1.5f);
  c.tint = Color(0, 1, 0, 1);
  // No Frame is needed after the tint changes, because this pass calls OnGUI again and picks it
  // up.
  list = Gui();
  for (const auto& v : list.vertices()) {
    EXPECT_FLOAT_EQ(v.color.r, 0.0f);
    EXPECT_FLOAT_EQ(v.color.b, 0.0f);
  }
}

TEST_F(GuiPass, DraggingMovesTheWindowAndCanBeSwitchedOff) {
  auto& c = GameObject::Create("FPS").AddComponent<Counter>();
  Frame(2);
  // Press inside the window at (40, 30) from the top left, (40, 690) from the bottom; drag by (100, 50) down.
  in().InjectMouseButton(kMouseLeft, true, {40, 690});
  Frame(2);
  // From (40, 690) to (140, 640) is 100 right and 50 down, so the window goes from (10, 10) to
  // (110, 60).
  in().InjectMouseMove({140, 740 - 50 - 50});
  Frame(2);
  in().InjectMouseButton(kMouseLeft, false, {140, 640});
  Frame(2);
  EXPECT_NEAR(c.rect.x, 110.0f, 0.5f);
  EXPECT_NEAR(c.rect.y, 60.0f, 0.5f);
  EXPECT_EQ(c.rect.width, 75.0f);

  c.allowDrag = false;
  // The window now spans x 110 to 185 and y 60 to 110 from the top. This press is at (140, 80)
  // there, so it does hit the window, and x stays 110 only because dragging is off.
  in().InjectMouseButton(kMouseLeft, true, {140, 640});
  Frame(2);
  in().InjectMouseMove({400, 400});
  Frame(2);
  in().InjectMouseButton(kMouseLeft, false, {400, 400});
  Frame();
  EXPECT_NEAR(c.rect.x, 110.0f, 0.5f);
}

TEST_F(GuiPass, AWindowLeftOpenIsClosedWithAnError) {
  struct Sloppy : Component {
    void OnGUI() override { ui::Gui::BeginWindow(3, Rect(0, 0, 50, 50)); }
  };
  GameObject::Create("Sloppy").AddComponent<Sloppy>();
  LogCapture log;
  Frame(2);
  // One error for each of the two frames: the window is closed at the end of every pass and does
  // not pile up.
  EXPECT_EQ(log.Count("Gui: 1 window(s) begun without EndWindow"), 2);
  ui::Gui::Label(Rect(0, 0, 10, 10), "outside the pass");  // ignored
}

TEST_F(GuiPass, PressOnAWindowDoesNotReachTheCanvasUnderIt) {
  GameObject& canvas = ui::CreateCanvas();
  CountingButton b(canvas.transform(), "Under", {0, 1}, {0, 0}, {300, 300});  // top-left corner of the screen
  GameObject::Create("FPS").AddComponent<Counter>();
  Frame(2);
  in().InjectMouseMove({40, 690});
  Frame(2);
  Click({40, 690});
  EXPECT_EQ(b.clicks, 0);
  // This point is 220 from the top, below the window's edge at 60 but still on the button, which
  // shows the button does work.
  Click({250, 500});
  EXPECT_EQ(b.clicks, 1);
}

}  // namespace
