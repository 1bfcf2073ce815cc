/*
 * Runs values over time in pooled slots. A driver knows how to read the start value and write an
 * eased one; the runner keeps timing, loops, callbacks and target per slot and advances the active
 * slots once a frame after the routines. Tween handles hold only a runner id, slot index and
 * generation, so calls through a handle whose tween has ended do nothing. Drivers and callbacks
 * run user code that may kill the tween or create others, so the runner checks the generation
 * again after such calls. Delayed calls are tweens of zero duration whose delay does the waiting.
 */
#include "engine/kit/tween.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/core/random.h"

namespace engine {

// ---------------------------------------------------------------------------------------------------------------
// Easing curves

float EaseValue(Ease ease, float t) {
  // Both ends are returned exactly, so rounding in the curves can't leave a tween just short of
  // its end value.
  if (!(t > 0.0f)) return 0.0f;  // also NaN
  if (t >= 1.0f) return 1.0f;
  constexpr float kBack = 1.70158f;
  constexpr float kBackInOut = kBack * 1.525f;
  constexpr float kPi = math::kPi;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return 1.0f - (1.0f - t) * (1.0f - t);
    case Ease::InOutQuad:
      // The second half mirrors the first: t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
      return t < 0.5f ? 2.0f * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 2.0f) / 2.0f;
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic:
      return 1.0f - std::pow(1.0f - t, 3.0f);
    case Ease::InOutCubic:
      return t < 0.5f ? 4.0f * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 3.0f) / 2.0f;
    case Ease::InSine:
      return 1.0f - std::cos(t * kPi / 2.0f);
    case Ease::OutSine:
      return std::sin(t * kPi / 2.0f);
    case Ease::InOutSine:
      return -(std::cos(kPi * t) - 1.0f) / 2.0f;
    case Ease::InBack:
      // Leaves the 0 to 1 range: it dips to about -0.1 near t = 0.42. Drivers must therefore cope
      // with values outside the range.
      return (kBack + 1.0f) * t * t * t - kBack * t * t;
    case Ease::OutBack: {
      float u = t - 1.0f;
      return 1.0f + (kBack + 1.0f) * u * u * u + kBack * u * u;
    }
    case Ease::InOutBack: {
      float u = 2.0f * t;
      if (t < 0.5f) return u * u * ((kBackInOut + 1.0f) * u - kBackInOut) / 2.0f;
      u -= 2.0f;
      return (u * u * ((kBackInOut + 1.0f) * u + kBackInOut) + 2.0f) / 2.0f;
    }
    case Ease::InElastic:
      return -std::pow(2.0f, 10.0f * t - 10.0f) * std::sin((10.0f * t - 10.75f) * (2.0f * kPi / 3.0f));
    case Ease::OutElastic:
      return std::pow(2.0f, -10.0f * t) * std::sin((10.0f * t - 0.75f) * (2.0f * kPi / 3.0f)) + 1.0f;
    case Ease::InOutElastic: {
      float s = std::sin((20.0f * t - 11.125f) * (2.0f * kPi / 4.5f));
      return t < 0.5f ? -(std::pow(2.0f, 20.0f * t - 10.0f) * s) / 2.0f
                      : (std::pow(2.0f, -20.0f * t + 10.0f) * s) / 2.0f + 1.0f;
    }
  }
  // A value outside the enum eases linearly.
  return t;
}

// ---------------------------------------------------------------------------------------------------------------
// Drivers

namespace {

class FloatDriver final : public TweenDriver {
 public:
  FloatDriver(std::function<float()> get, std::function<void(float)> set, float to)
      : get_(std::move(get)), set_(std::move(set)), to_(to) {}
  // Read when the tween begins, after its delay, so it starts from wherever the value is by then.
  void Begin() override { from_ = get_ ? get_() : 0.0f; }
  void Apply(float e) override {
    if (!set_) return;
    // The ends are written exactly, not as from + (to - from) * 1.
    set_(e == 1.0f ? to_ : e == 0.0f ? from_ : from_ + (to_ - from_) * e);
  }

