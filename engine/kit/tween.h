// Tweens: values, positions and shakes animated over time with easing, loops and callbacks, plus delayed
// calls; advanced once per frame after the routines, on game time or on real (unscaled) time.
#pragma once

#include <concepts>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/engine.h"

namespace engine {

enum class Ease {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InSine,
  OutSine,
  InOutSine,
  InBack,
  OutBack,
  InOutBack,
  InElastic,
  OutElastic,
  InOutElastic,
};
// Eased progress of t in [0, 1] (clamped); 0 maps to 0 and 1 to 1 exactly. Back and elastic overshoot
// between.
float EaseValue(Ease ease, float t);

enum class LoopType {
  Restart,  // every loop runs from the start value to the end value again
  Yoyo,     // every other loop runs backwards
};

struct TweenSettings {
  Ease defaultEase =
      Ease::OutQuad;  // for tweens that don't set one (shakes and delayed calls are always linear)
  int capacity = 64;  // slots made up front, so that the first tweens don't allocate them
};

class TweenRunner;

// A handle to one tween. It stays safe to use after the tween has ended: every call then does nothing and the
// queries answer false. Setters return the handle, so a tween is set up in one expression:
//
//   Tweens::Move(t, target, 0.5f).SetEase(Ease::InOutSine).OnComplete([this] { OnMoveComplete(); });
//   Tweens::Fade(text, 0.2f, 0.5f).SetLoops(-1, LoopType::Yoyo).SetIgnoreTimeScale();
//
// Setters are meant for the frame the tween is made in; SetIgnoreTimeScale and SetDelay keep the time
// already run.
class Tween {
 public:
  Tween() = default;

  Tween& SetEase(Ease ease);
  // `loops` runs in all (1 = once); -1 loops without end. Yoyo reverses every other run.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  // Waits this many seconds before it starts (and takes its start value).
  Tween& SetDelay(float seconds);
  // Real time: runs on while the time scale is 0 (pause screens). Game time by default.
  Tween& SetIgnoreTimeScale(bool ignore = true);
  // Ties the tween to an object: it dies silently (no completion callback) once the object is destroyed, and
  // Tweens::Kill(object) finds it. Tweens made on a transform or another target have this already.
  Tween& SetTarget(Object& target);
  // Runs once, when the last loop ends or when the tween is completed early; never after a plain kill.
  Tween& OnComplete(std::function<void()> callback);
  // Runs at the end of every loop (also the last).
  Tween& OnStepComplete(std::function<void()> callback);
  // Runs after every update of the value.
  Tween& OnUpdate(std::function<void()> callback);

  // Ends the tween now. With `complete`, the value jumps to its end (an endless loop: the end of the current
  // run) and the completion callback runs.
  void Kill(bool complete = false);
  void Complete() { Kill(true); }
  void Pause();
  void Play();

  bool IsActive() const;
  bool IsPlaying() const;
  // Seconds run since the tween started (after its delay), over all loops.
  float Elapsed() const;

 private:
  friend class TweenRunner;
  Tween(uint32_t runner, uint32_t index, uint32_t generation)
      : runner_(runner), index_(index), generation_(generation) {}
  uint32_t runner_ = 0;
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
};

// How a tween reads and writes what it animates.
class TweenDriver {
 public:
  virtual ~TweenDriver() = default;
  // When the tween starts (after its delay): take the start value.
  virtual void Begin() {}
  // Progress after easing, usually in [0, 1] (back and elastic curves overshoot).
  virtual void Apply(float eased) = 0;
};

// Creating tweens. All of them start on the current engine's TweenRunner.
class Tweens {
 public:
  // Optional set-up; without it the defaults of TweenSettings apply.
  static void Init(const TweenSettings& settings = {});

  // Any float through a getter and a setter. With a target, the tween dies with it (getter and setter are
  // then never called on a destroyed target).
  static Tween To(std::function<float()> getter, std::function<void(float)> setter, float endValue,
                  float duration);
  static Tween To(Object& target, std::function<float()> getter, std::function<void(float)> setter,
                  float endValue, float duration);
  static Tween To(std::function<Vector3()> getter, std::function<void(const Vector3&)> setter,
                  const Vector3& endValue, float duration);
  static Tween To(Object& target, std::function<Vector3()> getter, std::function<void(const Vector3&)> setter,
                  const Vector3& endValue, float duration);

  // World position.
  static Tween Move(Transform& transform, const Vector3& endValue, float duration);
  static Tween MoveLocal(Transform& transform, const Vector3& endValue, float duration);
  static Tween MoveLocalZ(Transform& transform, float endValue, float duration);

  // Shakes the local position around where it is when the shake starts, and ends exactly there. `vibrato` is
  // shakes per second, `randomness` (0..180 degrees) how far each shake may turn away from straight back;
  // with `fadeOut` the shakes shrink to nothing. A camera that a rig moves shakes best as the rig's child.
  static Tween ShakePosition(Transform& transform, float duration, float strength = 1.0f,
                             float vibrato = 10.0f, float randomness = 90.0f, bool fadeOut = true);

