#include "game/fx/sky_dome.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"

namespace tidewing {

using engine::Color;
using engine::Vector3;

namespace {

Color Mix(const Color& a, const Color& b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return a + (b - a) * t;
}

}  // namespace

Color SkyDome::ColorAt(const SkyColors& colors, const Vector3& direction) {
  const float length = glm::length(direction);
  const Vector3 d = length > 1e-6f && std::isfinite(length) ? direction / length : Vector3(1.0f, 0.0f, 0.0f);
  const float up = d.y;
  Color c;
  if (up <= 0.0f) {
    c = colors.haze;  // below the horizon only haze: the sea fades into it
  } else {
    // A thin band of haze on the horizon, the horizon's colour above it, the zenith's high up.
    c = Mix(colors.haze, colors.horizon, up / 0.06f);
    c = Mix(c, colors.zenith, std::pow(std::max(0.0f, (up - 0.03f) / 0.97f), 0.55f));
  }
  // The sky glows around the sun, most near the horizon where the air is thick.
  const float toward = std::max(0.0f, glm::dot(d, colors.toSun));
  const float glow = 0.55f * std::pow(toward, 12.0f) + 0.2f * std::pow(toward, 3.0f) * (1.0f - std::abs(up));
  c = c + colors.sun * glow;
  c.r = std::min(c.r, 1.0f);
  c.g = std::min(c.g, 1.0f);
  c.b = std::min(c.b, 1.0f);
  c.a = 1.0f;
  return c;
}

std::shared_ptr<engine::Mesh> SkyDome::BuildMesh(const SkyColors& colors, float radius) {
  constexpr int kRings = 18, kSegments = 40;
  // Rings bunch up near the horizon, where the colour changes fastest.
  auto elevation = [](int ring) {
    const float t = static_cast<float>(ring) / kRings * 2.0f - 1.0f;  // -1 nadir .. 1 zenith
    return std::copysign(std::pow(std::abs(t), 1.8f), t) * 90.0f * engine::math::kDeg2Rad;
  };
  std::vector<Vector3> vertices, normals;
  std::vector<Color> vertexColors;
  std::vector<engine::Vector2> uv;
  for (int r = 0; r <= kRings; ++r) {
    const float e = elevation(r);
    for (int s = 0; s <= kSegments; ++s) {
      const float a = static_cast<float>(s) / kSegments * 2.0f * std::numbers::pi_v<float>;
      const Vector3 d(std::cos(e) * std::sin(a), std::sin(e), std::cos(e) * std::cos(a));
      vertices.push_back(d * radius);
      normals.push_back(-d);
      vertexColors.push_back(ColorAt(colors, d));
      uv.emplace_back(static_cast<float>(s) / kSegments, static_cast<float>(r) / kRings);
    }
  }
  std::vector<int> triangles;
  const int row = kSegments + 1;
  auto add = [&](int a, int b, int c) {
    // Front faces toward the centre: the dome is seen from inside.
    const Vector3 n = glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
    if (glm::dot(n, -vertices[a]) < 0.0f) std::swap(b, c);
    triangles.insert(triangles.end(), {a, b, c});
  };
  for (int r = 0; r < kRings; ++r) {
    for (int s = 0; s < kSegments; ++s) {
      const int i = r * row + s;
      if (r > 0) add(i, i + row, i + 1);               // the nadir ring's first triangle is empty
      if (r < kRings - 1) add(i + 1, i + row, i + row + 1);  // and the zenith's second
    }
  }
  auto mesh = std::make_shared<engine::Mesh>("SkyDome");
  mesh->SetVertices(std::move(vertices));
  mesh->SetNormals(std::move(normals));
  mesh->SetColors(std::move(vertexColors));
  mesh->SetUVs(std::move(uv));
  mesh->SetTriangles(std::move(triangles));
  return mesh;
}

bool SkyDome::SeesSky(const engine::Quaternion& view, float fovDegrees, float aspect, float height, float radius) {
  if (!std::isfinite(fovDegrees) || !std::isfinite(aspect) || !std::isfinite(height)) return true;
  const float t = std::tan(std::clamp(fovDegrees, 1.0f, 179.0f) * 0.5f * engine::math::kDeg2Rad);
  const float w = t * std::clamp(aspect, 0.0f, 10.0f);
  // Below this angle every ray meets the sea well inside the dome.
  const float seaCut = -std::max(height, 0.0f) / (radius * 0.8f);
  for (float x : {-w, w}) {
    for (float y : {-t, t}) {
      const Vector3 ray = view * Vector3(x, y, 1.0f);
      const float length = glm::length(ray);
      if (!(length > 1e-6f) || !std::isfinite(length)) return true;
      // Elevation's tangent, roughly: a corner above the cut may show sky.
      if (ray.y / length > std::sin(std::atan(seaCut))) return true;
    }
  }
  return false;
}

void SkyDome::Start() {
  std::vector<engine::Renderer*> found;
  GetComponentsInChildren<engine::Renderer>(found, true);
  renderers_.assign(found.begin(), found.end());
}

void SkyDome::LateUpdate() {
  engine::Camera* cam = engine::Camera::main();
  if (!cam) return;
  const engine::Transform& view = cam->transform();
  transform().SetPosition(view.position());
  const bool show = SeesSky(view.rotation(), cam->fieldOfView, cam->aspect(), view.position().y, domeRadius);
  if (show == shown_) return;
  shown_ = show;
  for (auto& r : renderers_) {
    if (engine::Renderer* renderer = r.get()) renderer->SetEnabled(show);
  }
}

}  // namespace tidewing
