// A level's air and sea: the sun, the haze, the sky dome with its sun disc and clouds, and the sea's mesh.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "game/fx/sky_dome.h"
#include "game/scenes/level_builder.h"
#include "game/scenes/template_builders.h"

namespace tidewing {

using engine::Color;
using engine::GameObject;
using engine::Vector3;

namespace {

// A small generator of its own, so that building a level never moves the game's random sequence.
struct Scatter {
  uint32_t state;
  float Next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f;
  }
  float Range(float a, float b) { return a + (b - a) * Next(); }
};

// A quad on the dome at `direction`, facing its centre.
GameObject& DomeQuad(GameObject& dome, const char* name, const Vector3& direction, float distance, float width,
                     float height, std::shared_ptr<engine::Material> material) {
  GameObject& go = Child(dome, name, direction * distance);
  go.transform().SetLocalRotation(engine::math::LookRotation(-direction));
  go.transform().SetLocalScale(Vector3(width, height, 1.0f));
  go.AddComponent<engine::MeshFilter>().SetSharedMesh(engine::Mesh::CreatePrimitive(engine::PrimitiveType::Quad));
  go.AddComponent<engine::MeshRenderer>().SetSharedMaterial(std::move(material));
  return go;
}

}  // namespace

float SkyRadius(float farClip) { return std::clamp(farClip * 0.82f, 50.0f, 2000.0f); }

Vector3 SunTravel(const LevelSky& sky) {
  return engine::math::Euler(sky.sunPitch, sky.sunYaw, 0.0f) * Vector3(0.0f, 0.0f, 1.0f);
}

void BuildSky(const LevelLayout& layout, GameObject& world) {
  const LevelSky& sky = layout.sky;
  const float radius = SkyRadius(600.0f);  // the level camera sees 600 m

  // Haze: the sea and every lit surface fade into the sky's haze before the dome's own distance.
  engine::RenderSettings::SetFog(true);
  engine::RenderSettings::SetFogColor(sky.haze);
  engine::RenderSettings::SetFogDistances(std::min(sky.hazeStart, radius * 0.9f),
                                          std::min(sky.hazeEnd, radius * 0.95f));
  engine::RenderSettings::SetFogDensity(1.0f);

  SkyColors colors;
  colors.zenith = sky.zenith;
  colors.horizon = sky.horizon;
  colors.haze = sky.haze;
  colors.sun = sky.sunColor;
  colors.toSun = -SunTravel(sky);

  GameObject& dome = GameObject::Create("Sky");
  dome.transform().SetParent(&world.transform(), false);
  dome.AddComponent<SkyDome>().domeRadius = radius;
  dome.AddComponent<engine::MeshFilter>().SetSharedMesh(SkyDome::BuildMesh(colors, radius));
  auto domeMat = engine::Material::Create("Unlit/Color");
  domeMat->SetColor(Color(1.0f));
  // Drawn after everything solid, first of the see-through things: the depth test then leaves only the pixels
  // where the sky shows, instead of painting the whole screen before the sea covers it.
  domeMat->SetRenderQueue(engine::RenderQueue::Transparent);
  auto& domeRenderer = dome.AddComponent<engine::MeshRenderer>();
  domeRenderer.SetSharedMaterial(domeMat);
  domeRenderer.sortingOrder = -1000;

  // The sun's disc and its glare.
  if (colors.toSun.y > 0.0f) {
    const Color disc(sky.sunColor.r * 0.5f, sky.sunColor.g * 0.48f, sky.sunColor.b * 0.42f, 0.5f);
    DomeQuad(dome, "Sun", colors.toSun, radius * 0.96f, radius * 0.16f, radius * 0.16f,
             Additive("Textures/Spark", disc));
  }

  // Clouds in a loose ring low over the horizon, where a chase view sees them.
  Scatter rng{static_cast<uint32_t>(layout.number) * 2654435761u + 17u};
  const Color cloud(sky.cloudColor.r * 0.5f, sky.cloudColor.g * 0.5f, sky.cloudColor.b * 0.5f,
                    sky.cloudColor.a * 0.5f);
  auto cloudMat = AlphaBlended("Textures/Cloud", cloud);
  for (int i = 0; i < sky.clouds; ++i) {
    const float yaw = (static_cast<float>(i) + rng.Range(0.1f, 0.9f)) / static_cast<float>(sky.clouds) * 2.0f *
                      std::numbers::pi_v<float>;
    const float up = rng.Range(0.05f, 0.28f);
    const Vector3 d = glm::normalize(Vector3(std::sin(yaw), up, std::cos(yaw)));
    const float width = radius * rng.Range(0.3f, 0.55f);
    DomeQuad(dome, "Cloud", d, radius * rng.Range(0.86f, 0.92f), width, width * rng.Range(0.35f, 0.5f), cloudMat);
  }
}

std::shared_ptr<engine::Mesh> BuildSeaMesh(float inner, float outer, int cells) {
  cells = std::clamp(cells, 4, 512) & ~1;
  // Even spacing over the play area; outside it the cells grow so the sea reaches the sky at the same cost.
  const int innerCells = cells * 3 / 4;
  const int outerCells = (cells - innerCells) / 2;
  std::vector<float> xs;
  const float growth = 1.35f;
  float step = 2.0f * inner / static_cast<float>(innerCells);
  float sum = 0.0f, s = step;
  for (int i = 0; i < outerCells; ++i) sum += (s *= growth);
  const float stretch = std::max(1.0f, (outer - inner) / std::max(sum, 1e-3f));
  std::vector<float> outerSteps;
  s = step;
  for (int i = 0; i < outerCells; ++i) outerSteps.push_back((s *= growth) * stretch);
  float x = -inner;
  for (int i = outerCells - 1; i >= 0; --i) x -= outerSteps[static_cast<size_t>(i)];
  xs.push_back(x);
  for (int i = outerCells - 1; i >= 0; --i) xs.push_back(x += outerSteps[static_cast<size_t>(i)]);
  for (int i = 0; i < innerCells; ++i) xs.push_back(x += step);
  for (int i = 0; i < outerCells; ++i) xs.push_back(x += outerSteps[static_cast<size_t>(i)]);

  const int row = static_cast<int>(xs.size());
  std::vector<Vector3> vertices, normals;
  std::vector<engine::Vector2> uv;
  for (float z : xs) {
    for (float xx : xs) {
      vertices.emplace_back(xx, 0.0f, z);
      normals.emplace_back(0.0f, 1.0f, 0.0f);
      uv.emplace_back(xx, z);
    }
  }
  std::vector<int> triangles;
  auto add = [&](int a, int b, int c) {
    const Vector3 n = glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
    if (n.y < 0.0f) std::swap(b, c);
    triangles.insert(triangles.end(), {a, b, c});
  };
  for (int zi = 0; zi + 1 < row; ++zi) {
    for (int xi = 0; xi + 1 < row; ++xi) {
      const int i = zi * row + xi;
      add(i, i + row, i + 1);
      add(i + 1, i + row, i + row + 1);
    }
  }
  auto mesh = std::make_shared<engine::Mesh>("Sea");
  mesh->SetVertices(std::move(vertices));
  mesh->SetNormals(std::move(normals));
  mesh->SetUVs(std::move(uv));
  mesh->SetTriangles(std::move(triangles));
  return mesh;
}

}  // namespace tidewing
