// engine/ui: ScreenFade, the full-screen fade with queued steps (fade in, load a scene, fade out).
#pragma once

#include <deque>
#include <functional>
#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine::ui {

// Screen fade: a full-screen colour over everything, with queued steps carried out in order, in real time (so
// a paused game still fades). FadeIn covers the screen (to opaque) over a duration, LoadScene switches scenes
// and waits until the new scene is there, FadeOut uncovers it. The component survives scene loads. While the
// screen is covered at all, the canvases take no pointer presses.

class ScreenFade : public Component {
 public:
  Color fadeColor{0.0f, 0.0f, 0.0f, 1.0f};

  // The shared instance: the first ScreenFade alive, or a new one on an object "ScreenFade".
  static ScreenFade& instance();
  static ScreenFade* existing();

  ScreenFade& FadeIn(float duration);
  ScreenFade& LoadScene(std::string sceneName);
  ScreenFade& FadeOut(float duration);
  // Waits `seconds` of real time, or runs `fn` once, as a step.
  ScreenFade& Wait(float seconds);
  ScreenFade& Then(std::function<void()> fn);
  // Drops the steps not started yet.
  void ClearSteps();

  // 0: clear, 1: covered.
  float alpha() const { return alpha_; }
  void SetAlpha(float a) { alpha_ = math::Clamp01(a); }
  bool isBusy() const { return !steps_.empty(); }

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

 private:
  struct Step {
    enum class Kind { Fade, Load, Wait, Call } kind = Kind::Wait;
    float duration = 0.0f;
    float target = 0.0f;
    std::string scene;
    std::function<void()> fn;
    // Progress.
    bool started = false;
    float elapsed = 0.0f;
    float from = 0.0f;
    long long loadsAtStart = 0;
  };
  bool Advance(Step& s, float dt);
  std::deque<Step> steps_;
  float alpha_ = 0.0f;
};

}  // namespace engine::ui
