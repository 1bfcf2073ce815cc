/*
 * Runs tweens frame by frame and compares the animated values with numbers worked out from
 * duration, easing and loop count. A frame lasts 1/60 s, so a 0.5 s tween ends on its 30th frame,
 * and the frame counts are chosen to stop just before, on or after such points. Static calls start
 * the tweens, the engine's frames advance them, and handles pause, kill or complete them. Many
 * callbacks capture test locals by reference, so those locals must outlive the frames in which a
 * tween can still fire.
 */
#include <gtest/gtest.h>

#include "engine/core/core.h"
#include "engine/kit/kit.h"

using namespace engine;

namespace {

// Stand-ins for UI types, which the kit must not depend on.
struct Group : Component {
  // Fade reaches this opacity as a plain member, while Label offers a colour through an accessor
  // pair, so the fade test covers both forms.
  float alpha = 1.0f;
};
struct Label : Component {
  Color c{1, 1, 1, 1};
  Color color() const { return c; }
  void SetColor(const Color& v) { c = v; }
};

struct TweenFixture : ::testing::Test {
  Engine engine;
  Transform& MakeTransform(const Vector3& local = {}) {
    Transform& t = GameObject::Create("Target").transform();
    t.SetLocalPosition(local);
    return t;
  }
};

TEST_F(TweenFixture, ShakeReturnsExactlyToItsStartAndCompletesOnce) {
  GameObject& rig = GameObject::Create("Rig");
  Transform& camera = MakeTransform({0.25f, 7.071f, -7.071f});
  camera.SetParent(&rig.transform(), false);
  // Taken in local space because the rig moves 0.5 a frame during the shake; a world position
  // would differ even after a perfect return.
  const Vector3 start = camera.localPosition();
  int completed = 0;
  Tweens::ShakePosition(camera, 0.5f, 0.5f, 20.0f, 90.0f).OnComplete([&] { ++completed; });
  float largest = 0.0f;
  // Runs 29 of the shake's 30 frames, so it is still active here and its callback must not have
  // fired.
  for (int i = 0; i < 29; ++i) {
    rig.transform().Translate({0, 0, 0.5f});  // the rig moves on underneath
    engine.Frame();
    largest = std::max(largest, math::Distance(camera.localPosition(), start));
  }
  EXPECT_GT(largest, 0.05f);
  EXPECT_LE(largest, 0.5f + 1e-4f);
  EXPECT_EQ(completed, 0);
  engine.Frame();
  EXPECT_EQ(camera.localPosition(), start);  // exactly
  EXPECT_EQ(completed, 1);
  engine.RunFrames(10);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenFixture, KillingWithCompletionRunsTheCallbackOnceAndAPlainKillNever) {
  Transform& camera = MakeTransform({1, 2, 3});
  int hits = 0, deaths = 0;
  Tweens::ShakePosition(camera, 0.5f, 0.5f, 20.0f, 90.0f).OnComplete([&] { ++hits; });
  engine.RunFrames(5);
  // Killing through the object reaches the tween made on its transform.
  EXPECT_EQ(Tweens::Kill(camera.gameObject(), true), 1);
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(camera.localPosition(), Vector3(1, 2, 3));
  EXPECT_EQ(Tweens::Kill(camera, true), 0);
  Tweens::ShakePosition(camera, 0.65f, 1.0f, 20.0f, 90.0f).OnComplete([&] { ++deaths; });
  engine.RunFrames(60);
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(deaths, 1);

  Tween plain = Tweens::MoveLocalZ(camera, 10.0f, 1.0f).OnComplete([&] { ++hits; });
  engine.RunFrames(3);
  // Stops 3 frames into a 60-frame move without completing it, so hits stays at 1 even after the
  // frames that would have finished it.
  plain.Kill();
  EXPECT_FALSE(plain.IsActive());
  engine.RunFrames(60);
  EXPECT_EQ(hits, 1);
  EXPECT_LT(camera.localPosition().z, 10.0f);  // left where it was
  plain.Complete();                            // a dead handle does nothing
  EXPECT_EQ(hits, 1);
}

TEST_F(TweenFixture, UnscaledTweensRunAtTimeScaleZeroAndScaledOnesStandStill) {
  float scaled = 0.0f, unscaled = 0.0f;
  int delayedReal = 0, delayedGame = 0;
  Tweens::To([&] { return scaled; }, [&](float v) { scaled = v; }, 1.0f, 1.0f).SetEase(Ease::Linear);
  Tweens::To([&] { return unscaled; }, [&](float v) { unscaled = v; }, 1.0f, 1.0f)
      .SetEase(Ease::Linear)
      .SetIgnoreTimeScale();
  // Delayed calls ignore the time scale by default; the false at the end of the next one makes it
  // wait in game time.
  Tweens::DelayedCall(0.5f, [&] { ++delayedReal; });
  Tweens::DelayedCall(
      0.5f, [&] { ++delayedGame; }, false);
  Time::SetTimeScale(0.0f);
  // Half a second of real time: the unscaled tween is halfway and the real-time call has come due,
  // while game time has not moved.
  engine.RunFrames(30);
  EXPECT_NEAR(unscaled, 0.5f, 1e-4f);
  EXPECT_EQ(scaled, 0.0f);
  EXPECT_EQ(delayedReal, 1);
  EXPECT_EQ(delayedGame, 0);
  engine.RunFrames(30);
  EXPECT_EQ(unscaled, 1.0f);
  EXPECT_EQ(scaled, 0.0f);
  Time::SetTimeScale(2.0f);
  // 15 frames at double speed are 15 / 60 * 2 = 0.5 s of game time, enough for half the scaled
  // tween and for the game-time call.
  engine.RunFrames(15);
  EXPECT_NEAR(scaled, 0.5f, 1e-4f);
  EXPECT_EQ(delayedGame, 1);
}

TEST_F(TweenFixture, YoyoLoopsReverseAndRestartLoopsRepeat) {
  struct Case {
    LoopType type;
    int loops;
    // Expected after 15 frames, after 45 and at the end, with 30 frames to a run. Two yoyo runs
    // finish back at 0 and three at 1; a restart finishes at 1.
    float atQuarter, atThreeQuarters, end;
  };
  for (const Case& c :
       {Case{LoopType::Yoyo, 2, 0.5f, 0.5f, 0.0f}, Case{LoopType::Restart, 2, 0.5f, 0.5f, 1.0f},
        Case{LoopType::Yoyo, 3, 0.5f, 0.5f, 1.0f}}) {
    float v = 0.0f, previous = 0.0f;
    int steps = 0, done = 0;
    bool fellInSecondRun = false;
    Tweens::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.5f)
        .SetEase(Ease::Linear)
        .SetLoops(c.loops, c.type)
        .OnStepComplete([&] { ++steps; })
        .OnComplete([&] { ++done; });
    engine.RunFrames(15);
    EXPECT_NEAR(v, c.atQuarter, 1e-4f);
    // Stops at frame 31, one past the end of the first run: a yoyo is near 0.97 and falling, a
    // restart near 0.03 and rising. Both are near 0.5 at frame 45, so only the direction tells
    // them apart.
    engine.RunFrames(16);
    previous = v;
    engine.RunFrames(14);
    fellInSecondRun = v < previous;
    // The tolerance is a little over one frame's step, 1 / 30 of the range.
    EXPECT_NEAR(v, c.atThreeQuarters, 0.04f);
    EXPECT_EQ(fellInSecondRun, c.type == LoopType::Yoyo);
    // Brings the total to 30 frames a run: 45 + 15 = 60 for two loops, 90 for three. The tween has
    // to finish here, since its callbacks refer to locals of this iteration.
    engine.RunFrames(15 + 30 * (c.loops - 2));
    EXPECT_EQ(v, c.end);
    EXPECT_EQ(steps, c.loops);
    EXPECT_EQ(done, 1);
  }
  // Endless: still going after many runs, and a completing kill stops it at the end of the current run.
  float v = 0.0f;
  int done = 0;
  Tween endless = Tweens::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.5f)
                      .SetEase(Ease::Linear)
                      .SetLoops(-1, LoopType::Yoyo)
                      .OnComplete([&] { ++done; });
  // Odd runs climb to 1 and even ones fall to 0, so completing inside the eighth must leave v at
  // 0.
  engine.RunFrames(30 * 7 + 10);  // inside the eighth run, which goes back down
  EXPECT_TRUE(endless.IsActive());
  endless.Complete();
  EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(done, 1);
}