  // Fades anything with an opacity: `alpha()` / `SetAlpha(float)`, a public float `alpha`, `color()` /
  // `SetColor(Color)` or a public Color `color` (in that order of preference), e.g. a UI group or a text.
  template <class T>
  requires std::derived_from<T, Object>
  static Tween Fade(T& target, float endAlpha, float duration);

  // Calls `callback` after `delay` seconds of real time (or game time when `ignoreTimeScale` is false).
  static Tween DelayedCall(float delay, std::function<void()> callback, bool ignoreTimeScale = true);
  // The same, tied to `owner`: the call is dropped if the owner is destroyed first.
  static Tween DelayedCall(Object& owner, float delay, std::function<void()> callback,
                           bool ignoreTimeScale = true);
  static Tween Create(std::unique_ptr<TweenDriver> driver, float duration, Object* target = nullptr);

  // Kills the tweens of `target`: those made on it and, for an object, those on any of its components (its
  // transform included). Returns how many.
  static int Kill(Object& target, bool complete = false);
  static int KillAll(bool complete = false);
  static bool IsTweening(const Object& target);
  static int ActiveCount();
};

// The tweens of one engine. Advances in the AfterRoutines phase: after Update and the routines, before
// LateUpdate.
class TweenRunner : public Subsystem {
 public:
  TweenRunner();
  ~TweenRunner() override;
  void AfterRoutines() override;

  void Configure(const TweenSettings& settings);
  Tween Create(std::unique_ptr<TweenDriver> driver, float duration, Object* target);
  int Kill(const Object& target, bool complete);
  int KillAll(bool complete);
  bool IsTweening(const Object& target) const;
  int ActiveCount() const { return active_; }

 private:
  friend class Tween;
  struct Slot {
    uint32_t generation = 1;
    bool active = false;
    bool begun = false;
    bool paused = false;
    bool unscaled = false;
    bool hasTarget = false;
    Ref<Object> target;
    Ref<Object> targetOwner;  // the target's object, when the target is a component
    double start = 0;         // clock reading when it was made (game or real time, as `unscaled` says)
    double pausedElapsed = 0;
    float delay = 0;
    float duration = 0;
    int loops = 1;
    int loopsDone = 0;
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::Linear;
    uint64_t serial = 0;
    std::unique_ptr<TweenDriver> driver;
    std::function<void()> onComplete, onStepComplete, onUpdate;
  };
  Slot* Find(const Tween& t);
  const Slot* Find(const Tween& t) const;
  double Now(bool unscaled) const;
  double ElapsedOf(const Slot& s) const;
  bool TargetGone(const Slot& s) const { return s.hasTarget && !s.target; }
  bool Matches(const Slot& s, const Object& target) const;
  // Moves one tween to `elapsed` seconds after its delay, running its callbacks; ends it after its last run.
  void Advance(uint32_t index, double elapsed);
  void Finish(uint32_t index, bool runCallback, bool jumpToEnd);
  void Release(uint32_t index);
  void ApplyAt(Slot& s, double elapsed);

  uint32_t id_;
  TweenSettings settings_;
  std::deque<Slot> slots_;  // deque: callbacks may add tweens while a slot is in use
  std::vector<uint32_t> free_;
  int active_ = 0;
  uint64_t nextSerial_ = 1;
};

// ---------------------------------------------------------------------------------------------------------------

template <class T>
requires std::derived_from<T, Object> Tween Tweens::Fade(T& target, float endAlpha, float duration) {
  T* t = &target;  // the tween never calls these once the target is destroyed
  if constexpr (requires {
                  { t->alpha() } -> std::convertible_to<float>;
                  t->SetAlpha(1.0f);
                }) {
    return To(
        target, [t] { return static_cast<float>(t->alpha()); }, [t](float a) { t->SetAlpha(a); }, endAlpha,
        duration);
  } else if constexpr (requires { t->alpha = 1.0f; }) {
    return To(
        target, [t] { return static_cast<float>(t->alpha); }, [t](float a) { t->alpha = a; }, endAlpha,
        duration);
  } else if constexpr (requires {
                         { t->color() } -> std::convertible_to<Color>;
                         t->SetColor(Color{});
                       }) {
    return To(
        target, [t] { return static_cast<Color>(t->color()).a; },
        [t](float a) {
          Color c = t->color();
          c.a = a;
          t->SetColor(c);
        },
        endAlpha, duration);
  } else if constexpr (requires { t->color.a = 1.0f; }) {
    return To(
        target, [t] { return static_cast<float>(t->color.a); }, [t](float a) { t->color.a = a; }, endAlpha,
        duration);
  } else {
    static_assert(sizeof(T) == 0, "Tweens::Fade needs alpha()/SetAlpha, alpha, color()/SetColor or color");
  }
}

}  // namespace engine
