#include "game/fx/fps_counter.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/input/codes.h"
#include "engine/input/devices.h"
#include "engine/render/screen.h"
#include "game/core/singleton.h"

namespace tidewing {

engine::Color FPSCounter::ColorFor(float fps) {
  if (fps >= 30.0f) return {0.0f, 1.0f, 0.0f, 1.0f};
  if (fps > 10.0f) return {1.0f, 0.0f, 0.0f, 1.0f};
  return {1.0f, 0.92f, 0.016f, 1.0f};
}

void FPSCounter::Awake() {
  if (ClaimPersistentInstance(this, instance)) visible = startVisible;
}

void FPSCounter::Start() {
  StartRoutine(Sample());
}

void FPSCounter::Update() {
  if (engine::Input::GetKeyDown(engine::KeyCode::F3)) visible = !visible;
  // A paused game has no frame time: such frames count but add nothing (instead of 0 / 0).
  float dt = engine::Time::deltaTime();
  if (dt > 0.0f) accum += engine::Time::timeScale() / dt;
  ++frames;
}

engine::Routine FPSCounter::Sample() {
  for (;;) {
    // The first sample comes before any frame was counted and reads 0.
    float fps = frames > 0 ? accum / static_cast<float>(frames) : 0.0f;
    sFPS = fmt::format("{:.{}f}", fps, std::clamp(nbDecimal, 0, 10));
    color = ColorFor(fps);
    accum = 0.0f;
    frames = 0;
    if (frequency > 0.0f) {
      co_await engine::WaitForSeconds(frequency);
    } else {
      co_await engine::NextFrame();
    }
  }
}

void FPSCounter::OnGUI() {
  using engine::ui::Gui;
  if (!visible) return;
  if (!style) {
    style = engine::ui::GUIStyle::Label();
    style->textColor = engine::Color(1.0f);
    style->alignment = engine::ui::TextAnchor::MiddleCenter;
  }
  engine::Color before = Gui::color();
  Gui::SetColor(updateColor ? color : engine::Color(1.0f));
  startRect = Gui::Window(0, startRect, [this](int) {
    Gui::Label(engine::Rect(0.0f, 0.0f, startRect.width, startRect.height), sFPS + " FPS", *style);
    // The whole window is the handle.
    if (allowDrag) {
      Gui::DragWindow(engine::Rect(0.0f, 0.0f, static_cast<float>(engine::Screen::width()),
                                   static_cast<float>(engine::Screen::height())));
    }
  });
  // Other windows drawn after this one keep their own colours.
  Gui::SetColor(before);
}

}  // namespace tidewing
