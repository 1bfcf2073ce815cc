// Internal to engine/render: the subsystem that keeps the render components of the running engine, simulates
// particles, runs the overlays and captures, and drives the GL device when a window is open.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/render.h"

namespace engine::render {

namespace detail {

// The built-in shader programs (Shader::index()).
enum class ShaderKind : int {
  UnlitTexture = 0,
  UnlitColor,
  UnlitTransparent,
  Lit,
  ParticleAlpha,
  ParticleAdditive,
  Ocean,
  Count
};

// GPU copies are released from any thread; the device frees them on the main thread at the next frame.
void ReleaseGpuTexture(uint32_t slot, uint32_t generation);
void ReleaseGpuMesh(uint32_t slot, uint32_t generation);
// The generation of the live GL device, 0 without one: GL objects made under another generation are gone.
uint32_t LiveDeviceGeneration();

// Screen state shared by Screen, the device and the captures (main thread).
struct ScreenState {
  int simulatedWidth = 1280, simulatedHeight = 720;
  float simulatedDpi = 96.0f;
  int resolutionWidth = 0, resolutionHeight = 0;  // 0: follow the window
  bool fullScreen = false;
  bool simulatedInWindow = false;  // the simulated display applies with a window too
  std::filesystem::path captureFolder;
};
ScreenState& Screen();

}  // namespace detail

class RenderSystem : public Subsystem {
 public:
  RenderSystem();
  ~RenderSystem() override;

  void BeginFrame() override;
  void AfterLateUpdate() override;
  void Render() override;
  void EndOfFrame() override;
  void OnSceneLoaded(Scene& scene) override;

  // Registries (components add themselves while enabled).
  void Add(Camera* c);
  void Remove(Camera* c);
  void Add(Light* l);
  void Remove(Light* l);
  void Add(Renderer* r);
  void Remove(Renderer* r);
  void Add(ParticleSystem* p);
  void Remove(ParticleSystem* p);

  const std::vector<Camera*>& cameras() const { return cameras_; }
  // Enabled cameras sorted by depth, then by the order they were enabled in.
  const std::vector<Camera*>& SortedCameras();
  const std::vector<Light*>& lights() const { return lights_; }
  const std::vector<Renderer*>& renderers() const { return renderers_; }
  const std::vector<ParticleSystem*>& particleSystems() const { return particles_; }

  // Window and device.
  bool OpenWindow(const WindowOptions& options);
  void CloseWindow();
  Device* device() { return device_.get(); }

  // Overlays.
  OverlayId AddOverlay(int order, std::function<void(OverlayContext&)> draw);
  void RemoveOverlay(OverlayId id);
  // Runs every overlay in order; `flush(context, list)` draws the list after each one (null when headless).
  using FlushFn = void (*)(void* context, DrawList2D& list);
  void RunOverlays(int width, int height, bool hasGL, FlushFn flush, void* context);

  // Captures.
  void RequestCapture(std::filesystem::path file);
  // The last drawn frame (black of the screen size without a device).
  std::shared_ptr<Texture> ReadFrame();

  FrameStats& stats() { return stats_; }

  // The driver builds its code for a draw state at the first draw with it: asks the next frame to draw every
  // renderer and particle system of the loaded scenes once, parked (inactive) ones too, and each opaque
  // material see-through as well, before the frame itself, so that play meets no new state. Nothing of it
  // shows. Headless it does nothing.
  void RequestWarmUp() { warmUpRequested_ = true; }
  struct WarmUpList {
    std::vector<std::pair<std::shared_ptr<Material>, std::shared_ptr<Mesh>>> meshes;  // each pair once
    std::vector<std::pair<std::shared_ptr<Material>, int>> particles;  // each material once, with a layer
  };
  // What the frame being drawn warms first, or null.
  const WarmUpList* pendingWarmUp() const { return warmUpRequested_ ? &warmUp_ : nullptr; }

 private:
  void GatherWarmUp();

  struct Overlay {
    OverlayId id;
    int order;
    std::shared_ptr<std::function<void(OverlayContext&)>> draw;  // shared: no copy of the callable per frame
  };

  std::vector<Camera*> cameras_;
  std::vector<Camera*> sortedCameras_;
  std::vector<Light*> lights_;
  std::vector<Renderer*> renderers_;
  std::vector<ParticleSystem*> particles_;
  uint64_t cameraOrder_ = 0;
  bool camerasDirty_ = true;

  std::vector<Overlay> overlays_;
  OverlayId nextOverlay_ = 1;
  DrawList2D drawList_;

  std::vector<std::filesystem::path> captures_;
  FrameStats stats_;
  std::unique_ptr<Device> device_;
  bool pollEvents_ = false;
  bool warmUpRequested_ = false;
  WarmUpList warmUp_;
};

// The running engine's render subsystem, or null when there is no engine or it has none yet.
RenderSystem* FindRenderSystem();
// The running engine's render subsystem, created on first use; null when there is no engine.
RenderSystem* GetRenderSystem();

}  // namespace engine::render