TEST_F(TweenFixture, EasingCurvesHitTheirEndsExactlyAndTheirKnownMidpoints) {
  struct Case {
    Ease ease;
    float t, value;
  };
  // Sine and cosine of 45 degrees are both about 0.7071, so InSine reaches 1 - 0.7071, about
  // 0.2929, at its midpoint.
  const float kSin45 = std::sqrt(0.5f);
  for (const Case& c :
       {Case{Ease::Linear, 0.3f, 0.3f}, Case{Ease::InQuad, 0.5f, 0.25f}, Case{Ease::OutQuad, 0.5f, 0.75f},
        Case{Ease::InOutQuad, 0.25f, 0.125f}, Case{Ease::InOutQuad, 0.75f, 0.875f},
        Case{Ease::InCubic, 0.5f, 0.125f}, Case{Ease::OutCubic, 0.5f, 0.875f},
        Case{Ease::InOutCubic, 0.25f, 0.0625f}, Case{Ease::InSine, 0.5f, 1.0f - kSin45},
        Case{Ease::OutSine, 0.5f, kSin45}, Case{Ease::InOutSine, 0.5f, 0.5f},
        Case{Ease::InOutBack, 0.5f, 0.5f}, Case{Ease::InOutElastic, 0.5f, 0.5f}}) {
    EXPECT_NEAR(EaseValue(c.ease, c.t), c.value, 1e-5f) << static_cast<int>(c.ease);
  }
  // Walks the enum by value, so it relies on the curves being numbered from 0 without gaps and on
  // InOutElastic being last; one added after it would not be tested. Times outside 0 to 1 must
  // give the end values.
  for (int e = 0; e <= static_cast<int>(Ease::InOutElastic); ++e) {
    EXPECT_EQ(EaseValue(static_cast<Ease>(e), 0.0f), 0.0f) << e;
    EXPECT_EQ(EaseValue(static_cast<Ease>(e), 1.0f), 1.0f) << e;
    EXPECT_EQ(EaseValue(static_cast<Ease>(e), -3.0f), 0.0f) << e;
    EXPECT_EQ(EaseValue(static_cast<Ease>(e), 7.0f), 1.0f) << e;
  }
  EXPECT_LT(EaseValue(Ease::InBack, 0.3f), 0.0f);   // pulls back first
  EXPECT_GT(EaseValue(Ease::OutBack, 0.7f), 1.0f);  // overshoots
  EXPECT_GT(EaseValue(Ease::OutElastic, 0.15f), 1.0f);
}

