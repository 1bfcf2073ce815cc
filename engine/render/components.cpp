/*
 * Ties scene components to the render system and does the camera, screen and window sums around
 * it. Cameras, lights and renderers add themselves when enabled and remove themselves when
 * disabled, and the device walks those lists for each frame. Camera turns its transform and
 * settings into matrices, points and rays; its pixel sums start from Screen's size, which comes
 * from a set resolution, the window or a simulated display, in that order. The Screen settings
 * live in one process-wide state that needs no engine, while the window, overlay and capture
 * functions reach the render system through FindRenderSystem or GetRenderSystem, which return null
 * without an engine.
 */
#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/core/log.h"
#include "engine/io/resources.h"
#include "engine/render/device.h"
#include "engine/render/render.h"
#include "engine/render/render_system.h"

namespace engine {

using render::FindRenderSystem;
using render::GetRenderSystem;

namespace {
// Converts between the engine's view frame (+Z forward) and GL's eye frame (-Z forward).
const Matrix4 kFlipZ = glm::scale(Matrix4(1.0f), Vector3(1.0f, 1.0f, -1.0f));
}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Camera

void Camera::OnEnable() {
  if (auto* rs = GetRenderSystem()) rs->Add(this);
}
void Camera::OnDisable() {
  if (auto* rs = FindRenderSystem()) rs->Remove(this);
}

Camera* Camera::main() {
  auto* rs = FindRenderSystem();
  if (!rs) return nullptr;
  for (Camera* c : rs->cameras()) {
    if (c->gameObject().CompareTag("MainCamera")) return c;
  }
  return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
  auto* rs = FindRenderSystem();
  return rs ? rs->SortedCameras() : std::vector<Camera*>{};
}

// The edges are clamped, not the size, so a rect that hangs off the screen loses the part outside.
// On an 800 pixel wide screen, x = -0.25 with width 0.5 gives edges 0 and 0.25, a viewport from
// pixel 0 to 200. A negative width or height becomes 0.
Vector4 Camera::pixelRect() const {
  float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  float x0 = math::Clamp01(rect.x), y0 = math::Clamp01(rect.y);
  float x1 = math::Clamp01(rect.x + rect.z), y1 = math::Clamp01(rect.y + rect.w);
  return Vector4(x0 * w, y0 * h, std::max(0.0f, x1 - x0) * w, std::max(0.0f, y1 - y0) * h);
}

float Camera::aspect() const {
  Vector4 r = pixelRect();
  // A viewport without height counts as square, which keeps the division by zero out of the
  // projection.
  return r.w > 0.0f ? r.z / r.w : 1.0f;
}

Matrix4 Camera::worldToCameraMatrix() const {
  const Transform& t = transform();
  // Position and rotation only: the object's scale is left out, so a scaled parent does not
  // stretch the view. ViewportToWorldPoint applies the same two parts the other way round.
  Matrix4 m = glm::translate(Matrix4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
  return glm::inverse(m);
}

Matrix4 Camera::projectionMatrix() const {
  // Keeps the near plane above zero and the far plane beyond it, since the projection divides by
  // their difference. Near and far both set to 0 become 0.0001 and 0.0011.
  float n = std::max(nearClipPlane, 1e-4f);
  float f = std::max(farClipPlane, n + 1e-3f);
  Matrix4 p;
  if (orthographic) {
    float h = orthographicSize, w = orthographicSize * aspect();
    p = glm::ortho(-w, w, -h, h, n, f);
  } else {
    float fov = math::Clamp(fieldOfView, 0.01f, 179.0f) * math::kDeg2Rad;
    p = glm::perspective(fov, aspect(), n, f);
  }
  // The flip stands on the right, so it acts on the view-space point before the projection does. A
  // point 10 units ahead has z = 10, becomes -10 as GL expects, and a perspective projection then
  // gives it clip w = 10. The flip also mirrors the winding, which the device's clockwise front
  // face setting matches.
  return p * kFlipZ;
}

Matrix4 Camera::viewProjectionMatrix() const {
  return projectionMatrix() * worldToCameraMatrix();
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
  Vector4 clip = viewProjectionMatrix() * Vector4(world, 1.0f);
  float depthAlong = (worldToCameraMatrix() * Vector4(world, 1.0f)).z;
  // In perspective, w is 0 for points in the plane through the camera, which have no place on the
  // screen: they get the viewport's centre instead of a division by zero. Behind the camera w is
  // negative and x and y come out mirrored, so callers must check that z is positive.
  if (std::fabs(clip.w) < 1e-12f) return Vector3(0.5f, 0.5f, depthAlong);
  Vector3 ndc = Vector3(clip) / clip.w;
  return Vector3(ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, depthAlong);
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
  Vector3 v = WorldToViewportPoint(world);
  Vector4 r = pixelRect();
  return Vector3(r.x + v.x * r.z, r.y + v.y * r.w, v.z);
}

// The inverse of WorldToViewportPoint: 0..1 becomes -1..1, is scaled by half the view's size at
// distance z, then rotated and moved by the transform. With a 60 degree field of view and z = 10,
// the half height is 10 * tan(30°), about 5.77, so viewport y = 1 lies 5.77 above the axis.
Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const {
  float nx = viewport.x * 2.0f - 1.0f, ny = viewport.y * 2.0f - 1.0f, z = viewport.z;
  Vector3 local;
  if (orthographic) {
    local = Vector3(nx * orthographicSize * aspect(), ny * orthographicSize, z);
  } else {
    // The same clamp as in projectionMatrix; if the two differed, points would not survive the
    // trip to the screen and back.
    float t = std::tan(math::Clamp(fieldOfView, 0.01f, 179.0f) * 0.5f * math::kDeg2Rad);
    local = Vector3(nx * z * t * aspect(), ny * z * t, z);
  }
  const Transform& tr = transform();
  return tr.position() + tr.rotation() * local;
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
  Vector4 r = pixelRect();
  // Pixels are taken relative to the viewport: with its left edge at 400 and a width of 400,
  // screen x = 500 gives 0.25. An empty viewport answers with its centre.
  float vx = r.z > 0 ? (screen.x - r.x) / r.z : 0.5f;
  float vy = r.w > 0 ? (screen.y - r.y) / r.w : 0.5f;
  return ViewportToWorldPoint(Vector3(vx, vy, screen.z));
}

render::Ray Camera::ViewportPointToRay(const Vector2& viewport) const {
  render::Ray ray;
  if (orthographic) {
    ray.origin = ViewportToWorldPoint(Vector3(viewport, nearClipPlane));
    // Orthographic rays are parallel and differ only in their origin.
    ray.direction = transform().forward();
  } else {
    ray.origin = ViewportToWorldPoint(Vector3(viewport, nearClipPlane));
    // Perspective rays fan out from the camera's position, but start on the near plane, so nothing
    // closer than that lies on them.
    ray.direction = math::Normalized(ray.origin - transform().position());
  }
  return ray;
}

render::Ray Camera::ScreenPointToRay(const Vector2& screen) const {
  Vector4 r = pixelRect();
  return ViewportPointToRay(
      Vector2(r.z > 0 ? (screen.x - r.x) / r.z : 0.5f, r.w > 0 ? (screen.y - r.y) / r.w : 0.5f));
}

// ---------------------------------------------------------------------------------------------------------------
// Light, MeshFilter, Renderer

Vector3 Light::direction() const {
  return transform().forward();
}
void Light::OnEnable() {
  if (auto* rs = GetRenderSystem()) rs->Add(this);
}
void Light::OnDisable() {
  if (auto* rs = FindRenderSystem()) rs->Remove(this);
}

std::shared_ptr<Mesh> MeshFilter::mesh() {
  if (!mesh_) mesh_ = std::make_shared<Mesh>(gameObject().name);
  return mesh_;
}

// Gives this renderer a material of its own. The first call swaps the shared one for a copy, later
// calls return that same copy, and a renderer without a material gets a new "Lit" one that already
// counts as its own. Since DrawItems merges only items with the same material pointer, a renderer
// that has been through here leaves the instanced batch it shared.
std::shared_ptr<Material> Renderer::material() {
  if (material_ && !instanced_) {
    material_ = Material::Copy(*material_);
    material_->name += " (Instance)";
  }
  if (!material_) material_ = std::make_shared<Material>("Lit");
  instanced_ = true;
  return material_;
}

void Renderer::OnEnable() {
  if (auto* rs = GetRenderSystem()) rs->Add(this);
}
void Renderer::OnDisable() {
  if (auto* rs = FindRenderSystem()) rs->Remove(this);
}

void Renderer::WarmDrawStates() {
  if (auto* rs = FindRenderSystem()) rs->RequestWarmUp();
}

// A box of no size at the object's position; MeshRenderer falls back to it when there is no filter
// or mesh.
render::Bounds Renderer::bounds() const {
  return render::Bounds(transform().position(), Vector3(0.0f));
}

namespace {
render::Bounds TransformBounds(const render::Bounds& b, const Matrix4& m) {
  // The world box of a transformed box: centre moved, extents through the absolute matrix.
  Vector3 c = Vector3(m * Vector4(b.center, 1.0f));
  Vector3 e(0.0f);
  for (int i = 0; i < 3; ++i) {
    // glm stores columns first, so m[j][i] is row i, column j. Absolute values make every local
    // axis widen the box: extents (2, 1, 0) turned 90 degrees about z become (1, 2, 0). The result
    // encloses the turned box but can be larger than the mesh needs.
    for (int j = 0; j < 3; ++j) e[i] += std::fabs(m[j][i]) * b.extents[j];
  }
  render::Bounds out;
  out.center = c;
  out.extents = e;
  return out;
}
}  // namespace

render::Bounds MeshRenderer::bounds() const {
  auto* f = GetComponent<MeshFilter>();
  if (!f || !f->sharedMesh()) return Renderer::bounds();
  return TransformBounds(f->sharedMesh()->bounds, transform().localToWorldMatrix());
}

// ---------------------------------------------------------------------------------------------------------------
// Screen and capture

namespace {
// The GL device whose window is the screen; null headless and while a simulated display is shown in a window.
render::Device* ScreenDevice() {
  if (render::detail::Screen().simulatedInWindow) return nullptr;
  auto* rs = FindRenderSystem();
  return rs ? rs->device() : nullptr;
}
}  // namespace

int Screen::width() {
  auto& s = render::detail::Screen();
  if (s.resolutionWidth > 0) return s.resolutionWidth;
  if (auto* d = ScreenDevice()) return d->drawableWidth();
  return s.simulatedWidth;
}

int Screen::height() {
  auto& s = render::detail::Screen();
  if (s.resolutionHeight > 0) return s.resolutionHeight;
  if (auto* d = ScreenDevice()) return d->drawableHeight();
  return s.simulatedHeight;
}

// Asks the device directly, not through ScreenDevice, so it reports the real window even while a
// simulated display is shown in it. Without a window it equals width().
int Screen::windowWidth() {
  auto* rs = FindRenderSystem();
  if (rs && rs->device()) return rs->device()->drawableWidth();
  return width();
}

int Screen::windowHeight() {
  auto* rs = FindRenderSystem();
  if (rs && rs->device()) return rs->device()->drawableHeight();
  return height();
}

float Screen::dpi() {
  if (auto* d = ScreenDevice()) return d->dpi();
  return render::detail::Screen().simulatedDpi;
}

bool Screen::fullScreen() {
  if (auto* d = ScreenDevice()) return d->fullScreen();
  return render::detail::Screen().fullScreen;
}

bool Screen::simulated() { return ScreenDevice() == nullptr; }

void Screen::SetFullScreen(bool fullScreen) {
  render::detail::Screen().fullScreen = fullScreen;
  if (auto* d = ScreenDevice()) d->SetFullScreen(fullScreen);
}

void Screen::SetResolution(int width, int height, bool fullScreen) {
  // A rejected size leaves the earlier resolution and full-screen mode as they were.
  if (width < 1 || height < 1 || width > 16384 || height > 16384) {
    Log::Error("Screen.SetResolution: {}x{} is not a valid size", width, height);
    return;
  }
  auto& s = render::detail::Screen();
  s.resolutionWidth = width;
  s.resolutionHeight = height;
  if (auto* d = ScreenDevice()) {
    // The resolution applies either way; only the switch of mode depends on the device honouring
    // such requests.
    if (d->honoursFullScreenRequests()) d->SetFullScreen(fullScreen);
  } else {
    s.fullScreen = fullScreen;
  }
}

void Screen::ResetResolution() {
  auto& s = render::detail::Screen();
  // Zero means no set resolution, so width() and height() go back to the window or the simulated
  // display.
  s.resolutionWidth = s.resolutionHeight = 0;
}

// Window y runs down from the top, screen y up from the bottom. For a 1000x600 window and a
// 400x300 screen the scale is min(2.5, 2) = 2 and the side bars are 100 wide, so window point
// (300, 100) becomes (100, 250). Points in the bars fall outside the screen's range.
Vector2 Screen::WindowToScreenPoint(float x, float y) {
  float ww = static_cast<float>(windowWidth()), wh = static_cast<float>(windowHeight());
  float sw = static_cast<float>(width()), sh = static_cast<float>(height());
  // The picture is fitted into the window keeping its aspect (the same sums as the final blit).
  float scale = std::min(ww / sw, wh / sh);
  float ox = (ww - sw * scale) * 0.5f, oy = (wh - sh * scale) * 0.5f;
  float fromBottom = wh - y;
  return Vector2((x - ox) / scale, (fromBottom - oy) / scale);
}

void Screen::SetSimulatedDisplay(int width, int height, float dpi, bool inWindow) {
  auto& s = render::detail::Screen();
  // At least one pixel each way, because WindowToScreenPoint divides by the screen size.
  s.simulatedWidth = std::max(width, 1);
  s.simulatedHeight = std::max(height, 1);
  s.simulatedDpi = dpi > 0 ? dpi : 96.0f;
  s.simulatedInWindow = inWindow;
  // A resolution set earlier would win over the new display in width() and height(), so it is
  // dropped.
  s.resolutionWidth = s.resolutionHeight = 0;
  s.fullScreen = false;
}

void ScreenCapture::CaptureScreenshot(const std::filesystem::path& file) {
  if (file.empty()) {
    Log::Error("ScreenCapture: empty file name");
    return;
  }
  auto* rs = GetRenderSystem();
  if (!rs) {
    Log::Error("ScreenCapture: no engine is running");
    return;
  }
  rs->RequestCapture(file.is_absolute() ? file : folder() / file);
}

std::shared_ptr<Texture> ScreenCapture::CaptureScreenshotAsTexture() {
  auto* rs = GetRenderSystem();
  // Without an engine the caller still gets a texture, opaque black at the screen's size, rather
  // than null.
  if (!rs) return Texture::Create(Screen::width(), Screen::height(), Color(0, 0, 0, 1));
  return rs->ReadFrame();
}

void ScreenCapture::SetFolder(std::filesystem::path folder) {
  render::detail::Screen().captureFolder = std::move(folder);
}
const std::filesystem::path& ScreenCapture::folder() {
  return render::detail::Screen().captureFolder;
}

// ---------------------------------------------------------------------------------------------------------------
// render:: plumbing

namespace render {

namespace detail {
ScreenState& Screen() {
  // Made on first use and independent of the engine, so sizes and the capture folder can be set
  // before one exists.
  static ScreenState s;
  return s;
}
}  // namespace detail

// For lookups and removal: null when there is no engine or it has no render system, which callers
// treat as nothing to do.
RenderSystem* FindRenderSystem() {
  if (!Engine::Exists()) return nullptr;
  return Engine::Current().FindSubsystem<RenderSystem>();
}

// GetSubsystem returns a reference, so null here means only that no engine exists.
RenderSystem* GetRenderSystem() {
  if (!Engine::Exists()) return nullptr;
  return &Engine::Current().GetSubsystem<RenderSystem>();
}

bool OpenWindow(const WindowOptions& options) {
  auto* rs = GetRenderSystem();
  if (!rs) {
    Log::Error("render::OpenWindow: no engine is running");
    return false;
  }
  return rs->OpenWindow(options);
}

void CloseWindow() {
  if (auto* rs = FindRenderSystem()) rs->CloseWindow();
}

bool HasWindow() {
  auto* rs = FindRenderSystem();
  return rs && rs->device();
}

void* NativeWindow() {
  auto* rs = FindRenderSystem();
  return rs && rs->device() ? rs->device()->window() : nullptr;
}

void* NativeGLContext() {
  auto* rs = FindRenderSystem();
  return rs && rs->device() ? rs->device()->context() : nullptr;
}

bool SetVSync(bool on) {
  auto* rs = FindRenderSystem();
  return rs && rs->device() && rs->device()->SetVSync(on);
}

bool IsGLES() {
  auto* rs = FindRenderSystem();
  return rs && rs->device() && rs->device()->gles();
}

const char* GlslVersionLine() {
  // The lines match the context versions Device::Create asks for. Without a window IsGLES() is
  // false, so ask only once the window is open.
  return IsGLES() ? "#version 300 es" : "#version 330 core";
}

void RegisterResourceLoaders() {
  static std::once_flag once;
  // May be called repeatedly: the loaders are registered once per process.
  std::call_once(once, [] {
    Resources::RegisterLoader<Texture>({".png", ".jpg", ".tga"},
                                       [](const std::filesystem::path& p) { return Texture::LoadFile(p); });
    Resources::RegisterLoader<Mesh>({".obj"},
                                    [](const std::filesystem::path& p) { return Mesh::LoadObj(p); });
    // Images and models are the bulk of a scene's memory; the next scene rarely needs the last one's.
    Resources::ReleaseWithScenes<Texture>();
    Resources::ReleaseWithScenes<Mesh>();
  });
}

OverlayId AddOverlay(int order, std::function<void(OverlayContext&)> draw) {
  auto* rs = GetRenderSystem();
  if (!rs) {
    Log::Error("render::AddOverlay: no engine is running");
    return 0;
  }
  return rs->AddOverlay(order, std::move(draw));
}

void RemoveOverlay(OverlayId id) {
  if (auto* rs = FindRenderSystem()) rs->RemoveOverlay(id);
}

FrameStats GetFrameStats() {
  auto* rs = FindRenderSystem();
  return rs ? rs->stats() : FrameStats{};
}

GameObject& CreatePrimitive(PrimitiveType type, const Color& color, std::string name) {
  // Indexed by the value of PrimitiveType, as is `shared` below: a new type needs a name here, in
  // the enum's order, and a larger `shared`.
  static const char* kNames[] = {"Cube", "Quad", "Plane", "Sphere"};
  if (name.empty()) name = kNames[static_cast<int>(type)];
  GameObject& go = GameObject::Create(name);
  // One shared mesh per primitive type keeps many primitives in one instanced batch.
  static std::shared_ptr<Mesh> shared[4];
  auto& mesh = shared[static_cast<int>(type)];
  if (!mesh) mesh = Mesh::CreatePrimitive(type);
  go.AddComponent<MeshFilter>().SetSharedMesh(mesh);
  // A material per object lets each colour change alone. Batches need equal material as well as
  // equal mesh, so primitives meant to merge must be given a common material.
  auto mat = std::make_shared<Material>("Lit");
  mat->SetColor(color);
  go.AddComponent<MeshRenderer>().SetSharedMaterial(std::move(mat));
  return go;
}

}  // namespace render
}  // namespace engine
