// The frame-rate window: a small draggable immediate-mode window that shows the frame rate, sampled every
// half second of game time and tinted by how fast the game runs. One for the whole app; hidden until F3 (or
// --fps) shows it.
#pragma once

#include <optional>
#include <string>

#include "engine/core/core.h"
#include "engine/ui/gui.h"
#include "engine/ui/rect.h"

namespace tidewing {

class FPSCounter : public engine::Component {
 public:
  static inline engine::Ref<FPSCounter> instance;
  // Whether a new counter starts shown (the app sets it for --fps).
  static inline bool startVisible = false;

  engine::Rect startRect{10.0f, 10.0f, 75.0f, 50.0f};  // pixels from the top left; follows the user's drags
  bool updateColor = true;
  bool allowDrag = true;
  float frequency = 0.5f;  // seconds of game time between samples
  int nbDecimal = 1;       // used within 0..10
  float accum = 0.0f;      // per-frame rates since the last sample
  int frames = 0;
  engine::Color color{1.0f, 1.0f, 1.0f, 1.0f};
  std::string sFPS;
  std::optional<engine::ui::GUIStyle> style;  // made on the first draw
  bool visible = false;

  // The tint for a frame rate: green from 30, red above 10, yellow at 10 and below.
  static engine::Color ColorFor(float fps);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnGUI() override;

 private:
  engine::Routine Sample();
};

}  // namespace tidewing