 private:
  std::function<float()> get_;
  std::function<void(float)> set_;
  float from_ = 0.0f, to_;
};

class VectorDriver final : public TweenDriver {
 public:
  VectorDriver(std::function<Vector3()> get, std::function<void(const Vector3&)> set, const Vector3& to)
      : get_(std::move(get)), set_(std::move(set)), to_(to) {}
  void Begin() override { from_ = get_ ? get_() : Vector3(0.0f); }
  void Apply(float e) override {
    if (!set_) return;
    // Both ends are written without arithmetic, as for floats. Back and elastic curves make e
    // leave 0 to 1, which extrapolates past the ends.
    set_(e == 1.0f ? to_ : e == 0.0f ? from_ : from_ + (to_ - from_) * e);
  }

 private:
  std::function<Vector3()> get_;
  std::function<void(const Vector3&)> set_;
  Vector3 from_{0.0f}, to_;
};

class CallDriver final : public TweenDriver {
 public:
  // Nothing to write: tweens with this driver exist for their delay and callbacks.
  void Apply(float) override {}
};

// Offsets that hop from one random point to the next, each roughly opposite the last, back to zero at the
// end.
class ShakeDriver final : public TweenDriver {
 public:
  ShakeDriver(Transform& t, float duration, float strength, float vibrato, float randomness, bool fadeOut)
      : t_(&t),
        duration_(duration),
        strength_(strength),
        vibrato_(vibrato),
        randomness_(randomness),
        fadeOut_(fadeOut) {}

