#include "game/core/screen_manager.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

#include "engine/kit/kit.h"
#include "engine/render/screen.h"
#include "engine/ui/fade.h"

namespace tidewing {

float ScreenManager::ScaleFor(int width, int height) {
  int shortSide = std::min(width, height);
  return shortSide >= 720 ? 720.0f / static_cast<float>(shortSide) : 1.0f;
}

ScreenManager::Size ScreenManager::ScaledResolution(int width, int height) {
  float scale = ScaleFor(width, height);
  float w = scale * static_cast<float>(width), h = scale * static_cast<float>(height);
  // nearbyint follows the rounding mode, which is to nearest, ties to even, unless someone changed it.
  int mode = std::fegetround();
  std::fesetround(FE_TONEAREST);
  Size out{static_cast<int>(std::nearbyint(w)), static_cast<int>(std::nearbyint(h))};
  std::fesetround(mode);
  return out;
}

void ScreenManager::Awake() {
  screenDPI = engine::Screen::dpi();
  screenWidth = engine::Screen::width();
  screenHeight = engine::Screen::height();
  screenScaleLow = ScaleFor(screenWidth, screenHeight);
}

void ScreenManager::Start() {
  StartRoutine(Boot());
}

engine::Routine ScreenManager::Boot() {
  Size size = ScaledResolution(screenWidth, screenHeight);
  // A phone (or a simulated one) runs full screen; a desktop window keeps the state the player chose.
  bool fullScreen = engine::Screen::simulated() ? true : engine::Screen::fullScreen();
  engine::Screen::SetResolution(size.width, size.height, fullScreen);
  if (!engine::Screen::simulated() && !engine::Engine::Current().FindObjectOfType<WindowResolutionKeeper>()) {
    engine::GameObject& keeper = engine::GameObject::Create("_WindowResolutionKeeper");
    keeper.AddComponent<WindowResolutionKeeper>();
    engine::DontDestroyOnLoad(keeper);
  }
  co_await engine::WaitForSeconds(1.0f);
  // The hand-over keeps its timings even when the scene has no logo, so the boot never stalls.
  if (logo) engine::Tweens::Fade(*logo, 1.0f, 0.75f);
  engine::Tweens::DelayedCall(gameObject(), 1.5f, [this] {
    if (logo) engine::Tweens::Fade(*logo, 0.0f, 0.75f);
    engine::Tweens::DelayedCall(gameObject(), 0.75f, [] {
      engine::ui::ScreenFade::instance().FadeIn(0.0f).LoadScene("LoadingScene").FadeOut(0.5f);
    });
  });
}

void WindowResolutionKeeper::LateUpdate() {
  if (engine::Screen::simulated()) return;
  int w = engine::Screen::windowWidth(), h = engine::Screen::windowHeight();
  if (windowWidth_ == 0) {
    // The size the boot chose its resolution for.
    windowWidth_ = ScreenManager::screenWidth;
    windowHeight_ = ScreenManager::screenHeight;
  }
  if (w == windowWidth_ && h == windowHeight_) return;
  windowWidth_ = w;
  windowHeight_ = h;
  ScreenManager::Size size = ScreenManager::ScaledResolution(w, h);
  engine::Screen::SetResolution(size.width, size.height, engine::Screen::fullScreen());
}

}  // namespace tidewing