TEST_F(TweenFixture, MovesFollowTheirCurveAndLandExactly) {
  Transform& row = MakeTransform();
  Transform& model = MakeTransform({4, 0, -4});
  model.SetParent(&row, false);
  int moved = 0;
  Tweens::Move(row, {-4, 0, 0}, 1.0f).SetEase(Ease::InOutQuad).OnComplete([&] { ++moved; });
  Tweens::MoveLocalZ(model, 0.0f, 1.0f).SetEase(Ease::OutCubic);
  engine.RunFrames(15);  // a quarter
  // At t = 0.25 InOutQuad has covered 2 * 0.25² = 0.125 of the way.
  EXPECT_NEAR(row.position().x, -4.0f * 0.125f, 1e-4f);
  // OutCubic has covered 1 - 0.75³ = 0.578125, which leaves 0.421875 of the -4. The local position
  // leaves out the parent row's own move.
  EXPECT_NEAR(model.localPosition().z, -4.0f * 0.421875f, 1e-4f);
  engine.RunFrames(45);
  EXPECT_EQ(row.position(), Vector3(-4, 0, 0));
  EXPECT_EQ(model.localPosition(), Vector3(4, 0, 0));
  EXPECT_EQ(moved, 1);
}

TEST_F(TweenFixture, FadesWorkOnAnythingWithAnOpacityAndTakeTheirStartAfterTheDelay) {
  auto& group = GameObject::Create("Group").AddComponent<Group>();
  auto& label = GameObject::Create("Label").AddComponent<Label>();
  group.alpha = 0.0f;
  // 30 frames of delay and 45 of fading make 75; the 15 + 16 + 45 = 76 frames run below just cover
  // them.
  Tweens::Fade(group, 1.0f, 0.75f).SetDelay(0.5f);
  Tweens::Fade(label, 0.2f, 0.5f).SetEase(Ease::Linear);
  engine.RunFrames(15);
  EXPECT_EQ(group.alpha, 0.0f);
  // Halfway from 1 to 0.2. The setter takes a whole colour, so the red channel is checked too, to
  // show that the fade changes alpha alone.
  EXPECT_NEAR(label.c.a, 0.6f, 1e-4f);
  EXPECT_EQ(label.c.r, 1.0f);
  group.alpha = 0.5f;  // changed during the delay: the fade starts from here
  // Ends at frame 31, one frame into the fade. A start value captured at creation would leave
  // alpha near 0 here.
  engine.RunFrames(16);
  EXPECT_GE(group.alpha, 0.5f);
  engine.RunFrames(45);
  EXPECT_EQ(group.alpha, 1.0f);
  EXPECT_EQ(label.c.a, 0.2f);
}

