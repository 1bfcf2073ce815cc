// engine/ui: the UI subsystem, which routes pointers, publishes the on-screen controls, draws the canvases
// and runs the immediate-mode pass.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/draw_list.h"
#include "engine/ui/canvas.h"
#include "engine/ui/fade.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect.h"

namespace engine::ui {

// The UI subsystem: routes pointers to the canvases at the start of each frame, publishes the on-screen
// controls' values, draws the canvases, screen textures and the fade as a 2D overlay, and runs the GUI pass.

class UISystem final : public Subsystem {
 public:
  UISystem();
  ~UISystem() override;

  void BeginFrame() override;
  void OnSceneLoaded(Scene& scene) override;

  // The topmost graphic hit at a screen point (hidden objects, disabled graphics and non-blocking groups are
  // skipped); null when none.
  Graphic* Raycast(Vector2 screenPoint);
  // Everything the overlay draws this frame, for a screen of that size (the overlay calls it; tests read it).
  void BuildDrawList(render::DrawList2D& out, int screenWidth, int screenHeight);
  // Runs the GUI pass into `out` (ImGui draw data turned into 2D triangles).
  void RunGUIPass(render::DrawList2D& out, int screenWidth, int screenHeight);

  long long sceneLoads() const { return sceneLoads_; }
  int screenWidth() const;
  int screenHeight() const;

  struct GuiState;

 private:
  // Registration by the components the subsystem draws, routes pointers to or publishes.
  friend class Canvas;
  friend class ScreenTexture;
  friend class ScreenFade;
  friend class TouchStick;
  friend class TouchDPad;
  friend class TouchButton;
  void AddCanvas(Canvas* c);
  void RemoveCanvas(Canvas* c);
  void AddScreenTexture(ScreenTexture* t);
  void RemoveScreenTexture(ScreenTexture* t);
  void AddControl(Component* c);
  void RemoveControl(Component* c);
  void SetFade(ScreenFade* f) { fade_ = f; }
  ScreenFade* fade() const { return fade_.get(); }

  struct Node {
    Graphic* graphic;
    Rect screenRect;
    Vector2 pixelScale;
    float canvasScale;  // the canvas's own scale, without the objects' scales
    float groupAlpha;
    bool blocks;
  };
  struct Pointer {
    int id;
    Ref<Component> pressed;
    Ref<Component> hovered;
    Vector2 pressPosition{0.0f};
    Vector2 lastPosition{0.0f};
    bool down = false;
    bool seen = false;
  };
  void Collect(int screenWidth, int screenHeight);
  float collectingCanvasScale_ = 1.0f;
  void CollectNode(GameObject& o, const Rect& parentBox, Vector2 scale, Vector2 offset, float alpha,
                   bool blocks, bool isRoot);
  Component* HandlerAt(Vector2 p, Graphic** hit = nullptr);
  void PointerPress(Pointer& p, Vector2 at, int clickCount);
  void PointerMove(Pointer& p, Vector2 at);
  void PointerRelease(Pointer& p, Vector2 at, bool cancelled);
  void UpdateHover(Pointer& p, Vector2 at);
  void RoutePointers();
  void PublishControls();
  const std::vector<Canvas*>& SortedCanvases();

  std::vector<Ref<Canvas>> canvases_;
  std::vector<Ref<ScreenTexture>> screenTextures_;
  Ref<ScreenFade> fade_;
  std::vector<Node> nodes_;
  std::vector<Canvas*> sorted_;
  std::vector<Pointer> pointers_;
  struct Published {
    std::string name;
    int kind;  // 0 axis, 1 dual axis, 2 button
    Vector2 value{0.0f};
    bool held = false;
    bool fed = false;
  };
  void Feed(const std::string& name, int kind, Vector2 value, bool held);
  std::vector<Ref<Component>> controls_;
  std::vector<Published> published_;
  long long sceneLoads_ = 0;
  uint64_t enableCounter_ = 0;
  render::OverlayId canvasOverlay_ = 0;
  render::OverlayId guiOverlay_ = 0;
  std::unique_ptr<GuiState> gui_;
  friend class Gui;
};

}  // namespace engine::ui
