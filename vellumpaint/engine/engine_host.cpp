// The engine side of a drawing object: engine objects and meshes, uploads of the channels that changed,
// materials, and the Editor-mode preview rendered off-screen and drawn through the immediate-mode GUI.
#include <algorithm>
#include <cmath>

#include "engine/ui/ui.h"
#include "vellumpaint/engine/vellumpaint_engine.h"

namespace VellumPaint {

namespace {

// Stands in for the source's own flags when Copy_Mesh has to resend everything. Bounds have no
// flag here, as they are copied on each call.
constexpr std::uint32_t kAllChannels = kVertices | kTriangles | kUV | kColors | kNormals | kTangents;
// Caps each side of the preview texture in pixels. The camera still covers the full bounds, so a
// larger drawing is squeezed rather than cropped: 8192 by 100 units land in 4096 by 100 pixels.
constexpr int kMaxPreviewSide = 4096;

template <class T>
std::vector<T> Copy(std::span<const T> s) {
  return std::vector<T>(s.begin(), s.end());
}

// Copies the channels the build rewrote; everything when the vertex count moved (the other channels would no
// longer match). Normals and tangents that were switched off leave the mesh.
void Copy_Mesh(const Mesh& src, engine::Mesh& dst) {
  std::uint32_t changed = src.changed;
  // This test must come before SetVertices, which would make the counts equal. It also fills a
  // mesh that is still empty, such as a new one or one that Rename has cleared, even when few
  // flags are set.
  if (dst.vertices().size() != src.vertices.size()) changed = kAllChannels;
  if (changed & kVertices) dst.SetVertices(Copy(src.vertices));
  if (changed & kTriangles) {
    // The engine mesh takes signed indices, so the unsigned ones are converted one by one.
    std::vector<int> t(src.triangles.size());
    std::transform(src.triangles.begin(), src.triangles.end(), t.begin(),
                   [](std::uint32_t i) { return static_cast<int>(i); });
    dst.SetTriangles(std::move(t));
  }
  if (changed & kUV) dst.SetUVs(Copy(src.uv));
  if (changed & kColors) dst.SetColors(Copy(src.colors));
  // Normals are compared by size as well as by flag. After Clear_Channels has emptied them here, a
  // source that still has them gets them copied again, flag or not.
  if (src.normals.empty()) {
    if (!dst.normals().empty()) dst.SetNormals({});
  } else if ((changed & kNormals) || dst.normals().size() != src.normals.size()) {
    dst.SetNormals(Copy(src.normals));
  }
  if (src.tangents.empty()) {
    if (!dst.tangents().empty()) dst.SetTangents({});
  } else if ((changed & kTangents) || dst.tangents().size() != src.tangents.size()) {
    dst.SetTangents(Copy(src.tangents));
  }
  // The bounds come from the source and are not worked out again from the vertices.
  dst.bounds.center = src.bounds.center;
  dst.bounds.extents = src.bounds.extents;
}

std::shared_ptr<engine::Mesh> New_Mesh(const std::string& name) {
  auto m = std::make_shared<engine::Mesh>(name);
  m->MarkDynamic();
  return m;
}

}  // namespace

EngineHost::EngineHost(Kind kind, Mode mode, const std::string& name, const std::string& nameCaps)
    : kind_(kind), mode_(mode) {
  // Points get no caps mesh, and a null meshCaps_ is what the later methods test for.
  const bool caps = kind != Kind::Points;
  mesh_ = New_Mesh(name);
  if (caps) meshCaps_ = New_Mesh(nameCaps);
  // Editor mode creates no scene objects, so the references stay null and the code that goes
  // through them does nothing.
  if (mode == Mode::Game) {
    engine::GameObject& go = engine::GameObject::Create(name);
    holder_ = &go.AddComponent<engine::MeshFilter>();
    renderer_ = &go.AddComponent<engine::MeshRenderer>();
    host_ = &go;
    if (caps) {
      engine::GameObject& c = engine::GameObject::Create(nameCaps);
      holderCaps_ = &c.AddComponent<engine::MeshFilter>();
      rendererCaps_ = &c.AddComponent<engine::MeshRenderer>();
      c.transform().SetParent(&go.transform(), false);
      hostCaps_ = &c;
    }
  }
  // Comes last because in Game mode it puts the default material on the renderer created above.
  Reset();
}

EngineHost::~EngineHost() {
  // The host can outlive the engine, and then there is no current engine to destroy objects with.
  if (!engine::Engine::Exists()) return;
  engine::Engine& e = engine::Engine::Current();
  // The caps object goes with its parent, unless someone moved it elsewhere.
  if (engine::GameObject* c = hostCaps_.get(); c && host_ && !c->transform().IsChildOf(host_->transform()))
    e.DestroyImmediate(c);
  // The caps reference is read again after the parent is destroyed. A child that went with it now
  // reads as null and is not destroyed twice, while caps whose parent had died earlier are still
  // removed.
  if (engine::GameObject* h = host_.get()) e.DestroyImmediate(h);
  if (engine::GameObject* c = hostCaps_.get()) e.DestroyImmediate(c);
}

engine::MeshFilter* EngineHost::Get_Holder() const {
  return holder_.get();
}
engine::MeshFilter* EngineHost::Get_Holder_Caps() const {
  return holderCaps_.get();
}
engine::MeshRenderer* EngineHost::Get_Renderer() const {
  return renderer_.get();
}
engine::MeshRenderer* EngineHost::Get_Renderer_Caps() const {
  return rendererCaps_.get();
}

std::shared_ptr<engine::Material> EngineHost::Get_Material() const {
  if (mode_ == Mode::Editor) return material_;
  auto* r = renderer_.get();
  return r ? r->sharedMaterial() : nullptr;
}

std::shared_ptr<engine::Material> EngineHost::Get_Material_Caps() const {
  if (mode_ == Mode::Editor) return materialCaps_;
  auto* r = rendererCaps_.get();
  return r ? r->sharedMaterial() : nullptr;
}

void EngineHost::Set_Material(std::shared_ptr<engine::Material> material) {
  // Replaced before the modes split, so both get the default. In Game mode with the renderer gone,
  // the material is dropped and not remembered.
  if (!material) material = Default_Material();
  if (mode_ == Mode::Editor) {
    material_ = std::move(material);
  } else if (auto* r = renderer_.get()) {
    r->SetSharedMaterial(std::move(material));
  }
}

// Unlike the strip, null is passed through, which leaves the caps without a material.
void EngineHost::Set_Material_Caps(std::shared_ptr<engine::Material> material) {
  if (mode_ == Mode::Editor) {
    materialCaps_ = std::move(material);
  } else if (auto* r = rendererCaps_.get()) {
    r->SetSharedMaterial(std::move(material));
  }
}

// Restores materials and, in Editor mode, the lights and preview. Meshes and the two counters are
// kept in both modes.
void EngineHost::Reset() {
  if (mode_ == Mode::Game) {
    if (auto* r = renderer_.get()) r->SetSharedMaterial(Default_Material());
    if (auto* r = rendererCaps_.get()) r->SetSharedMaterial(nullptr);
    return;
  }
  material_ = Default_Material();
  materialCaps_ = nullptr;
  lights_[0] = Light{engine::Vector3(15.0f, 15.0f, 0.0f), 0.5f, engine::Color(1.0f)};
  lights_[1] = Light{engine::Vector3(0.0f), 0.0f, engine::Color(1.0f)};
  // Until the next Render_Preview there is no picture, and Draw_Preview only records its
  // rectangle.
  render_.reset();
  previewRect_ = Rect{};
}

void EngineHost::Rename(const std::string& name, const std::string& nameCaps) {
  if (auto* h = host_.get()) h->name = name;
  if (auto* c = hostCaps_.get()) c->name = nameCaps;
  // Clearing drops the old geometry, so the next Upload of a non-empty mesh finds a different
  // vertex count and sends every channel.
  mesh_->Clear();
  mesh_->name = name;
  if (meshCaps_) {
    meshCaps_->Clear();
    meshCaps_->name = nameCaps;
  }
}

void EngineHost::Upload(const Mesh& strip, const Mesh* caps) {
  Copy_Mesh(strip, *mesh_);
  // With null caps the caps mesh keeps what it had.
  if (caps && meshCaps_) Copy_Mesh(*caps, *meshCaps_);
  // The holders first receive their meshes here, not in the constructor. In Editor mode both are
  // null and only the copies above count.
  if (auto* f = holder_.get()) f->SetSharedMesh(mesh_);
  if (auto* f = holderCaps_.get()) f->SetSharedMesh(meshCaps_);
  ++uploads_;
}

// The strip mesh drops the channel at once; the caps mesh follows at the next upload.
void EngineHost::Clear_Channels(bool normals, bool tangents) {
  if (normals) mesh_->SetNormals({});
  if (tangents) mesh_->SetTangents({});
}

// An orthographic camera at the origin looking along +Z sees the bounds' x by y rectangle; the meshes are
// moved so that the bounds' centre lies on the view axis, their near face `cameraOffset` beyond the near clip
// plane.
void EngineHost::Render_Preview(const Mesh& /*strip*/, const Mesh* /*caps*/, const Bounds& bounds) {
  // Counted before the early return, so empty drawings count too. The picture is made from the
  // meshes of the last Upload, which therefore has to run first.
  ++renders_;
  const glm::vec3 size = bounds.Size();
  // One unit becomes one pixel, rounded up: 120.3 by 0 gives a texture of 121 by 1.
  const int w = std::clamp(static_cast<int>(std::ceil(size.x)), 1, kMaxPreviewSide);
  const int h = std::clamp(static_cast<int>(std::ceil(size.y)), 1, kMaxPreviewSide);
  if (!render_) {
    render_ = engine::Texture::Create(w, h);
    render_->name = mesh_->name + " Preview";
    render_->mipmaps = false;
    render_->wrapMode = engine::TextureWrapMode::Clamp;
  } else if (render_->width() != w || render_->height() != h) {
    render_->Resize(w, h);
  } else {
    // Blanks the old picture, which would otherwise remain when the method returns early for an
    // empty drawing.
    std::fill(render_->mutablePixels32().begin(), render_->mutablePixels32().end(), engine::Color32{});
  }
  render_->Apply(false);
  // Written as a negation so that NaN also returns. It keeps the aspect ratio below from dividing
  // by zero.
  if (!(size.x > 0.0f) || !(size.y > 0.0f)) return;  // nothing to see

  engine::render::OffscreenView view;
  view.viewProjection = engine::render::OrthographicViewProjection(
      engine::Vector3(0.0f), engine::math::Identity(), bounds.extents.y, size.x / size.y, cameraOffset_,
      size.z + 3.0f * cameraOffset_);
  view.clearColor = engine::Color(0.0f);
  const Drawing* owner = Get_Owner();
  view.ambient = owner ? owner->Get_AmbientLight() : engine::RenderSettings::ambientLight();
  for (const Light& l : lights_) {
    view.lights.push_back(
        {engine::math::Euler(l.rotation) * engine::Vector3(0.0f, 0.0f, 1.0f), l.color * l.intensity});
  }
  // The preview's y runs down (GUI space), which turns the triangles over: draw both faces.
  view.cullBackFaces = false;
  // With an offset of 0.5 and a depth of 2, the clip planes lie at 0.5 and 3.5 and the mesh spans
  // 1 to 3, leaving 0.5 free on both sides. A flat drawing sits at 1, between 0.5 and 1.5.
  const glm::vec3 at(-bounds.center.x, -bounds.center.y,
                     bounds.extents.z - bounds.center.z + 2.0f * cameraOffset_);
  const engine::Matrix4 model = glm::translate(engine::Matrix4(1.0f), at);
  std::vector<engine::render::OffscreenItem> items;
  items.push_back({mesh_.get(), material_.get(), model});
  if (meshCaps_) items.push_back({meshCaps_.get(), materialCaps_.get(), model});
  engine::render::RenderToTexture(*render_, view, items);
}

void EngineHost::Draw_Preview(const Rect& rect) {
  // Stored even when nothing is drawn, either outside a GUI pass or before the first render.
  previewRect_ = rect;
  if (render_ && engine::ui::Gui::inGUIPass())
    engine::ui::Gui::DrawTexture(engine::Rect(rect.x, rect.y, rect.width, rect.height), render_);
}

EngineHost* Get_Engine_Host(const Drawing& drawing) {
  // Gives null both for a drawing without a host and for a host of another type.
  return dynamic_cast<EngineHost*>(drawing.Get_Host());
}

void Apply_Material(Line& line, std::shared_ptr<engine::Material> material) {
  // Without an engine host the material is discarded, but the line is still told to initialize its
  // material.
  if (EngineHost* h = Get_Engine_Host(line)) h->Set_Material(std::move(material));
  line.Initialize_Material();
}

void Apply_Material_Caps(Line& line, std::shared_ptr<engine::Material> material) {
  if (EngineHost* h = Get_Engine_Host(line)) h->Set_Material_Caps(std::move(material));
  line.Initialize_Material_Caps();
}

void Apply_Material(Lines& lines, std::shared_ptr<engine::Material> material) {
  if (EngineHost* h = Get_Engine_Host(lines)) h->Set_Material(std::move(material));
  lines.Initialize_Material();
}

void Apply_Material_Caps(Lines& lines, std::shared_ptr<engine::Material> material) {
  if (EngineHost* h = Get_Engine_Host(lines)) h->Set_Material_Caps(std::move(material));
  lines.Initialize_Material_Caps();
}

void Apply_Material_NotTexture(Points& points, std::shared_ptr<engine::Material> material) {
  // The check runs first, so a refusal leaves the current material in place.
  if (!points.Apply_Material_NotTexture()) return;
  if (EngineHost* h = Get_Engine_Host(points)) h->Set_Material(std::move(material));
}

}  // namespace VellumPaint
