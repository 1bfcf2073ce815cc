#include "game/fx/my_trail.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"

namespace tidewing {

using engine::Color;
using engine::Time;
using engine::Vector3;

namespace {

constexpr const char* kTint = "_TintColor";

// Index and blend of t along a list of `count` keys spread evenly over [0, 1]. t = 1 lands on the last key.
void Segment(size_t count, float t, size_t& k, float& f) {
  float u = t * static_cast<float>(count - 1);
  float whole = std::floor(u);
  k = static_cast<size_t>(whole);
  f = u - whole;
  if (k >= count - 1) {
    k = count - 2;
    f = 1.0f;
  }
}

// Ribbons whose trails went with their planes, hidden and kept across levels for the next trail to take up
// with their mesh, material and buffers: the player's plane is built anew for every run.
class RibbonShelf : public engine::Subsystem {
 public:
  static constexpr size_t kMaxShelved = 8;
  RibbonShelf() { ribbons.reserve(kMaxShelved); }
  struct Ribbon {
    engine::Ref<engine::GameObject> object;
    engine::Ref<engine::MeshRenderer> renderer;
    std::shared_ptr<engine::Mesh> mesh;
    std::shared_ptr<engine::Material> material;
    std::vector<MyTrail::Point> points;
    std::vector<Vector3> vertices;
    std::vector<engine::Vector2> uvs;
    std::vector<Color> colors;
    std::vector<int> triangles;
  };
  std::vector<Ribbon> ribbons;
};

}  // namespace

float MyTrail::Point::timeAlive() const {
  return Time::time() - timeCreated;
}

void MyTrail::Point::update(const engine::Transform& trans) {
  position = trans.position();
  rotation = trans.rotation();
  timeCreated = Time::time();
}

Color MyTrail::ColorAt(const std::vector<Color>& colors, float t) {
  t = engine::math::Clamp01(t);
  switch (colors.size()) {
    case 0:
      return engine::math::Lerp(Color(1.0f), Color(0.0f), t);
    case 1:
      return engine::math::Lerp(colors[0], Color(0.0f), t);
    default: {
      size_t k;
      float f;
      Segment(colors.size(), t, k, f);
      return engine::math::Lerp(colors[k], colors[k + 1], f);
    }
  }
}

float MyTrail::WidthAt(const std::vector<float>& widths, float t) {
  t = engine::math::Clamp01(t);
  switch (widths.size()) {
    case 0:
      return 1.0f;
    case 1:
      return widths[0];
    default: {
      size_t k;
      float f;
      Segment(widths.size(), t, k, f);
      return engine::math::Lerp(widths[k], widths[k + 1], f);
    }
  }
}

void MyTrail::Awake() {
  startMaxAngle_ = maxAngle;
  startMaxVertexDistance_ = maxVertexDistance;
  startOptimizeCount_ = optimizeCount;
  if (material && TakeShelvedRibbon()) {
    // The shelved material becomes this trail's own copy of the template.
    if (instanceMaterial->shader() != material->shader()) instanceMaterial->SetShader(material->shader());
    instanceMaterial->CopyPropertiesFromMaterial(*material);
  } else if (material) {
    instanceMaterial = engine::Material::Copy(*material);
  } else {
    // Without a template the trail is plain white on the particle shader (2 x 0.5 tint = full brightness).
    instanceMaterial = engine::Material::Create("Particles/Alpha Blended");
    instanceMaterial->SetColor(kTint, Color(0.5f, 0.5f, 0.5f, 0.5f));
  }
  if (points.size() < static_cast<size_t>(kInitialSlots)) points.resize(kInitialSlots);
  startAlpha_ = instanceMaterial->GetColor(kTint).a;
  // A tint that starts transparent has nothing to fade: the fade ends on its first step.
  fadeOutRatio = startAlpha_ > 0.0f ? 1.0f / startAlpha_ : 0.0f;
  EnsureRibbon();
}

bool MyTrail::TakeShelvedRibbon() {
  // Made here, while the trail wakes (in a load), rather than when the first trail is destroyed in play.
  auto* shelf = &engine::Engine::Current().GetSubsystem<RibbonShelf>();
  while (shelf && !shelf->ribbons.empty()) {
    RibbonShelf::Ribbon r = std::move(shelf->ribbons.back());
    shelf->ribbons.pop_back();
    if (!r.object || !r.renderer || !r.mesh || !r.material) continue;
    trailObj = r.object;
    renderer_ = r.renderer;
    mesh = std::move(r.mesh);
    mesh->Clear();
    instanceMaterial = std::move(r.material);
    if (r.points.size() >= points.size()) points.swap(r.points);
    vertices_.swap(r.vertices);
    uvs_.swap(r.uvs);
    vertexColors_.swap(r.colors);
    triangles_.swap(r.triangles);
    renderer_->SetEnabled(false);
    return true;
  }
  return false;
}

void MyTrail::EnsureRibbon() {
  if (trailObj) return;
  // The ribbon went with its scene (a pooled plane outlives the level it flew in): a new one, same material.
  engine::GameObject& ribbon = engine::GameObject::Create("Trail");
  ribbon.transform().SetPosition(Vector3(0.0f));
  ribbon.transform().SetRotation(engine::math::Identity());
  ribbon.transform().SetLocalScale(Vector3(1.0f));
  if (!mesh) {
    mesh = std::make_shared<engine::Mesh>("Trail");
    mesh->MarkDynamic();
    // Room for a full point list in both sets of buffers up front: a trail that grows in flight allocates
    // nothing.
    ReserveBuffers();
    mesh->SwapVertices(vertices_);
    mesh->SwapColors(vertexColors_);
    mesh->SwapUVs(uvs_);
    mesh->SwapTriangles(triangles_);
    ReserveBuffers();
  } else {
    mesh->Clear();
  }
  ribbon.AddComponent<engine::MeshFilter>().SetSharedMesh(mesh);
  auto& renderer = ribbon.AddComponent<engine::MeshRenderer>();
  renderer.SetSharedMaterial(instanceMaterial);
  renderer.SetEnabled(false);  // nothing to draw before two points
  renderer_ = &renderer;
  trailObj = &ribbon;
}

void MyTrail::ReserveBuffers() {
  const size_t n = points.size();
  vertices_.reserve(2 * n);
  uvs_.reserve(2 * n);
  vertexColors_.reserve(2 * n);
  triangles_.reserve(6 * n);
}

bool MyTrail::ribbonVisible() const {
  engine::MeshRenderer* r = renderer_.get();
  return r && r->enabled();
}

void MyTrail::SetRibbonVisible(bool visible) {
  engine::MeshRenderer* r = renderer_.get();
  if (r && r->enabled() != visible) r->SetEnabled(visible);
}

void MyTrail::insertPoint() {
  InsertPoint(Point(transform()));
}

void MyTrail::InsertPoint(const Point& head) {
  if (pointCnt >= static_cast<int>(points.size())) points.resize(points.size() + kGrowSlots);
  for (int i = pointCnt; i > 0; --i) points[static_cast<size_t>(i)] = points[static_cast<size_t>(i - 1)];
  points[0] = head;
  ++pointCnt;
}

void MyTrail::ClearPoints() {
  pointCnt = 0;
  if (mesh) mesh->Clear();
}

void MyTrail::Update() {
  if (removed_) return;
  EnsureRibbon();

  // Once emission has stopped it cannot be restarted.
  if (!emit) {
    emittingDone = true;
  } else if (emittingDone) {
    emit = false;
  }
  Expire();
  if (pointCnt > optimizeCount) {
    // Long trails get coarser segments until they fall back under the count.
    maxAngle += optimizeAngleInterval;
    maxVertexDistance += optimizeDistanceInterval;
    optimizeCount += 1;
  }
  if (emit) Sample();

  if (pointCnt < 2) {
    SetRibbonVisible(false);
    // A fading trail that has lost its points has nothing left to fade.
    if (!emit) Remove();
    return;
  }
  SetRibbonVisible(true);
  lifeTimeRatio = lifeTime > 0.0f ? 1.0f / lifeTime : 1.0f;
  if (emit) {
    Rebuild();
  } else {
    Fade();
  }
}

void MyTrail::Expire() {
  const float now = Time::time();
  while (pointCnt > 0 && now - points[static_cast<size_t>(pointCnt - 1)].timeCreated > lifeTime) --pointCnt;
}

void MyTrail::Sample() {
  // The pose once: the tip sits deep in the plane's hierarchy.
  Point now;
  now.position = transform().position();
  now.rotation = transform().rotation();
  now.timeCreated = Time::time();
  if (pointCnt == 0) {
    points[0] = now;
    points[1] = now;
    pointCnt = 2;
  } else if (pointCnt == 1) {
    InsertPoint(now);
  }
  const Vector3 d = points[1].position - now.position;
  const float s = glm::dot(d, d);
  if (s > minVertexDistance * minVertexDistance &&
      (s > maxVertexDistance * maxVertexDistance ||
       engine::math::Angle(now.rotation, points[1].rotation) > maxAngle)) {
    InsertPoint(now);
  } else {
    points[0] = now;
  }
}

void MyTrail::Rebuild() {
  const size_t n = static_cast<size_t>(pointCnt);
  vertices_.resize(2 * n);
  uvs_.resize(2 * n);
  vertexColors_.resize(2 * n);
  triangles_.resize(6 * n - 6);

  const float now = Time::time();
  const float headAge = now - points[0].timeCreated;
  const float span = now - points[n - 1].timeCreated - headAge;
  // Head and tail of the same age (the first frame): every u is 0 rather than 0 / 0.
  const float uvRatio = span > 0.0f ? 1.0f / span : 0.0f;
  // The planes' trails blend two colours and two widths: that case stays in the loop.
  const bool twoColors = colors.size() == 2, twoWidths = widths.size() == 2;
  for (size_t i = 0; i < n; ++i) {
    const Point& p = points[i];
    const float age = now - p.timeCreated;
    const float t = age * lifeTimeRatio;
    const float tc = engine::math::Clamp01(t);
    const Color color = twoColors ? colors[0] + (colors[1] - colors[0]) * tc : ColorAt(colors, t);
    const float width = twoWidths ? widths[0] + (widths[1] - widths[0]) * tc : WidthAt(widths, t);
    const Vector3 half = p.rotation * Vector3(0.0f, width * 0.5f, 0.0f);
    vertices_[2 * i] = p.position + half;
    vertices_[2 * i + 1] = p.position - half;
    vertexColors_[2 * i] = color;
    vertexColors_[2 * i + 1] = color;
    const float u = (age - headAge) * uvRatio;
    uvs_[2 * i] = engine::Vector2(u, 0.0f);
    uvs_[2 * i + 1] = engine::Vector2(u, 1.0f);
    if (i >= 1) {
      const int v = static_cast<int>(2 * i);
      int* tri = &triangles_[6 * (i - 1)];
      tri[0] = v - 2;
      tri[1] = v - 1;
      tri[2] = v;
      tri[3] = v + 1;
      tri[4] = v;
      tri[5] = v - 1;
    }
  }
  mesh->Clear();
  mesh->SwapVertices(vertices_);
  mesh->SwapColors(vertexColors_);
  mesh->SwapUVs(uvs_);
  mesh->SwapTriangles(triangles_);
}

void MyTrail::Fade() {
  Color tint = instanceMaterial->GetColor(kTint);
  tint.a -= fadeOutRatio * lifeTimeRatio * Time::deltaTime();
  if (tint.a > 0.0f) {
    instanceMaterial->SetColor(kTint, tint);
  } else {
    Remove();
  }
}

void MyTrail::Remove() {
  removed_ = true;
  if (engine::GameObject* ribbon = trailObj.get()) engine::Destroy(ribbon);
  engine::Engine::Current().Destroy(this);
}

void MyTrail::OnDisable() {
  // The ribbon is not a child: it would stay on screen after its plane.
  SetRibbonVisible(false);
}

void MyTrail::OnDespawned() {
  ClearPoints();
  SetRibbonVisible(false);
}

void MyTrail::OnSpawned() {
  // A pooled plane's trail starts afresh at its new spawn point.
  emit = true;
  emittingDone = false;
  maxAngle = startMaxAngle_;
  maxVertexDistance = startMaxVertexDistance_;
  optimizeCount = startOptimizeCount_;
  if (instanceMaterial) {
    Color tint = instanceMaterial->GetColor(kTint);
    tint.a = startAlpha_;
    instanceMaterial->SetColor(kTint, tint);
  }
  EnsureRibbon();
  // A pooled plane outlives the level it flies in; so does its ribbon, instead of being built again after
  // every level change. It still goes with the trail (OnDestroy).
  if (engine::GameObject* ribbon = trailObj.get()) engine::DontDestroyOnLoad(*ribbon);
  ClearPoints();
  SetRibbonVisible(false);
}

void MyTrail::OnDestroy() {
  engine::GameObject* ribbon = trailObj.get();
  if (!ribbon) return;
  auto& shelf = engine::Engine::Current().GetSubsystem<RibbonShelf>();
  if (removed_ || !renderer_ || !mesh || !instanceMaterial ||
      shelf.ribbons.size() >= RibbonShelf::kMaxShelved) {
    engine::Destroy(ribbon);
    return;
  }
  // The ribbon goes out of sight with its trail and waits for the next one.
  SetRibbonVisible(false);
  mesh->Clear();
  engine::DontDestroyOnLoad(*ribbon);
  shelf.ribbons.push_back({trailObj, renderer_, std::move(mesh), std::move(instanceMaterial),
                           std::move(points), std::move(vertices_), std::move(uvs_), std::move(vertexColors_),
                           std::move(triangles_)});
}

}  // namespace tidewing
