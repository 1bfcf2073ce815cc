// Shared set-up of the UI tests: an engine on a simulated screen, the system's DejaVu font, pointer helpers.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/core.h"
#include "engine/input/input.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"

namespace uitest {

using namespace engine;

inline std::shared_ptr<ui::Font> SystemFont(bool bold = false) {
  static auto regular = ui::Font::LoadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  static auto heavy = ui::Font::LoadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
  return bold ? heavy : regular;
}

// A hidden window without vsync, for the tests that draw; false where this machine has no GL context.
inline bool OpenHiddenWindow() {
  render::WindowOptions options;
  options.hidden = true;
  options.vsync = false;
  return render::OpenWindow(options);
}

class UITest : public ::testing::Test {
 protected:
  explicit UITest(int width = 1280, int height = 720) {
    Screen::SetSimulatedDisplay(width, height, 96.0f);
    ui::Font::SetDefault(SystemFont(), SystemFont(true));
    engine.GetSubsystem<ui::UISystem>();  // the app does this at start-up
  }
  ~UITest() override { Screen::SetSimulatedDisplay(1280, 720, 96.0f); }

  InputState& in() { return Input::state(); }
  void Frame(int n = 1) { engine.RunFrames(n); }
  ui::UISystem& ui() { return engine.GetSubsystem<ui::UISystem>(); }

  // A finger down at `p`, held one frame, lifted.
  void Tap(Vector2 p, int64_t finger = 1) {
    in().InjectTouchBegin(finger, p);
    Frame();
    in().InjectTouchEnd(finger, p);
    Frame();
  }
  void Click(Vector2 p) {
    in().InjectMouseButton(kMouseLeft, true, p);
    Frame();
    in().InjectMouseButton(kMouseLeft, false, p);
    Frame();
  }
  // What the canvas overlay draws for the current screen.
  render::DrawList2D Draw() {
    render::DrawList2D list;
    ui().BuildDrawList(list, Screen::width(), Screen::height());
    return list;
  }

  Engine engine;
};

// A canvas with a solid-colour button of `size` placed at `anchor` + `position`; counts clicks.
struct CountingButton {
  ui::Button* button = nullptr;
  int clicks = 0;
  CountingButton(Transform& parent, std::string name, Vector2 anchor, Vector2 position, Vector2 size) {
    button = &ui::CreateButton(parent, std::move(name));
    button->GetComponent<ui::RectTransform>()->Place(anchor, position, size);
    button->onClick.AddListener([this] { ++clicks; });
  }
  CountingButton(const CountingButton&) = delete;
};

}  // namespace uitest
