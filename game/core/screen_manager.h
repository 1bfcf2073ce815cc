// The start scene's manager: lowers the render size of large screens to a 720-pixel short side, fades the
// logo in and out, and hands over to "LoadingScene" through the screen fade.
#pragma once

#include "engine/core/core.h"
#include "engine/ui/canvas.h"

namespace tidewing {

class ScreenManager : public engine::Component {
 public:
  // Read when the manager is created; they keep their values for the whole app.
  static inline float screenDPI = 96.0f;
  static inline float screenScaleLow = 1.0f;  // at most 1
  static inline int screenWidth = 0;          // the screen before the change
  static inline int screenHeight = 0;

  engine::Ref<engine::ui::CanvasGroup> logo;

  // 720 / the short side when it is 720 or more, else 1 (32-bit float).
  static float ScaleFor(int width, int height);
  struct Size {
    int width = 0, height = 0;
    bool operator==(const Size&) const = default;
  };
  // The render size chosen for a screen: the scaled sides rounded to nearest, ties to even.
  static Size ScaledResolution(int width, int height);

  void Awake() override;
  void Start() override;

 private:
  engine::Routine Boot();
};

// On a desktop window the player may resize the window or switch full screen after the boot: the same rule is
// applied to the window's new size, so the picture keeps filling it. Lives on a persistent object; does
// nothing on a simulated display.
class WindowResolutionKeeper : public engine::Component {
 public:
  void LateUpdate() override;

 private:
  int windowWidth_ = 0, windowHeight_ = 0;
};

}  // namespace tidewing
