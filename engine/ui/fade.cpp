/*
 * Plays a queue of fades, scene loads, waits and callbacks on a component that outlives scene
 * changes. The queueing calls only append a step and return the object, so they can be chained;
 * Update moves the front step on through Advance and removes it once it reports that it is done.
 * UISystem holds the pointer to the shared fade, and its count of scene loads tells when a load
 * has finished.
 */
#include "engine/core/log.h"
#include "engine/ui/ui.h"

namespace engine::ui {

ScreenFade* ScreenFade::existing() {
  if (!Engine::Exists()) return nullptr;
  auto* ui = Engine::Current().FindSubsystem<UISystem>();
  return ui ? ui->fade() : nullptr;
}

ScreenFade& ScreenFade::instance() {
  if (ScreenFade* f = existing()) return *f;
  GameObject& o = GameObject::Create("ScreenFade");
  auto& f = o.AddComponent<ScreenFade>();
  // Registered at once: Awake may wait for a construction scope to close.
  Engine::Current().GetSubsystem<UISystem>().SetFade(&f);
  DontDestroyOnLoad(o);
  return f;
}

void ScreenFade::Awake() {
  auto& ui = Engine::Current().GetSubsystem<UISystem>();
  if (ScreenFade* other = ui.fade(); other && other != this) {
    // One fade for the whole game: a later copy removes itself.
    Destroy(gameObject());
    return;
  }
  ui.SetFade(this);
  DontDestroyOnLoad(gameObject());
}

void ScreenFade::OnDestroy() {
  // Only the registered fade clears the pointer; a surplus copy destroying itself must leave the
  // real one in place.
  if (auto* ui = Engine::Current().FindSubsystem<UISystem>(); ui && ui->fade() == this) ui->SetFade(nullptr);
}

ScreenFade& ScreenFade::FadeIn(float duration) {
  Step s;
  s.kind = Step::Kind::Fade;
  s.duration = std::max(0.0f, duration);
  s.target = 1.0f;
  steps_.push_back(std::move(s));
  return *this;
}

ScreenFade& ScreenFade::FadeOut(float duration) {
  Step s;
  s.kind = Step::Kind::Fade;
  s.duration = std::max(0.0f, duration);
  s.target = 0.0f;
  steps_.push_back(std::move(s));
  return *this;
}

ScreenFade& ScreenFade::LoadScene(std::string sceneName) {
  Step s;
  s.kind = Step::Kind::Load;
  s.scene = std::move(sceneName);
  steps_.push_back(std::move(s));
  return *this;
}

ScreenFade& ScreenFade::Wait(float seconds) {
  Step s;
  s.kind = Step::Kind::Wait;
  s.duration = std::max(0.0f, seconds);
  steps_.push_back(std::move(s));
  return *this;
}

ScreenFade& ScreenFade::Then(std::function<void()> fn) {
  Step s;
  s.kind = Step::Kind::Call;
  s.fn = std::move(fn);
  steps_.push_back(std::move(s));
  return *this;
}

void ScreenFade::ClearSteps() {
  // The step under way finishes where it is; the rest are dropped.
  while (steps_.size() > 1) steps_.pop_back();
  // A front step that has not started yet is dropped too.
  if (!steps_.empty() && !steps_.front().started) steps_.clear();
}

void ScreenFade::Update() {
  float dt = Time::unscaledDeltaTime();
  // A finished step hands over to the next one within the same frame.
  while (!steps_.empty()) {
    // A callback may queue steps or call ClearSteps while it runs: adding to the end of a deque
    // keeps the reference to the front valid, and a started front step is kept, so pop_front
    // removes the right one.
    if (!Advance(steps_.front(), dt)) break;
    steps_.pop_front();
    // The frame's time is spent once; following steps start with 0, and those of zero length still
    // finish in this frame.
    dt = 0.0f;
  }
}

bool ScreenFade::Advance(Step& s, float dt) {
  UISystem& ui = Engine::Current().GetSubsystem<UISystem>();
  bool first = !s.started;
  s.started = true;
  switch (s.kind) {
    case Step::Kind::Fade: {
      // Taken when the step starts, not when it is queued, since earlier steps change the alpha.
      if (first) s.from = alpha_;
      s.elapsed += dt;
      if (s.duration <= 0.0f || s.elapsed >= s.duration) {
        alpha_ = s.target;
        return true;
      }
      alpha_ = math::Lerp(s.from, s.target, s.elapsed / s.duration);
      return false;
    }
    case Step::Kind::Load:
      if (first) {
        // The count is read before the load is asked for, so even a load completed inside the call
        // is noticed.
        s.loadsAtStart = ui.sceneLoads();
        bool known = Engine::Current().HasScene(s.scene);
        Engine::Current().LoadScene(s.scene);  // an unknown name logs an error there
        // An unknown scene would never raise the count, so the step ends at once and a queued
        // FadeOut can still uncover the screen.
        return !known;
      }
      return ui.sceneLoads() > s.loadsAtStart;
    case Step::Kind::Wait:
      s.elapsed += dt;
      return s.elapsed >= s.duration;
    case Step::Kind::Call: {
      auto fn = std::move(s.fn);
      if (fn) fn();
      return true;
    }
  }
  return true;
}

}  // namespace engine::ui
