/*
 * Checks how InputState turns a stream of injected events into per-frame readings for keys, mouse,
 * touches and gamepad. Injected events are queued, and BeginFrame applies them and works out the
 * edges, deltas and touch phases, which hold until the next BeginFrame. Most tests drive a bare
 * InputState with made-up times, so they need no engine or real clock. The last ones go through
 * the static Input functions and the InputSystem of a live Engine.
 */
#include <gtest/gtest.h>

#include "engine/core/core.h"
#include "engine/input/input.h"

using namespace engine;

namespace {

// One step of a key's history: the events injected before the frame, and the three readings
// expected after it.
struct KeyFrame {
  const char* what;
  std::vector<std::pair<KeyCode, bool>> events;
  bool held, down, up;
};

TEST(Keyboard, EdgesLastExactlyOneFrame) {
  InputState s;
  // The rows form one sequence on a single InputState, so each depends on the state the row before
  // it left; reordering them changes the expected values. A press and release within one frame
  // reports both edges although the key no longer reads as held.
  const std::vector<KeyFrame> frames = {
      {"press", {{KeyCode::Space, true}}, true, true, false},
      {"hold", {}, true, false, false},
      {"repeated press while held", {{KeyCode::Space, true}}, true, false, false},
      {"release", {{KeyCode::Space, false}}, false, false, true},
      {"idle", {}, false, false, false},
      {"press and release in one frame",
       {{KeyCode::Space, true}, {KeyCode::Space, false}},
       false,
       true,
       true},
      {"release while up", {{KeyCode::Space, false}}, false, false, false},
  };
  double now = 0;
  for (const KeyFrame& f : frames) {
    for (auto [k, d] : f.events) s.InjectKey(k, d);
    s.BeginFrame(now += 1.0 / 60);
    EXPECT_EQ(s.GetKey(KeyCode::Space), f.held) << f.what;
    EXPECT_EQ(s.GetKeyDown(KeyCode::Space), f.down) << f.what;
    EXPECT_EQ(s.GetKeyUp(KeyCode::Space), f.up) << f.what;
    EXPECT_FALSE(s.GetKey(KeyCode::Escape)) << f.what;
  }
}

TEST(Keyboard, EventsWaitForTheNextFrame) {
  InputState s;
  s.BeginFrame(0);
  s.InjectKey(KeyCode::LeftShift, true);
  EXPECT_FALSE(s.GetKey(KeyCode::LeftShift));
  s.BeginFrame(0.1);
  EXPECT_TRUE(s.GetKey(KeyCode::LeftShift));
  s.InjectKey(KeyCode::None, true);  // ignored, no crash
  s.InjectKey(KeyCode::Count, true);
  s.BeginFrame(0.2);
  // True because LeftShift is still held, not because of the two ignored codes.
  EXPECT_TRUE(s.anyKey());
}

TEST(Mouse, ButtonsAndPositionFromTheBottomLeft) {
  InputState s;
  s.InjectMouseMove({100, 50});
  s.InjectMouseButton(kMouseLeft, true, {110, 60});
  s.BeginFrame(0);
  EXPECT_EQ(s.mousePosition(), Vector2(110, 60));
  // The delta of the first frame is measured from (0, 0), and it covers the move and the click
  // together: only the last position, (110, 60), counts.
  EXPECT_EQ(s.mouseDelta(), Vector2(110, 60));
  EXPECT_TRUE(s.GetMouseButtonDown(kMouseLeft));
  EXPECT_TRUE(s.GetMouseButton(kMouseLeft));
  EXPECT_FALSE(s.GetMouseButton(kMouseRight));
  s.InjectMouseMove({130, 60});
  s.BeginFrame(0.1);
  EXPECT_FALSE(s.GetMouseButtonDown(kMouseLeft));
  EXPECT_TRUE(s.GetMouseButton(kMouseLeft));
  EXPECT_EQ(s.mouseDelta(), Vector2(20, 0));
  s.InjectMouseButton(kMouseLeft, false);
  s.InjectMouseWheel({0, 2});
  // Wheel movement belongs to a single frame; the next one, with no wheel event, reads 0 again.
  s.BeginFrame(0.2);
  EXPECT_TRUE(s.GetMouseButtonUp(kMouseLeft));
  EXPECT_FALSE(s.GetMouseButton(kMouseLeft));
  EXPECT_EQ(s.mouseScrollDelta(), Vector2(0, 2));
  s.BeginFrame(0.3);
  EXPECT_EQ(s.mouseScrollDelta(), Vector2(0, 0));
  // Out-of-range buttons read as released and are never stored.
  s.InjectMouseButton(7, true);
  s.BeginFrame(0.4);
  EXPECT_FALSE(s.GetMouseButton(7));
  EXPECT_FALSE(s.GetMouseButtonDown(-1));
}

TEST(Touches, PhasesAndMovementFrameByFrame) {
  InputState s;
  s.InjectTouchBegin(501, {10, 20});
  s.BeginFrame(0.0);
  ASSERT_EQ(s.touchCount(), 1);
  EXPECT_EQ(s.GetTouch(0).phase, TouchPhase::Began);
  // The platform's id 501 is not passed on: fingers get small ids of their own, starting at 0.
  EXPECT_EQ(s.GetTouch(0).fingerId, 0);
  EXPECT_EQ(s.GetTouch(0).position, Vector2(10, 20));

  s.BeginFrame(0.1);
  EXPECT_EQ(s.GetTouch(0).phase, TouchPhase::Stationary);
  EXPECT_EQ(s.GetTouch(0).deltaPosition, Vector2(0, 0));

  // Both moves fall in one frame and merge: the delta runs from (10, 20) to (18, 24), which is (8,
  // 4). The raw position stays where the finger went down.
  s.InjectTouchMove(501, {15, 20});
  s.InjectTouchMove(501, {18, 24});
  s.BeginFrame(0.2);
  EXPECT_EQ(s.GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(s.GetTouch(0).deltaPosition, Vector2(8, 4));
  EXPECT_EQ(s.GetTouch(0).position, Vector2(18, 24));
  EXPECT_EQ(s.GetTouch(0).rawPosition, Vector2(10, 20));

  s.InjectTouchEnd(501, {18, 24});
  s.BeginFrame(0.3);
  // A lifted finger stays in the list for one frame so that its end can be seen, and is dropped on
  // the next.
  ASSERT_EQ(s.touchCount(), 1);
  EXPECT_EQ(s.GetTouch(0).phase, TouchPhase::Ended);
  s.BeginFrame(0.4);
  EXPECT_EQ(s.touchCount(), 0);
  // Reading past the end gives a blank touch rather than crashing.
  EXPECT_EQ(s.GetTouch(3).fingerId, 0);
}

TEST(Touches, TwoFingersKeepTheirIdsAndOrder) {
  InputState s;
  s.InjectTouchBegin(77, {100, 100});
  s.BeginFrame(0.0);
  s.InjectTouchBegin(12, {900, 100});
  s.BeginFrame(0.1);
  ASSERT_EQ(s.touchCount(), 2);
  EXPECT_EQ(s.GetTouch(0).fingerId, 0);
  EXPECT_EQ(s.GetTouch(1).fingerId, 1);
  EXPECT_EQ(s.GetTouch(1).phase, TouchPhase::Began);

  // The first finger lifts; the second keeps id 1, and a new finger takes the free id 0 at the end of the
  // list.
  s.InjectTouchEnd(77, {100, 100});
  s.BeginFrame(0.2);
  s.InjectTouchBegin(5, {500, 300});
  s.BeginFrame(0.3);
  ASSERT_EQ(s.touchCount(), 2);
  // GetTouch takes a place in the list, not a finger id. The two differ here: place 0 holds id 1
  // and place 1 holds id 0.
  EXPECT_EQ(s.GetTouch(0).fingerId, 1);
  EXPECT_EQ(s.GetTouch(1).fingerId, 0);
  EXPECT_EQ(s.GetTouch(1).position, Vector2(500, 300));

  s.InjectTouchCancel(12);
  s.InjectTouchMove(999, {1, 1});  // never went down: ignored
  s.BeginFrame(0.4);
  EXPECT_EQ(s.GetTouch(0).phase, TouchPhase::Canceled);
  s.BeginFrame(0.5);
  // The canceled finger is gone and the unknown id 999 added nothing, so only the finger that
  // began with id 5 is left.
  EXPECT_EQ(s.touchCount(), 1);
}

TEST(Touches, ATapWithinOneFrameShowsOnTwoFrames) {
  InputState s;
  s.InjectTouchBegin(1, {40, 40});
  s.InjectTouchEnd(1, {40, 40});
  // Both events are already queued, but only the beginning is shown; the end is held back for the
  // next frame, so that code watching for either phase does not miss the tap.
  s.BeginFrame(0.0);
  ASSERT_EQ(s.touchCount(), 1);
  EXPECT_EQ(s.GetTouch(0).phase, TouchPhase::Began);
  s.BeginFrame(0.016);
  ASSERT_EQ(s.touchCount(), 1);
  EXPECT_EQ(s.GetTouch(0).phase, TouchPhase::Ended);
  s.BeginFrame(0.032);
  EXPECT_EQ(s.touchCount(), 0);
}

TEST(Touches, QuickTapsCountUp) {
  InputState s;
  // Performs one whole tap and returns the count read on the frame it began. The second BeginFrame
  // after the end clears the lifted touch from the list, so the next tap is again at place 0.
  auto tap = [&](double t, Vector2 at) {
    s.InjectTouchBegin(9, at);
    s.BeginFrame(t);
    int count = s.GetTouch(0).tapCount;
    s.InjectTouchEnd(9, at);
    s.BeginFrame(t + 0.05);
    s.BeginFrame(t + 0.06);
    return count;
  };
  // The first three taps start 0.2 s apart and within about 6 units of each other, so they count
  // up. The fourth comes 1.6 s after the third, and the fifth is in time but 350 units away, so
  // both start again at 1.
  EXPECT_EQ(tap(0.0, {50, 50}), 1);
  EXPECT_EQ(tap(0.2, {55, 50}), 2);
  EXPECT_EQ(tap(0.4, {50, 52}), 3);
  EXPECT_EQ(tap(2.0, {50, 50}), 1);   // too late
  EXPECT_EQ(tap(2.2, {400, 50}), 1);  // too far
}

TEST(Gamepad, ButtonsAxesAndDisconnect) {
  InputState s;
  s.InjectGamepadConnected(true);
  s.InjectGamepadButton(GamepadButton::South, true);
  s.InjectGamepadAxis(GamepadAxis::LeftX, -3.0f);  // clamped
  // A value that is not a number reads as 0 instead of spreading into later arithmetic.
  s.InjectGamepadAxis(GamepadAxis::LeftY, std::nanf(""));
  s.BeginFrame(0);
  EXPECT_TRUE(s.gamepadConnected());
  EXPECT_TRUE(s.GetGamepadButtonDown(GamepadButton::South));
  EXPECT_FLOAT_EQ(s.GetGamepadAxis(GamepadAxis::LeftX), -1.0f);
  EXPECT_FLOAT_EQ(s.GetGamepadAxis(GamepadAxis::LeftY), 0.0f);
  // Disconnecting lets go of what was held: South gets a normal release edge and the stick returns
  // to 0, so nothing stays stuck.
  s.InjectGamepadConnected(false);
  s.BeginFrame(0.1);
  EXPECT_FALSE(s.GetGamepadButton(GamepadButton::South));
  EXPECT_TRUE(s.GetGamepadButtonUp(GamepadButton::South));
  EXPECT_FLOAT_EQ(s.GetGamepadAxis(GamepadAxis::LeftX), 0.0f);
}

TEST(InputState, ReleaseAllLetsGoOfEverything) {
  InputState s;
  s.InjectKey(KeyCode::D, true);
  s.InjectMouseButton(kMouseLeft, true);
  s.InjectTouchBegin(3, {1, 1});
  s.BeginFrame(0);
  // The releases show up as ordinary edges on the next frame. The touch ends as Canceled, not
  // Ended, so code that acts on Ended does not react to it.
  s.ReleaseAll();
  s.BeginFrame(0.1);
  EXPECT_FALSE(s.GetKey(KeyCode::D));
  EXPECT_TRUE(s.GetKeyUp(KeyCode::D));
  EXPECT_TRUE(s.GetMouseButtonUp(kMouseLeft));
  ASSERT_EQ(s.touchCount(), 1);
  EXPECT_EQ(s.GetTouch(0).phase, TouchPhase::Canceled);
}

TEST(Input, ReadsTheEnginesStateAndNothingWithoutOne) {
  EXPECT_FALSE(Input::GetKey(KeyCode::Space));
  EXPECT_EQ(Input::touchCount(), 0);
  {
    Engine engine;
    Input::state().InjectKey(KeyCode::Escape, true);
    Input::state().InjectTouchBegin(1, {5, 6});
    engine.Frame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(5, 6));
    engine.Frame();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
  }
  EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
}

TEST(Input, WindowEventsReachListeners) {
  Engine engine;
  auto& input = engine.GetSubsystem<InputSystem>();
  std::vector<WindowEvent::Type> seen;
  int id = input.AddWindowListener([&](const WindowEvent& e) { seen.push_back(e.type); });
  input.DispatchWindowEvent({WindowEvent::Type::Resized, 2340, 1080});
  // The size is updated by the dispatch itself, with no frame needed.
  EXPECT_EQ(input.state().screenWidth(), 2340);
  // The id returned on adding is what removes the listener; the later FocusLost is therefore
  // missing from the recorded types.
  input.RemoveWindowListener(id);
  input.DispatchWindowEvent({WindowEvent::Type::FocusLost});
  EXPECT_EQ(seen, std::vector<WindowEvent::Type>{WindowEvent::Type::Resized});
}

}  // namespace
