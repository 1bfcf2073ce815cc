#include "game/scenes/level_builder.h"

#include <cmath>
#include <map>

#include <fmt/format.h>

#include "engine/audio/audio.h"
#include "engine/io/resources.h"
#include "engine/kit/pool.h"
#include "engine/physics/physics.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/render/window.h"
#include "game/core/data_manager.h"
#include "game/core/level_data.h"
#include "game/core/static_config.h"
#include "game/fx/radar.h"
#include "game/scenes/fx_tuning.h"
#include "game/scenes/gun_tuning.h"
#include "game/scenes/templates.h"

namespace tidewing {

using engine::GameObject;
using engine::Vector3;

namespace {

std::shared_ptr<engine::Mesh> Model(const std::string& name) {
  engine::render::RegisterResourceLoaders();
  auto mesh = engine::Resources::Load<engine::Mesh>("Models/" + name);
  if (!mesh) {
    engine::Log::Warning("Model \"Models/{}\" not found; drawing a box instead", name);
    mesh = engine::Mesh::CreatePrimitive(engine::PrimitiveType::Cube);
  }
  return mesh;
}

// One material per look, shared by every object that wears it, so the renderer batches them.
std::shared_ptr<engine::Material> SharedMaterial(const std::string& key, const std::string& texture,
                                                 engine::Color color = engine::Color(1.0f)) {
  static std::map<std::string, std::weak_ptr<engine::Material>> cache;
  if (auto m = cache[key].lock()) return m;
  auto m = engine::Material::Create("Lit");
  m->name = key;
  m->SetColor(color);
  if (!texture.empty()) m->SetMainTexture(engine::Resources::Load<engine::Texture>(texture));
  cache[key] = m;
  return m;
}

GameObject& Prop(const LevelProp& prop, const std::shared_ptr<engine::Material>& material, engine::Transform& parent) {
  GameObject& go = GameObject::Create(prop.model);
  go.transform().SetParent(&parent, false);
  go.transform().SetPosition(prop.position);
  go.transform().SetRotation(engine::math::Euler(0.0f, prop.yaw, 0.0f));
  go.transform().SetLocalScale(prop.scale);
  go.AddComponent<engine::MeshFilter>().SetSharedMesh(Model(prop.model));
  go.AddComponent<engine::MeshRenderer>().SetSharedMaterial(material);
  // Radar masts carry a dish that sweeps the sky.
  if (prop.model == "Radar") go.AddComponent<Radar>().rotateSpeed = tuning::fx::kRadarTurnRate;
  return go;
}

// A solid box on the building layer that fills the model's bounds.
void AddObstacleVolume(GameObject& go, const std::shared_ptr<engine::Mesh>& mesh, int layer) {
  go.layer = layer;
  auto& box = go.AddComponent<engine::BoxCollider>();
  box.center = mesh->bounds.center;
  box.size = glm::max(mesh->bounds.size(), Vector3(0.01f));
}

GameObject& Marker(const std::string& name, const Vector3& position, engine::Transform& parent) {
  GameObject& go = GameObject::Create(name);
  go.transform().SetParent(&parent, false);
  go.transform().SetPosition(position);
  return go;
}

}  // namespace

// The edge of the play area, seen before it is reached: a glowing band on the sea along the walls and a faint
// curtain of light up to the flying height, in the level's warning colour. Thin and few: cheap pixels.
static void BuildZoneEdge(const LevelLayout& layout, engine::Transform& parent) {
  // Alpha-blended, not additive: over the brightest water an additive band washes out to white.
  auto band = engine::Material::Create("Unlit/Transparent");
  band->name = "ZoneEdge Band";
  band->SetColor(engine::Color(1.0f, 0.22f, 0.08f, 0.7f));
  auto curtain = engine::Material::Create("Unlit/Transparent");
  curtain->name = "ZoneEdge Curtain";
  curtain->SetColor(engine::Color(1.0f, 0.25f, 0.1f, 0.2f));
  auto cube = engine::Mesh::CreatePrimitive(engine::PrimitiveType::Cube);
  const float hx = layout.halfSize.x, hz = layout.halfSize.y;
  const float height = std::max(layout.playerSpawn.y + 4.0f, 6.0f);
  struct Side {
    const char* name;
    Vector3 center;
    bool alongX;
  };
  const Side sides[] = {{"North", {0, 0, hz}, true}, {"South", {0, 0, -hz}, true},
                        {"East", {hx, 0, 0}, false}, {"West", {-hx, 0, 0}, false}};
  GameObject& edge = GameObject::Create("ZoneEdge");
  edge.transform().SetParent(&parent, false);
  for (const Side& s : sides) {
    const float length = s.alongX ? 2.0f * hx : 2.0f * hz;
    auto part = [&](const char* what, float y, Vector3 size, const std::shared_ptr<engine::Material>& m) {
      GameObject& go = GameObject::Create(std::string("ZoneEdge") + s.name + what);
      go.transform().SetParent(&edge.transform(), false);
      go.transform().SetPosition(s.center + Vector3(0.0f, y, 0.0f));
      go.transform().SetLocalScale(s.alongX ? size : Vector3(size.z, size.y, size.x));
      go.AddComponent<engine::MeshFilter>().SetSharedMesh(cube);
      go.AddComponent<engine::MeshRenderer>().SetSharedMaterial(m);
    };
    part("Band", 0.7f, {length, 0.05f, 0.8f}, band);
    part("Curtain", height * 0.5f + 0.7f, {length, height, 0.05f}, curtain);
  }
}

GameObject& BuildLevelWorld(const LevelLayout& layout, bool withLevelData) {
  engine::render::RegisterResourceLoaders();
  engine::RenderSettings::SetAmbientLight(layout.ambient);
  engine::RenderSettings::SetAmbientIntensity(1.0f);
  const int building = engine::Layers::NameToLayer(StaticConfig::BUILDING_COLLIDER_LAYER);
  const int round = engine::Layers::NameToLayer(StaticConfig::ROUND_COLLIDER_LAYER);

  GameObject& world = GameObject::Create("World");

  GameObject& sun = GameObject::Create("Sun");
  sun.transform().SetParent(&world.transform(), false);
  sun.transform().SetRotation(engine::math::LookRotation(SunTravel(layout.sky)));
  auto& light = sun.AddComponent<engine::Light>();
  light.color = layout.sky.sunColor;
  light.intensity = layout.sky.sunIntensity;
  BuildSky(layout, world);

  GameObject& ocean = GameObject::Create("Ocean");
  ocean.transform().SetParent(&world.transform(), false);
  // Out to the sky's own distance from anywhere in the play area, so the sea meets the haze, not an edge.
  const float reach = std::max(layout.halfSize.x, layout.halfSize.y);
  ocean.AddComponent<engine::MeshFilter>().SetSharedMesh(
      BuildSeaMesh(reach + 200.0f, reach + SkyRadius(600.0f) + 60.0f, 96));
  auto oceanMat = engine::Material::Create("Ocean");
  oceanMat->SetColor(layout.oceanColor);
  oceanMat->SetMainTexture(engine::Resources::Load<engine::Texture>("Textures/Ocean"));
  ocean.AddComponent<engine::MeshRenderer>().SetSharedMaterial(oceanMat);

  auto look = [](const char* kind, const std::string& texture, const engine::Color& c) {
    return fmt::format("{}|{}|{},{},{}", kind, texture, c.r, c.g, c.b);
  };
  auto islandMat = SharedMaterial(look("Island", "", layout.islandColor), "", layout.islandColor);
  for (const LevelProp& p : layout.islands) {
    GameObject& go = Prop(p, islandMat, world.transform());
    if (p.obstacle) AddObstacleVolume(go, go.GetComponent<engine::MeshFilter>()->sharedMesh(), building);
  }
  const std::string facades = "Textures/" + layout.buildingTexture;
  auto buildingMat = SharedMaterial(look("Building", facades, engine::Color(1.0f)), facades);
  for (const LevelProp& p : layout.buildings) {
    GameObject& go = Prop(p, buildingMat, world.transform());
    if (p.obstacle) AddObstacleVolume(go, go.GetComponent<engine::MeshFilter>()->sharedMesh(), building);
  }
  auto rockMat = SharedMaterial(look("Rock", "", layout.rockColor), "", layout.rockColor);
  for (const LevelProp& p : layout.rocks) {
    GameObject& go = Prop(p, rockMat, world.transform());
    // Rocks that reach the flying height are obstacles.
    if (p.obstacle || p.position.y + p.scale.y > layout.playerSpawn.y - 3.0f) {
      AddObstacleVolume(go, go.GetComponent<engine::MeshFilter>()->sharedMesh(), building);
    }
  }
  for (const LevelTurret& t : layout.turrets) SpawnTurret(t.position, t.targets, &world.transform());

  // The boundary: walls around the play area, the sea below and a ceiling, all on the boundary layer.
  GameObject& boundary = GameObject::Create("Boundary");
  boundary.transform().SetParent(&world.transform(), false);
  const float hx = layout.halfSize.x, hz = layout.halfSize.y, top = layout.ceiling, t = 4.0f;
  struct Wall {
    const char* name;
    Vector3 center, size;
  };
  const Wall walls[] = {
      {"North", {0, top * 0.5f, hz + t * 0.5f}, {2 * hx + 2 * t, top + 2 * t, t}},
      {"South", {0, top * 0.5f, -hz - t * 0.5f}, {2 * hx + 2 * t, top + 2 * t, t}},
      {"East", {hx + t * 0.5f, top * 0.5f, 0}, {t, top + 2 * t, 2 * hz + 2 * t}},
      {"West", {-hx - t * 0.5f, top * 0.5f, 0}, {t, top + 2 * t, 2 * hz + 2 * t}},
      {"Sea", {0, -t * 0.5f + 0.5f, 0}, {2 * hx, t, 2 * hz}},
      {"Ceiling", {0, top + t * 0.5f, 0}, {2 * hx, t, 2 * hz}},
  };
  for (const Wall& w : walls) {
    GameObject& go = GameObject::Create(std::string("Boundary") + w.name);
    go.transform().SetParent(&boundary.transform(), false);
    go.transform().SetPosition(w.center);
    go.layer = round;
    go.AddComponent<engine::BoxCollider>().size = w.size;
  }

  if (!withLevelData) return world;  // the menu's backdrop has no combat zone to show
  BuildZoneEdge(layout, boundary.transform());
  GameObject& holder = GameObject::Create("LevelData");
  holder.tag = StaticConfig::LEVEL_DATA_TAG;
  auto& data = holder.AddComponent<LevelData>();
  data.playAreaHalfSize = layout.halfSize;
  data.playerSpawnPoint = &Marker("PlayerSpawnPoint", layout.playerSpawn, holder.transform());
  for (size_t i = 0; i < layout.enemySpawns.size(); ++i) {
    data.enemySpawnPoints.emplace_back(&Marker("EnemySpawnPoint" + std::to_string(i), layout.enemySpawns[i],
                                               holder.transform()));
  }
  for (size_t i = 0; i < layout.safePoints.size(); ++i) {
    GameObject& safe = Marker("SafePoint" + std::to_string(i), layout.safePoints[i], holder.transform());
    auto& trigger = safe.AddComponent<engine::SphereCollider>();
    trigger.isTrigger = true;
    trigger.radius = 8.0f;
    data.safePoints.emplace_back(&safe);
  }
  return world;
}

namespace {

// Rounds in flight of one gun: a volley at most every 2 x fireRate, each round living `life` seconds.
int RoundsInFlight(float fireRate, float life) {
  return static_cast<int>(std::ceil(life / (2.0f * fireRate))) + 1;
}

void TopUp(const engine::Prefab& prefab, int count) {
  const int have = engine::Pool::InstanceCount(prefab);
  if (have < count) engine::Pool::Preload(prefab, count - have);
}

// Fills the pools at the level's first frame: outside the scene's construction, the new instances wake up
// (and make their physics bodies, particle buffers and routines) now rather than at their first spawn in
// play.
class PoolWarmer : public engine::Component {
 public:
  void Start() override {
    // Effects that sound when they wake must not be heard while they are parked.
    const bool paused = engine::AudioListener::pause();
    engine::AudioListener::SetPause(true);
    PreloadLevelPools();
    engine::AudioListener::SetPause(paused);
    // The parked instances' draw states too, before the level's first picture.
    engine::Renderer::WarmDrawStates();
  }
};

}  // namespace

// Builds, while the level loads, as many pooled instances as a fight in it needs at once, so that play itself
// builds none.
void PreloadLevelPools() {
  namespace guns = tuning::guns;
  const int enemies = StaticConfig::MAXIMUM_NORMAL_ENEMIES;
  const int playerRounds = RoundsInFlight(guns::kPlayerFireRate, guns::kPlayerBulletLife);
  const int enemyRounds = enemies * RoundsInFlight(guns::kEnemyFireRate, guns::kEnemyBulletLife);
  TopUp(WeaponTemplateNames::kPlayerBullet, playerRounds);
  TopUp(WeaponTemplateNames::kEnemyBullet, enemyRounds);
  // An impact lasts 0.7 s: the hits of about one second of every gun firing.
  TopUp(WeaponTemplateNames::kImpact, (playerRounds + enemyRounds) * 3 / 4);
  // An explosion lasts 3.2 s; a wave of kills and the player's own.
  TopUp(WeaponTemplateNames::kExplosion, enemies + 3);
  // The enemies alive, and one more waiting while the last one dies.
  if (DataManager* data = DataManager::instance.get()) TopUp(data->enemyTemplate, enemies + 1);
  // The hit sounds of a busy moment.
  engine::AudioSource::PrepareClipsAtPoint(24);
}

void BuildLevelScene(const LevelLayout& layout) {
  PlaceManagers();
  BuildLevelWorld(layout);
  SpawnPlayerRing();
  BuildLevelHud();
  GameObject::Create("PoolWarmer").AddComponent<PoolWarmer>();
}

}  // namespace tidewing
