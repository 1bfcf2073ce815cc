// Internal to engine/render: the SDL2 window, the GL 3.3 core / GLES 3.0 context and everything that draws.
#pragma once

#include <memory>

#include "engine/render/render.h"

namespace engine::render {

class RenderSystem;

class Device {
 public:
  // Null (with an error line) when SDL cannot make the window or the context.
  static std::unique_ptr<Device> Create(const WindowOptions& options);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // Draws every camera, then the overlays, into the frame buffer (or straight into the window's back buffer).
  void RenderFrame(RenderSystem& system);
  // Shows the frame drawn last in the window (at the end of the frame, after its captures).
  void Present();
  // Copies the last drawn frame into `out` (resized to the render size). False before the first frame, and
  // for a frame drawn into the window once it has been shown.
  bool ReadFrame(Texture& out);

  void PollEvents();
  int drawableWidth() const;
  int drawableHeight() const;
  float dpi() const { return dpi_; }
  void SetFullScreen(bool fullScreen);
  bool fullScreen() const;
  bool honoursFullScreenRequests() const { return options_.honourFullScreenRequests; }
  void* window() const;
  void* context() const;
  bool gles() const { return gles_; }
  // Waits for the display's refresh on each swap (true) or not. False when the driver refuses.
  bool SetVSync(bool on);

  struct Impl;

 private:
  Device() = default;
  WindowOptions options_;
  float dpi_ = 96.0f;
  bool gles_ = false;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine::render
