#include "engine/render/render_system.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/memory.h"
#include "engine/render/device.h"
#include "engine/render/particles.h"
#include "engine/render/renderer.h"

namespace engine::render {

namespace {
template <class T>
void AddOnce(std::vector<T*>& list, T* item) {
  if (std::find(list.begin(), list.end(), item) != list.end()) return;
  // Room for a level's worth at the first add, so that effects waking in play do not grow the lists.
  if (list.capacity() == list.size()) list.reserve(std::max<size_t>(512, list.size() * 2));
  list.push_back(item);
}
template <class T>
void RemoveItem(std::vector<T*>& list, T* item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) list.erase(it);
}
}  // namespace

RenderSystem::RenderSystem() {
  RegisterResourceLoaders();
}

RenderSystem::~RenderSystem() {
  device_.reset();
}

void RenderSystem::Add(Camera* c) {
  c->order_ = ++cameraOrder_;
  AddOnce(cameras_, c);
  camerasDirty_ = true;
}
void RenderSystem::Remove(Camera* c) {
  RemoveItem(cameras_, c);
  camerasDirty_ = true;
}
void RenderSystem::Add(Light* l) {
  AddOnce(lights_, l);
}
void RenderSystem::Remove(Light* l) {
  RemoveItem(lights_, l);
}
void RenderSystem::Add(Renderer* r) {
  AddOnce(renderers_, r);
}
void RenderSystem::Remove(Renderer* r) {
  RemoveItem(renderers_, r);
}
void RenderSystem::Add(ParticleSystem* p) {
  AddOnce(particles_, p);
}
void RenderSystem::Remove(ParticleSystem* p) {
  RemoveItem(particles_, p);
}

const std::vector<Camera*>& RenderSystem::SortedCameras() {
  // Depth may change at any time; the sort is cheap for the handful of cameras a scene has.
  sortedCameras_ = cameras_;
  // order_ is unique, so a plain sort (which needs no scratch memory) is stable enough.
  std::sort(sortedCameras_.begin(), sortedCameras_.end(), [](const Camera* a, const Camera* b) {
    if (a->depth != b->depth) return a->depth < b->depth;
    return a->order_ < b->order_;
  });
  camerasDirty_ = false;
  return sortedCameras_;
}

bool RenderSystem::OpenWindow(const WindowOptions& options) {
  if (device_) return true;
  device_ = Device::Create(options);
  pollEvents_ = options.pollEvents;
  // Loading the GL driver ran its compiler's start-up through tens of megabytes of code that play never runs.
  if (device_) ReleaseIdlePages();
  return device_ != nullptr;
}

void RenderSystem::CloseWindow() {
  device_.reset();
}

void RenderSystem::BeginFrame() {
  if (device_ && pollEvents_) device_->PollEvents();
}

void RenderSystem::AfterLateUpdate() {
  const float scaled = Time::deltaTime(), unscaled = Time::unscaledDeltaTime();
  // By index: a system never adds or removes others while it simulates.
  for (size_t i = 0; i < particles_.size(); ++i) {
    ParticleSystem* p = particles_[i];
    p->Simulate(p->useUnscaledTime ? unscaled : scaled);
  }
}

void RenderSystem::OnSceneLoaded(Scene&) {
  RequestWarmUp();
}