  void Begin() override {
    // Every offset is relative to this position, and the shake returns to it.
    start_ = t_->localPosition();
    // Number of hops: vibrato 10 over 0.5 s gives 5. At least 2, because the fade below divides by
    // n - 1.
    int n = std::max(2, static_cast<int>(std::lround(vibrato_ * duration_)));
    n = std::min(n, 10000);
    count_ = static_cast<size_t>(n);
    if (count_ > kInlinePoints) {
      // Zero-filled because the loop below leaves the last point untouched; that zero brings the
      // shake back to its start.
      many_.assign(count_, Vector3(0.0f));
    } else {
      std::fill(inline_.begin(), inline_.end(), Vector3(0.0f));
    }
    Vector3* points = Points();
    // Largest deviation in degrees from the exact opposite direction; 0 swings back and forth
    // along one line.
    float spread = math::Clamp(randomness_, 0.0f, 180.0f);
    Vector3 dir = Random::onUnitSphere();
    for (int i = 0; i < n - 1; ++i) {
      if (i > 0) {
        Vector3 back = -dir;
        // Perpendicular to the way back, so turning about it by the random angle tilts the
        // direction by just that angle.
        Vector3 axis = glm::cross(back, Random::onUnitSphere());
        // A random vector nearly parallel to the way back gives no usable axis. A fixed one is
        // taken instead: y, or x when the way back is itself close to vertical.
        if (math::SqrMagnitude(axis) < 1e-6f)
          axis = glm::cross(back, std::fabs(back.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(1, 0, 0));
        dir =
            math::Normalized(math::AngleAxis(Random::Range(-spread, spread), math::Normalized(axis)) * back);
      }
      // With 5 points the four offsets shrink to 1, 0.75, 0.5 and 0.25 of the strength.
      float s = fadeOut_ ? strength_ * (1.0f - static_cast<float>(i) / static_cast<float>(n - 1)) : strength_;
      points[i] = dir * s;
    }
  }

  void Apply(float e) override {
    if (e >= 1.0f || e <= 0.0f || count_ == 0) {
      t_->SetLocalPosition(start_);  // exactly where it started
      return;
    }
    const Vector3* points = Points();
    // With 5 points and e = 0.5 this is 2.5: halfway from points[1] to points[2]. The first hop
    // starts from zero offset.
    float at = e * static_cast<float>(count_);
    size_t k = std::min(static_cast<size_t>(at), count_ - 1);
    Vector3 from = k == 0 ? Vector3(0.0f) : points[k - 1];
    t_->SetLocalPosition(start_ + from + (points[k] - from) * (at - static_cast<float>(k)));
  }

  // A camera shakes on every hit: drivers are recycled instead of allocated each time.
  static void* operator new(std::size_t size) {
    std::vector<void*>& free = FreeList();
    // Only blocks of exactly this class's size are recycled; anything else goes to the global
    // allocator.
    if (size == sizeof(ShakeDriver) && !free.empty()) {
      void* p = free.back();
      free.pop_back();
      return p;
    }
    return ::operator new(size);
  }
  // A few drivers ready before play: the first shakes of a fight allocate nothing either.
  static void Prewarm(size_t count) {
    // Stops at the list's reserved capacity, so filling it never makes the list itself grow.
    std::vector<void*>& free = FreeList();
    while (free.size() < count && free.size() < free.capacity()) free.push_back(::operator new(sizeof(ShakeDriver)));
  }
  static void operator delete(void* p, std::size_t size) {
    std::vector<void*>& free = FreeList();
    // Kept only while there is spare capacity, so push_back can't allocate inside a delete;
    // surplus blocks are really freed.
    if (size == sizeof(ShakeDriver) && free.size() < free.capacity()) {
      free.push_back(p);
      return;
    }
    ::operator delete(p);
  }

 private:
  // Holds because the runner checks the target before it calls the driver.
  Transform* t_;  // the tween's target: never used after it is destroyed
  float duration_, strength_, vibrato_, randomness_;
  bool fadeOut_;
  Vector3 start_{0.0f};
  // Short shakes (the usual ones) keep their points inline.
  static constexpr size_t kInlinePoints = 32;
  size_t count_ = 0;
  std::array<Vector3, kInlinePoints> inline_{};
  std::vector<Vector3> many_;
  Vector3* Points() { return count_ > kInlinePoints ? many_.data() : inline_.data(); }

  static std::vector<void*>& FreeList() {
    // Never deleted, so a driver destroyed while the program exits still finds the list.
    static std::vector<void*>* free = [] {
      auto* v = new std::vector<void*>();
      v->reserve(16);
      return v;
    }();
    return *free;
  }
};

uint32_t g_nextRunnerId = 1;

// Handles carry their runner's id, so a handle from an engine that is gone never reaches a new one's slots.
TweenRunner* RunnerOf() {
  // Null without an engine or runner; handle calls then do nothing.
  return Engine::Exists() ? Engine::Current().FindSubsystem<TweenRunner>() : nullptr;
}

TweenRunner& Runner() {
  return Engine::Current().GetSubsystem<TweenRunner>();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// TweenRunner

TweenRunner::TweenRunner() : id_(g_nextRunnerId++) {
  Configure(settings_);
}
TweenRunner::~TweenRunner() = default;

void TweenRunner::Configure(const TweenSettings& settings) {
  settings_ = settings;
  // The slot count only grows. A smaller capacity later removes nothing, so live handles keep
  // their slots.
  while (slots_.size() < static_cast<size_t>(std::max(0, settings_.capacity))) {
    slots_.emplace_back();
    free_.push_back(static_cast<uint32_t>(slots_.size() - 1));
  }
  // Hand out low slots first.
  std::sort(free_.begin(), free_.end(), std::greater<>());
}

double TweenRunner::Now(bool unscaled) const {
  return unscaled ? Time::unscaledTimeAsDouble() : Time::timeAsDouble();
}

double TweenRunner::ElapsedOf(const Slot& s) const {
  // A paused tween has its raw time frozen; otherwise it is the distance to the start on the
  // tween's own clock. The result is negative during the delay.
  double raw = s.paused ? s.pausedElapsed : Now(s.unscaled) - s.start;
  return raw - s.delay;
}

bool TweenRunner::Matches(const Slot& s, const Object& target) const {
  if (!s.hasTarget) return false;
  const Object* t = s.target.get();
  // Matches the target itself or the object that owns a targeted component, so asking by game
  // object also finds tweens on its components. Asking by one component doesn't find those of its
  // siblings.
  return t && (t == &target || s.targetOwner.get() == &target);
}

TweenRunner::Slot* TweenRunner::Find(const Tween& t) {
  if (t.runner_ != id_ || t.index_ >= slots_.size()) return nullptr;
  Slot& s = slots_[t.index_];
  // Release raises the generation, so a handle from generation 4 finds nothing once the slot
  // serves generation 5.
  return s.active && s.generation == t.generation_ ? &s : nullptr;
}

const TweenRunner::Slot* TweenRunner::Find(const Tween& t) const {
  return const_cast<TweenRunner*>(this)->Find(t);
}

Tween TweenRunner::Create(std::unique_ptr<TweenDriver> driver, float duration, Object* target) {
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    slots_.emplace_back();
    index = static_cast<uint32_t>(slots_.size() - 1);
  }
  Slot& s = slots_[index];
  s.active = true;
  s.begun = s.paused = s.unscaled = false;
  // Recorded separately, since an empty reference alone can't tell a tween without a target from
  // one whose target was destroyed.
  s.hasTarget = target != nullptr;
  s.target = target;
  s.targetOwner = nullptr;
  if (auto* c = dynamic_cast<Component*>(target)) s.targetOwner = Ref<Object>(&c->gameObject());
  s.start = Now(false);
  s.pausedElapsed = 0;
  s.delay = 0;
  // A NaN or infinite duration becomes 0, so the tween ends on its first advance instead of
  // upsetting the time arithmetic.
  s.duration = std::isfinite(duration) ? std::max(0.0f, duration) : 0.0f;
  s.loops = 1;
  s.loopsDone = 0;
  s.loopType = LoopType::Restart;
  s.ease = settings_.defaultEase;
  // Rises with each tween, which lets a pass over the slots skip those made while it runs.
  s.serial = nextSerial_++;
  s.driver = driver ? std::move(driver) : std::make_unique<CallDriver>();
  ++active_;
  return Tween(id_, index, s.generation);
}

void TweenRunner::Release(uint32_t index) {
  Slot& s = slots_[index];
  // A second release would put the slot on the free list twice and hand it to two tweens.
  if (!s.active) return;
  s.active = false;
  // Turns all handles to this tween stale at once.
  ++s.generation;
  s.driver.reset();
  // Dropping the callbacks also frees what they captured, instead of holding it until the slot is
  // reused.
  s.onComplete = nullptr;
  s.onStepComplete = nullptr;
  s.onUpdate = nullptr;
  s.target = nullptr;
  s.targetOwner = nullptr;
  free_.push_back(index);
  --active_;
}

void TweenRunner::ApplyAt(Slot& s, double elapsed) {
  double d = s.duration;
  // Needs a duration above 0, which Advance ensures. Duration 2 and elapsed 5 give run 2 at local
  // time 0.5; elapsed 7 gives run 3, which plays backwards unless the loop type is Restart.
  double loop = std::floor(elapsed / d);
  float local = static_cast<float>((elapsed - loop * d) / d);
  bool forward = s.loopType == LoopType::Restart || std::fmod(loop, 2.0) == 0.0;
  // Time is reversed before easing, so the way back retraces the curve of the way out.
  s.driver->Apply(EaseValue(s.ease, forward ? local : 1.0f - local));
}

void TweenRunner::Finish(uint32_t index, bool runCallback, bool jumpToEnd) {
  Slot* s = &slots_[index];
  uint32_t generation = s->generation;
  // With the target destroyed, neither the driver nor the callback may run.
  bool gone = TargetGone(*s);
  if (jumpToEnd && !gone) {
    // A tween killed within its delay hasn't read its start value yet, and an even number of
    // alternating runs ends on just that value.
    if (!s->begun) {
      s->begun = true;
      s->driver->Begin();
    }
    // The end of the last run; for an endless loop, of the run under way.
    double e = std::max(0.0, ElapsedOf(*s));
    double lastLoop = s->loops < 0 ? (s->duration > 0 ? std::floor(e / s->duration) : 0.0) : s->loops - 1;
    bool forward = s->loopType == LoopType::Restart || std::fmod(lastLoop, 2.0) == 0.0;
    // Two alternating runs have lastLoop 1, so they end at the start value.
    s->driver->Apply(forward ? 1.0f : 0.0f);
    if (!slots_[index].active || slots_[index].generation != generation) return;  // killed by its own setter
    s = &slots_[index];
  }
  // Taken out before Release clears it. The slot is freed first, so the callback sees the tween as
  // ended and may start another in the same slot.
  std::function<void()> done = std::move(s->onComplete);
  Release(index);
  if (runCallback && !gone && done) done();
}

void TweenRunner::Advance(uint32_t index, double elapsed) {
  const uint32_t generation = slots_[index].generation;
  // Checks the generation too, because a callback may kill this tween and a new one may already
  // occupy the slot.
  auto alive = [&] { return slots_[index].active && slots_[index].generation == generation; };
  // Callbacks are moved out while they run: one may kill this tween, which clears the slot.
  auto call = [&](std::function<void()> Slot::*member) {
    if (!(slots_[index].*member)) return true;
    std::function<void()> cb = std::move(slots_[index].*member);
    cb();
    if (!alive()) return false;
    // Put back unless the callback installed a replacement for itself.
    if (!(slots_[index].*member)) slots_[index].*member = std::move(cb);
    return true;
  };
  // The same slack as the engine's timed waits: 30 frames of 1/60 s add up to 0.5 s, not a hair under.
  constexpr double kSlack = 1e-9;
  if (elapsed + kSlack < 0) return;  // still in its delay
  elapsed = std::max(0.0, elapsed);
  if (!slots_[index].begun) {
    slots_[index].begun = true;
    // Runs the user's getter, which may kill the tween.
    slots_[index].driver->Begin();
    if (!alive()) return;
  }
  Slot& s = slots_[index];
  const double duration = s.duration;
  // Three runs of 0.5 s end at 1.5 s. A zero duration ends at once, even with endless loops, as
  // there is no run length to divide by.
  const bool ended = duration <= 0 || (s.loops >= 0 && elapsed + kSlack >= duration * s.loops);
  if (!ended) {
    ApplyAt(s, elapsed);
    if (!alive() || !call(&Slot::onUpdate)) return;
    // Runs that ended since the last frame (a long frame may end several).
    const int loop = static_cast<int>(std::min(std::floor(elapsed / duration), 1e9));
    // Runs of 0.1 s seen at 0.35 s with none reported yet send three step callbacks in this frame.
    while (slots_[index].loopsDone < loop) {
      ++slots_[index].loopsDone;
      if (!call(&Slot::onStepComplete)) return;
    }
    return;
  }
  const int lastLoop = std::max(0, s.loops - 1);
  // The end value is applied exactly, without the ease; an even number of alternating runs
  // finishes where it began.
  const bool forward = s.loopType == LoopType::Restart || lastLoop % 2 == 0;
  s.driver->Apply(forward ? 1.0f : 0.0f);
  if (!alive() || !call(&Slot::onUpdate)) return;
  // An endless tween gets here only with zero duration and counts as one run.
  const int runs = slots_[index].loops < 0 ? slots_[index].loopsDone + 1 : slots_[index].loops;
  // Reports the runs not yet reported, the last one included, before OnComplete.
  while (slots_[index].loopsDone < runs) {
    ++slots_[index].loopsDone;
    if (!call(&Slot::onStepComplete)) return;
  }
  // The end is already applied, so Finish needn't jump there again.
  Finish(index, true, false);
}

void TweenRunner::AfterRoutines() {
  if (active_ == 0) return;
  // Tweens made during this pass (by callbacks) wait for the next frame.
  const uint64_t lastSerial = nextSerial_ - 1;
  const size_t n = slots_.size();
  for (size_t i = 0; i < n; ++i) {
    Slot& s = slots_[i];
    // The serial test is needed besides the fixed n, because a new tween may take a freed slot
    // further on in this pass.
    if (!s.active || s.paused || s.serial > lastSerial) continue;
    if (TargetGone(s)) {
      Release(static_cast<uint32_t>(i));  // its target is destroyed: it dies silently
      continue;
    }
    Advance(static_cast<uint32_t>(i), ElapsedOf(s));
  }
}

int TweenRunner::Kill(const Object& target, bool complete) {
  // Tweens that completion callbacks start on the same target are spared; without this, a callback
  // that restarts its tween could keep the loop busy forever.
  const uint64_t lastSerial = nextSerial_ - 1;
  int count = 0;
  for (size_t i = 0; i < slots_.size(); ++i) {
    Slot& s = slots_[i];
    if (!s.active || s.serial > lastSerial || !Matches(s, target)) continue;
    ++count;
    // With complete set, jumps to the end value and runs OnComplete; otherwise the value stays
    // where it is.
    Finish(static_cast<uint32_t>(i), complete, complete);
  }
  return count;
}

int TweenRunner::KillAll(bool complete) {
  // As in Kill, tweens started by the callbacks survive the pass.
  const uint64_t lastSerial = nextSerial_ - 1;
  int count = 0;
  for (size_t i = 0; i < slots_.size(); ++i) {
    Slot& s = slots_[i];
    if (!s.active || s.serial > lastSerial) continue;
    ++count;
    Finish(static_cast<uint32_t>(i), complete, complete);
  }
  return count;
}

bool TweenRunner::IsTweening(const Object& target) const {
  for (const Slot& s : slots_) {
    // Paused and still delayed tweens count as well.
    if (s.active && Matches(s, target)) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------------------------
// Tween handle

#define TIDEWING_TWEEN_SLOT(s)        \
  TweenRunner* runner_p = RunnerOf(); \
  auto* s = runner_p ? runner_p->Find(*this) : nullptr

Tween& Tween::SetEase(Ease ease) {
  TIDEWING_TWEEN_SLOT(s);
  if (s) s->ease = ease;
  return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
  TIDEWING_TWEEN_SLOT(s);
  if (s) {
    // Any negative count means endless, and 0 becomes 1.
    s->loops = loops < 0 ? -1 : std::max(1, loops);
    s->loopType = type;
  }
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  TIDEWING_TWEEN_SLOT(s);
  // Ignored once the tween has begun, since a new delay would shift its elapsed time and make the
  // value jump.
  if (s && !s->begun) s->delay = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0f;
  return *this;
}

Tween& Tween::SetIgnoreTimeScale(bool ignore) {
  TIDEWING_TWEEN_SLOT(s);
  if (s && s->unscaled != ignore) {
    // Moves the start onto the other clock with the same elapsed time: 2 s in, with the other
    // clock at 50, it becomes 48. A paused tween stores elapsed time, which doesn't depend on the
    // clock.
    if (!s->paused) s->start = runner_p->Now(ignore) - (runner_p->Now(s->unscaled) - s->start);
    s->unscaled = ignore;
  }
  return *this;
}

Tween& Tween::SetTarget(Object& target) {
  TIDEWING_TWEEN_SLOT(s);
  if (s) {
    s->hasTarget = true;
    s->target = &target;
    // Cleared first, so an owner from an earlier target doesn't linger.
    s->targetOwner = nullptr;
    if (auto* c = dynamic_cast<Component*>(&target)) s->targetOwner = Ref<Object>(&c->gameObject());
  }
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
  TIDEWING_TWEEN_SLOT(s);
  if (s) s->onComplete = std::move(callback);
  return *this;
}

Tween& Tween::OnStepComplete(std::function<void()> callback) {
  TIDEWING_TWEEN_SLOT(s);
  if (s) s->onStepComplete = std::move(callback);
  return *this;
}

Tween& Tween::OnUpdate(std::function<void()> callback) {
  TIDEWING_TWEEN_SLOT(s);
  if (s) s->onUpdate = std::move(callback);
  return *this;
}

void Tween::Kill(bool complete) {
  TIDEWING_TWEEN_SLOT(s);
  if (s) runner_p->Finish(index_, complete, complete);
}

void Tween::Pause() {
  TIDEWING_TWEEN_SLOT(s);
  if (s && !s->paused) {
    // Includes time spent in the delay, so a tween paused while waiting resumes with the rest of
    // its delay.
    s->pausedElapsed = runner_p->Now(s->unscaled) - s->start;
    s->paused = true;
  }
}

void Tween::Play() {
  TIDEWING_TWEEN_SLOT(s);
  if (s && s->paused) {
    // Places the start so that elapsed time continues where it stopped.
    s->start = runner_p->Now(s->unscaled) - s->pausedElapsed;
    s->paused = false;
  }
}

bool Tween::IsActive() const {
  const TweenRunner* r = RunnerOf();
  const auto* s = r ? r->Find(*this) : nullptr;
  // A tween whose target is destroyed counts as ended even before the next pass releases its slot.
  return s && !r->TargetGone(*s);
}

bool Tween::IsPlaying() const {
  return IsActive() && !RunnerOf()->Find(*this)->paused;
}

float Tween::Elapsed() const {
  const TweenRunner* r = RunnerOf();
  const auto* s = r ? r->Find(*this) : nullptr;
  // Leaves out the delay and reads 0 while it lasts.
  return s ? static_cast<float>(std::max(0.0, r->ElapsedOf(*s))) : 0.0f;
}

#undef TIDEWING_TWEEN_SLOT

// ---------------------------------------------------------------------------------------------------------------
// Tweens

void Tweens::Init(const TweenSettings& settings) {
  Runner().Configure(settings);
  ShakeDriver::Prewarm(4);
}

Tween Tweens::Create(std::unique_ptr<TweenDriver> driver, float duration, Object* target) {
  return Runner().Create(std::move(driver), duration, target);
}

Tween Tweens::To(std::function<float()> getter, std::function<void(float)> setter, float endValue,
                 float duration) {
  // Without a target nothing ends this tween early but a kill, so whatever the functions capture
  // must outlive it.
  return Create(std::make_unique<FloatDriver>(std::move(getter), std::move(setter), endValue), duration,
                nullptr);
}

Tween Tweens::To(Object& target, std::function<float()> getter, std::function<void(float)> setter,
                 float endValue, float duration) {
  return Create(std::make_unique<FloatDriver>(std::move(getter), std::move(setter), endValue), duration,
                &target);
}

Tween Tweens::To(std::function<Vector3()> getter, std::function<void(const Vector3&)> setter,
                 const Vector3& endValue, float duration) {
  return Create(std::make_unique<VectorDriver>(std::move(getter), std::move(setter), endValue), duration,
                nullptr);
}

Tween Tweens::To(Object& target, std::function<Vector3()> getter, std::function<void(const Vector3&)> setter,
                 const Vector3& endValue, float duration) {
  return Create(std::make_unique<VectorDriver>(std::move(getter), std::move(setter), endValue), duration,
                &target);
}

Tween Tweens::Move(Transform& transform, const Vector3& endValue, float duration) {
  Transform* t = &transform;
  // The bare pointer holds because the transform is also the target, and the runner drops a tween
  // whose target is destroyed.
  return To(
      transform, [t] { return t->position(); }, [t](const Vector3& p) { t->SetPosition(p); }, endValue,
      duration);
}

Tween Tweens::MoveLocal(Transform& transform, const Vector3& endValue, float duration) {
  Transform* t = &transform;
  return To(
      transform, [t] { return t->localPosition(); }, [t](const Vector3& p) { t->SetLocalPosition(p); },
      endValue, duration);
}

Tween Tweens::MoveLocalZ(Transform& transform, float endValue, float duration) {
  Transform* t = &transform;
  return To(
      transform, [t] { return t->localPosition().z; },
      [t](float z) {
        // Reads x and y anew at each step, so other code or tweens may move them meanwhile.
        Vector3 p = t->localPosition();
        p.z = z;
        t->SetLocalPosition(p);
      },
      endValue, duration);
}

Tween Tweens::ShakePosition(Transform& transform, float duration, float strength, float vibrato,
                            float randomness, bool fadeOut) {
  Tween t = Create(std::make_unique<ShakeDriver>(transform, duration, strength, vibrato, randomness, fadeOut),
                   duration, &transform);
  // Overrides the default ease, which would bunch the evenly timed hops together.
  t.SetEase(Ease::Linear);
  return t;
}

Tween Tweens::DelayedCall(float delay, std::function<void()> callback, bool ignoreTimeScale) {
  // With no driver and zero duration it ends on the first pass after its delay, and OnComplete
  // carries the call. A delay of 0 therefore still waits for the runner's pass instead of calling
  // at once.
  Tween t = Create(nullptr, 0.0f, nullptr);
  t.SetEase(Ease::Linear).SetIgnoreTimeScale(ignoreTimeScale).SetDelay(delay).OnComplete(std::move(callback));
  return t;
}

Tween Tweens::DelayedCall(Object& owner, float delay, std::function<void()> callback, bool ignoreTimeScale) {
  Tween t = DelayedCall(delay, std::move(callback), ignoreTimeScale);
  // If the owner is destroyed first, the callback is dropped without running.
  t.SetTarget(owner);
  return t;
}

int Tweens::Kill(Object& target, bool complete) {
  return Runner().Kill(target, complete);
}
int Tweens::KillAll(bool complete) {
  return Runner().KillAll(complete);
}
bool Tweens::IsTweening(const Object& target) {
  // Answers false when no engine exists, so it can be asked during shutdown.
  TweenRunner* r = Engine::Exists() ? Engine::Current().FindSubsystem<TweenRunner>() : nullptr;
  return r && r->IsTweening(target);
}
int Tweens::ActiveCount() {
  TweenRunner* r = Engine::Exists() ? Engine::Current().FindSubsystem<TweenRunner>() : nullptr;
  return r ? r->ActiveCount() : 0;
}

}  // namespace engine