TEST_F(TweenFixture, TweensOfADestroyedTargetDieSilently) {
  Transform& t = MakeTransform();
  auto& owner = GameObject::Create("Owner").AddComponent<Group>();
  int calls = 0;
  Tween move = Tweens::Move(t, {10, 0, 0}, 1.0f).OnComplete([&] { ++calls; });
  // Tied to the owner, so it must die with it, while the next call has no owner and survives. Both
  // are due at 0.2 s, 12 frames, and just 3 run before KillAll.
  Tweens::DelayedCall(owner, 0.2f, [&] { ++calls; });
  Tweens::DelayedCall(0.2f, [&] { ++calls; });
  engine.RunFrames(2);
  Destroy(t.gameObject());
  Destroy(owner.gameObject());
  // Gives the destruction a frame to take effect before the handle is checked.
  engine.RunFrames(1);
  EXPECT_FALSE(move.IsActive());
  Tweens::KillAll(true);  // the one left has no target: it completes
  EXPECT_EQ(calls, 1);
  engine.RunFrames(60);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenFixture, CallbacksMayKillAndStartTweens) {
  Transform& t = MakeTransform();
  int chained = 0, updates = 0;
  // Declared ahead of the tween because the callback captures it by reference; by the first update
  // it holds the live handle.
  Tween self;
  self = Tweens::MoveLocalZ(t, 5.0f, 1.0f).OnUpdate([&] {
    if (++updates == 3) self.Kill();
  });
  Tweens::MoveLocalZ(t, 1.0f, 0.1f).OnComplete([&] {
    // A kill of the target from its own completion, and a new tween on it.
    Tweens::Kill(t, true);
    // Started after the kill, which would otherwise take this tween down too. The kill must not
    // run the surrounding completion again, or the callback would re-enter itself.
    Tweens::MoveLocalZ(t, 2.0f, 0.1f).OnComplete([&] { ++chained; });
  });
  // Each short move takes 6 frames, so both finish well inside 30, and the last one leaves z at 2.
  // The long move is gone after its third update, so it cannot pull z towards 5.
  engine.RunFrames(30);
  EXPECT_EQ(updates, 3);
  EXPECT_EQ(chained, 1);
  EXPECT_EQ(t.localPosition().z, 2.0f);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
  // Many at once reuse their slots.
  for (int round = 0; round < 3; ++round) {
    // With a delay of zero each call is due at once, so a single frame must clear all 200 before
    // the next round adds more.
    for (int i = 0; i < 200; ++i) Tweens::DelayedCall(0.0f, [] {});
    engine.Frame();
    EXPECT_EQ(Tweens::ActiveCount(), 0);
  }
}

TEST_F(TweenFixture, PauseHoldsATweenWhereItIs) {
  float v = 0.0f;
  Tween t = Tweens::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1.0f).SetEase(Ease::Linear);
  engine.RunFrames(30);
  t.Pause();
  EXPECT_FALSE(t.IsPlaying());
  engine.RunFrames(30);
  EXPECT_NEAR(v, 0.5f, 1e-4f);
  EXPECT_NEAR(t.Elapsed(), 0.5f, 1e-4f);
  t.Play();
  // The 30 frames before the pause and these 30 make up the full second; the 30 spent paused must
  // not count.
  engine.RunFrames(30);
  EXPECT_EQ(v, 1.0f);
}

}  // namespace
