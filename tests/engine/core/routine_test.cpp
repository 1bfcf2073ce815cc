/*
 * Checks when coroutine routines start, resume and end, by letting them write to a log or counter
 * that is compared after a known number of frames. StartRoutine runs a routine up to its first
 * wait, and later progress comes from stepping the engine with Frame or RunFrames. Each test
 * therefore builds an Engine first, then objects and routines, then steps and reads. The engine's
 * routine count shows that finished or stopped routines are gone.
 */
#include <gtest/gtest.h>

#include "engine/core/core.h"

using namespace engine;

namespace {

struct Host : Component {
  std::vector<std::string> events;
  Routine Scaled() {
    events.push_back("begin");
    co_await WaitForSeconds(0.5f);
    events.push_back("scaled");
  }
  Routine Real() {
    co_await WaitForSecondsRealtime(0.5f);
    events.push_back("real");
  }
  Routine Frames() {
    co_await NextFrame();
    events.push_back("frame1");
    co_await NextFrame();
    events.push_back("frame2");
  }
  Routine Child() {
    events.push_back("child");
    co_await NextFrame();
    events.push_back("child-end");
  }
  Routine Parent() {
    // The parent goes on in the same frame in which the child ends, so "parent-end" directly
    // follows "child-end".
    co_await Child();
    events.push_back("parent-end");
  }
  Routine EndOfFrame() {
    co_await WaitForEndOfFrame();
    events.push_back("eof");
  }
  // Counts before it waits, so the counter is one for the start plus one per resume. The loop has
  // no exit: it ends only when stopped from outside or when its object is deactivated or
  // destroyed.
  Routine Forever(int* counter) {
    for (;;) {
      ++*counter;
      co_await NextFrame();
    }
  }
};

TEST(Routines, ScaledWaitsStandStillAtTimeScaleZeroAndRealOnesDoNot) {
  Engine engine;
  auto& h = GameObject::Create().AddComponent<Host>();
  h.StartRoutine(h.Scaled());
  h.StartRoutine(h.Real());
  EXPECT_EQ(h.events, std::vector<std::string>{"begin"});  // runs at once up to its first wait
  Time::SetTimeScale(0.0f);
  engine.RunFrames(60);
  EXPECT_EQ(h.events, (std::vector<std::string>{"begin", "real"}));
  Time::SetTimeScale(1.0f);
  // The 60 frames at scale 0 added nothing to the scaled wait. At 1/60 s a frame, 29 frames make
  // 0.483 s, just short of 0.5 s, and two more make 0.517 s.
  engine.RunFrames(29);
  EXPECT_EQ(h.events.size(), 2u);
  engine.RunFrames(2);
  EXPECT_EQ(h.events.back(), "scaled");
}

TEST(Routines, NextFrameNestedRoutinesAndEndOfFrame) {
  Engine engine;
  auto& h = GameObject::Create().AddComponent<Host>();
  h.StartRoutine(h.Frames());
  h.StartRoutine(h.Parent());
  h.StartRoutine(h.EndOfFrame());
  EXPECT_EQ(h.events, std::vector<std::string>{"child"});
  engine.Frame();
  EXPECT_EQ(h.events, (std::vector<std::string>{"child", "frame1", "child-end", "parent-end", "eof"}));
  engine.Frame();
  EXPECT_EQ(h.events.back(), "frame2");
  EXPECT_EQ(engine.routineCount(), 0u);
}

TEST(Routines, DieWithTheirObjectWhenDeactivatedOrDestroyed) {
  Engine engine;
  GameObject& a = GameObject::Create();
  GameObject& b = GameObject::Create();
  int ca = 0, cb = 0;
  auto& ha = a.AddComponent<Host>();
  auto& hb = b.AddComponent<Host>();
  ha.StartRoutine(ha.Forever(&ca));
  hb.StartRoutine(hb.Forever(&cb));
  engine.RunFrames(3);
  EXPECT_EQ(ca, 4);
  a.SetActive(false);
  Destroy(b);
  engine.RunFrames(3);
  a.SetActive(true);  // reactivation does not revive a stopped routine
  engine.RunFrames(3);
  EXPECT_EQ(ca, 4);
  EXPECT_EQ(cb, 5);  // destruction waits for the end of the frame, so one more resume happens
  EXPECT_EQ(engine.routineCount(), 0u);  // frames freed (ASan would report a leak otherwise)
}

TEST(Routines, RecycledSlotsServeNewRoutinesOnly) {
  Engine engine;
  auto& h = GameObject::Create().AddComponent<Host>();
  RoutineId first = h.StartRoutine(h.Frames());
  engine.RunFrames(3);
  ASSERT_EQ(engine.routineCount(), 0u);
  // The next routines reuse the finished one's entry and frame; the old id must not reach them.
  int counter = 0;
  RoutineId second = h.StartRoutine(h.Forever(&counter));
  h.StartRoutine(h.Parent());
  EXPECT_NE(second, first);
  h.StopRoutine(first);
  engine.RunFrames(2);
  // One at the start plus two resumes; had the stale id stopped this routine, the count would
  // still be 1.
  EXPECT_EQ(counter, 3);
  EXPECT_EQ(h.events, (std::vector<std::string>{"frame1", "frame2", "child", "child-end", "parent-end"}));
  h.StopRoutine(second);
  engine.Frame();
  EXPECT_EQ(engine.routineCount(), 0u);
}

TEST(Routines, StopRoutineAndWaitUntil) {
  Engine engine;
  auto& h = GameObject::Create().AddComponent<Host>();
  int counter = 0;
  RoutineId id = h.StartRoutine(h.Forever(&counter));
  engine.Frame();
  h.StopRoutine(id);
  engine.RunFrames(3);
  EXPECT_EQ(counter, 2);
  bool flag = false;
  struct Waiter : Component {
    bool* flag;
    bool done = false;
    Routine Run() {
      co_await WaitUntil([this] { return *flag; });
      done = true;
    }
  };
  auto& w = GameObject::Create().AddComponent<Waiter>();
  // Has no initial value, so it must be set before the routine starts: the wait's predicate
  // dereferences it.
  w.flag = &flag;
  w.StartRoutine(w.Run());
  engine.RunFrames(3);
  EXPECT_FALSE(w.done);
  flag = true;
  engine.Frame();
  EXPECT_TRUE(w.done);
}

}  // namespace
