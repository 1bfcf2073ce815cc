// Internal to engine/ui: the immediate-mode (Dear ImGui) state of one UI subsystem.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "engine/ui/ui.h"

struct ImGuiContext;

namespace engine::ui {

struct UISystem::GuiState {
  GuiState() = default;
  ~GuiState();
  GuiState(const GuiState&) = delete;
  GuiState& operator=(const GuiState&) = delete;

  struct WindowState {
    Rect rect;  // top-left origin, as Gui takes it
    bool dragging = false;
    Vector2 grab{0.0f};
  };

  ImGuiContext* context = nullptr;
  std::shared_ptr<Texture> fontTexture;
  // Textures drawn with Gui::DrawTexture in the current pass, kept alive until its triangles are converted.
  std::vector<std::shared_ptr<Texture>> passTextures;
  std::map<int, WindowState> windows;
  // The window being filled (between BeginWindow and EndWindow).
  int currentWindow = 0;
  int windowDepth = 0;
  int freeButtons = 0;
  bool inPass = false;
  Color tint{1.0f};
  int screenHeight = 0;
  // Windows drawn in the last pass (top-left origin) and whether the pointer was over one of them.
  std::vector<Rect> lastWindows, thisWindows;
  bool wantMouse = false;
  std::vector<render::Vertex2D> vertices;
  std::vector<uint32_t> indices;
};

// True when a press at `p` (screen pixels, origin bottom left) lands on an immediate-mode window.
bool GuiCapturesPoint(const UISystem::GuiState& gui, Vector2 p);

}  // namespace engine::ui
