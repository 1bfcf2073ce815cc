// engine/ui: immediate-mode windows, labels and buttons drawn from OnGUI (Dear ImGui underneath).
#pragma once

#include <memory>
#include <string_view>

#include "engine/core/math.h"
#include "engine/render/texture.h"
#include "engine/ui/rect.h"
#include "engine/ui/text.h"

namespace engine::ui {

// Immediate mode (Dear ImGui underneath). Components draw in OnGUI, which the UI subsystem runs once per
// frame in the GUI pass, after the canvases; headless it runs too, on ImGui with no window. Rectangles here
// are screen pixels with the origin at the TOP left (the usual immediate-mode convention); inside a window
// they are relative to the window's top-left corner.

struct GUIStyle {
  Color textColor{1.0f, 1.0f, 1.0f, 1.0f};
  TextAnchor alignment = TextAnchor::UpperLeft;
  float fontSize = 0.0f;  // 0: the default size
  static GUIStyle Label() { return {}; }
};

class Gui {
 public:
  // The global tint: multiplies the colour of everything drawn after it is set (windows and texts).
  static Color color();
  static void SetColor(const Color& c);

  // A window `id` at `rect`. Returns the rectangle to pass next frame (moved when the user drags it).
  template <class F>
  static Rect Window(int id, const Rect& rect, F&& contents, std::string_view title = {}) {
    if (BeginWindow(id, rect, title)) contents(id);
    return EndWindow();
  }
  static bool BeginWindow(int id, const Rect& rect, std::string_view title = {});
  static Rect EndWindow();
  // Inside a window: the window can be dragged by a press inside `area` (window coordinates).
  static void DragWindow(const Rect& area);
  static void DragWindow();

  static void Label(const Rect& rect, std::string_view text, const GUIStyle& style = {});
  // True in the frame the button is clicked.
  static bool Button(const Rect& rect, std::string_view text);
  // `texture` stretched over `rect`, its top row at the top, tinted by the global colour (null draws nothing).
  static void DrawTexture(const Rect& rect, const std::shared_ptr<Texture>& texture);

  // True while OnGUI callbacks run.
  static bool inGUIPass();
};

}  // namespace engine::ui