void RenderSystem::GatherWarmUp() {
  warmUp_.meshes.clear();
  warmUp_.particles.clear();
  Engine::Current().ForEachObject([&](GameObject& o) {
    for (const auto& c : o.components()) {
      if (!c->alive()) continue;
      if (auto* mr = dynamic_cast<MeshRenderer*>(c.get())) {
        auto* filter = o.GetComponent<MeshFilter>();
        if (mr->sharedMaterial() && filter && filter->sharedMesh() && filter->sharedMesh()->vertexCount() > 0)
          warmUp_.meshes.emplace_back(mr->sharedMaterial(), filter->sharedMesh());
      } else if (auto* ps = dynamic_cast<ParticleSystem*>(c.get())) {
        if (ps->material) warmUp_.particles.emplace_back(ps->material, o.layer);
      }
    }
  });
  // Pooled copies share their prefab's material and mesh: one draw per pair is enough.
  auto& m = warmUp_.meshes;
  std::sort(m.begin(), m.end());
  m.erase(std::unique(m.begin(), m.end()), m.end());
  auto& p = warmUp_.particles;
  std::sort(p.begin(), p.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  p.erase(std::unique(p.begin(), p.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
          p.end());
}

void RenderSystem::Render() {
  if (device_) {
    if (warmUpRequested_) {
      GatherWarmUp();
      // The warm-up's compiles are the process's high-water mark: they start from what the load and the build
      // left resident, so that goes first (the last scene's freed heap, the code the load ran through).
      ReleaseIdlePages();
    }
    device_->RenderFrame(*this);
    if (warmUpRequested_) {
      warmUpRequested_ = false;
      warmUp_ = WarmUpList{};  // holds the scene's materials and meshes alive: let them go
      // The warm-up compiled what the scene draws: the driver's compiler rests until the next load.
      ReleaseIdlePages();
    }
  } else {
    warmUpRequested_ = false;
    RunOverlays(Screen::width(), Screen::height(), false, nullptr, nullptr);
  }
}

void RenderSystem::EndOfFrame() {
  if (!captures_.empty()) {
    std::shared_ptr<Texture> frame = ReadFrame();
    for (const auto& path : captures_) {
      if (frame->SavePng(path)) Log::Info("Screen captured to {}", path.string());
    }
    captures_.clear();
  }
  // Shown only now: captures and end-of-frame routines read the frame before the window takes it.
  if (device_) device_->Present();
}

OverlayId RenderSystem::AddOverlay(int order, std::function<void(OverlayContext&)> draw) {
  OverlayId id = nextOverlay_++;
  Overlay o{id, order, std::make_shared<std::function<void(OverlayContext&)>>(std::move(draw))};
  auto it = std::upper_bound(overlays_.begin(), overlays_.end(), order,
                             [](int ord, const Overlay& x) { return ord < x.order; });
  overlays_.insert(it, std::move(o));
  return id;
}

void RenderSystem::RemoveOverlay(OverlayId id) {
  overlays_.erase(
      std::remove_if(overlays_.begin(), overlays_.end(), [id](const Overlay& o) { return o.id == id; }),
      overlays_.end());
}

void RenderSystem::RunOverlays(int width, int height, bool hasGL, FlushFn flush, void* context) {
  // By index and by id: a callback may add or remove overlays.
  for (size_t i = 0; i < overlays_.size(); ++i) {
    OverlayId id = overlays_[i].id;
    auto draw = overlays_[i].draw;
    drawList_.Clear();
    OverlayContext ctx{drawList_, width, height, hasGL};
    if (*draw) (*draw)(ctx);
    if (flush && !drawList_.empty()) flush(context, drawList_);
    if (i >= overlays_.size() || overlays_[i].id != id) {
      auto it =
          std::find_if(overlays_.begin(), overlays_.end(), [id](const Overlay& o) { return o.id == id; });
      i = it == overlays_.end() ? i - 1 : static_cast<size_t>(it - overlays_.begin());
    }
  }
  drawList_.Clear();
}

void RenderSystem::RequestCapture(std::filesystem::path file) {
  captures_.push_back(std::move(file));
}

std::shared_ptr<Texture> RenderSystem::ReadFrame() {
  auto tex = std::make_shared<Texture>(Screen::width(), Screen::height());
  tex->name = "Screenshot";
  if (!device_ || !device_->ReadFrame(*tex)) {
    for (Color32& p : tex->mutablePixels32()) p = Color32{0, 0, 0, 255};
  }
  return tex;
}

}  // namespace engine::render
