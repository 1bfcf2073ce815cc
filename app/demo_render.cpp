/*
 * Builds a small air-combat scene in code and can run it in a window. BuildRenderDemoScene first
 * fills a Shared with meshes and materials, then places objects through MeshObject, BuildIsland
 * and BuildEffect, and adds the camera last. Movement comes from two components, one circling and
 * one flying straight, which the engine updates. RunRenderDemo sets up the engine and window
 * before it registers and loads the scene, then steps frames until a time limit or a quit and
 * prints the renderer's figures. Positions and seeds are computed from fixed numbers, so the same
 * `busy` gives the same layout.
 */
#include "app/demo_render.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/core.h"
#include "engine/io/resources.h"
#include "engine/render/render.h"

namespace app {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Material;
using engine::Mesh;
using engine::ParticleSystem;
using engine::Resources;
using engine::Texture;
using engine::Vector3;

// Flies a circle, banking into the turn.
class DemoFlyer : public engine::Component {
 public:
  // Its y is added to `height`: the circle lies at centre.y + height.
  Vector3 centre{0.0f};
  float radius = 20.0f;
  float speed = 12.0f;  // units per second
  float phase = 0.0f;   // radians
  float height = 10.0f;

  void Update() override {
    // Speed over radius is the turn rate in radians per second: 12 / 24 gives 0.5, a full circle
    // in about 12.6 s. A larger radius therefore slows the turn, not the flight.
    phase += speed / radius * engine::Time::deltaTime();
    Vector3 pos = centre + Vector3(std::cos(phase) * radius, height, std::sin(phase) * radius);
    // Counter-clockwise seen from above: the plane turns left and rolls left (positive z roll).
    Vector3 forward(-std::sin(phase), 0.0f, std::cos(phase));
    // The heading is the circle's tangent, measured from +z towards +x: at phase 0 the flyer is on
    // the +x side, heads for +z and has yaw 0; a quarter turn later it heads for -x with yaw -90.
    float yaw = std::atan2(forward.x, forward.z) * engine::math::kRad2Deg;
    transform().SetPosition(pos);
    transform().SetEulerAngles(Vector3(0.0f, yaw, 30.0f));
  }
};

// Moves straight on and wraps around the play area.
class DemoBullet : public engine::Component {
 public:
  float speed = 40.0f;
  float range = 90.0f;

  void Update() override {
    Vector3 p = transform().position() + transform().forward() * (speed * engine::Time::deltaTime());
    // Lands just short of the mirrored spot, inside the range, so the bullet does not flip back on
    // the next frame: 90.6 becomes about -88.8. This holds while a step overshoots by less than
    // about 1.8 units; at 40 units per second a 1/60 s step is 0.67.
    if (std::fabs(p.x) > range) p.x = -p.x * 0.98f;
    if (std::fabs(p.z) > range) p.z = -p.z * 0.98f;
    transform().SetPosition(p);
  }
};

// A mesh that does not load is replaced by a plain shape, so callers always go on with something
// to draw.
std::shared_ptr<Mesh> LoadMesh(const char* path, engine::PrimitiveType fallback) {
  auto m = Resources::Load<Mesh>(path);
  return m ? m : Mesh::CreatePrimitive(fallback);
}

// A null `texture` leaves the main texture unset, as for the islands and rocks.
std::shared_ptr<Material> LitMaterial(const char* texture, Color color = Color(1.0f)) {
  auto m = Material::Create("Lit");
  if (texture) m->SetMainTexture(Resources::Load<Texture>(texture));
  m->SetColor(color);
  return m;
}

std::shared_ptr<Material> ParticleMaterial(const char* shader, const char* texture, Color tint) {
  auto m = Material::Create(shader);
  m->SetMainTexture(Resources::Load<Texture>(texture));
  m->SetColor("_TintColor", tint);
  return m;
}

// Takes the pointers by value and moves them on, so one Shared entry can serve many objects. The
// returned reference lets the caller add a component, as the planes and bullets need.
GameObject& MeshObject(const std::string& name, std::shared_ptr<Mesh> mesh,
                       std::shared_ptr<Material> material, Vector3 position, Vector3 scale,
                       Vector3 euler = Vector3(0.0f)) {
  GameObject& go = GameObject::Create(name);
  go.transform().SetPosition(position);
  go.transform().SetLocalScale(scale);
  go.transform().SetEulerAngles(euler);
  go.AddComponent<engine::MeshFilter>().SetSharedMesh(std::move(mesh));
  go.AddComponent<engine::MeshRenderer>().SetSharedMaterial(std::move(material));
  return go;
}

// Must be filled before the builders run. BuildIsland picks from the arrays with % 3, so a change
// of array size has to be made there and in the loading loop too.
struct Shared {
  std::shared_ptr<Mesh> island[3], building[3], rock, turret, radar, fighter, bullet;
  std::shared_ptr<Material> islandMat, buildingMat, rockMat, bulletMat, fireMat, smokeMat, sparkMat;
};

// `size` scales width and depth, and 0.55 of it the height. With size 24 the height scale is 13.2,
// so buildings start at at.y + 3.3 - 0.1 = at.y + 3.2, sunk slightly into the ground.
void BuildIsland(const Shared& s, int kind, Vector3 at, float size, int buildings) {
  MeshObject("Island", s.island[kind % 3], s.islandMat, at, Vector3(size, size * 0.55f, size),
             Vector3(0, kind * 40.0f, 0));
  // Buildings stand on the island's flat top (0.25 of its height above the origin).
  const float top = at.y + 0.25f * size * 0.55f - 0.1f;
  // A sunflower spiral: a turn of about 137.5 degrees per building, with the radius growing as the
  // square root of the index, spreads them evenly. For size 24 the radius runs from 2.2 at i = 0
  // to 8.4 at i = 8.
  for (int i = 0; i < buildings; ++i) {
    float a = i * 2.39996f, r = size * 0.12f * std::sqrt(static_cast<float>(i) + 0.6f);
    Vector3 p = at + Vector3(std::cos(a) * r, 0.0f, std::sin(a) * r);
    p.y = top;
    // (i * 7) % 5 runs 0, 2, 4, 1, 3 and repeats, so neighbours differ: 2.5, 4.5, 6.5, 3.5, 5.5.
    float h = 2.5f + static_cast<float>((i * 7) % 5);
    MeshObject("Building", s.building[i % 3], s.buildingMat, p, Vector3(2.6f, h, 2.6f),
               Vector3(0, i * 23.0f, 0));
  }
}

// Fire sits on the root, smoke and sparks on child objects, so the caller can reach the whole
// effect from the returned root.
GameObject& BuildEffect(const Shared& s, Vector3 at, uint32_t seed) {
  GameObject& root = GameObject::Create("Explosion");
  root.transform().SetPosition(at);
  auto& fire = root.AddComponent<ParticleSystem>();
  fire.randomSeed = seed;
  fire.material = s.fireMat;
  fire.duration = 1.0f;
  // With no steady rate, the burst of 28 at time 0 is the source of the fire.
  fire.emissionRate = 0.0f;
  fire.bursts = {{0.0f, 28}};
  fire.shape = engine::ParticleShape::Sphere;
  fire.shapeRadius = 0.8f;
  fire.startLifetime = {0.6f, 1.3f};
  fire.startSpeed = {1.5f, 6.0f};
  fire.startSize = {2.5f, 4.5f};
  fire.startRotation = {0.0f, 360.0f};
  fire.angularVelocity = {-90.0f, 90.0f};
  fire.drag = 1.5f;
  fire.sizeOverLifetime = engine::Curve(0.6f, 1.5f);
  fire.colorOverLifetime = engine::Gradient(
      {{0.0f, Color(1, 1, 1, 1)}, {0.5f, Color(1, 0.8f, 0.6f, 0.8f)}, {1.0f, Color(0.6f, 0.2f, 0.1f, 0.0f)}});

  GameObject& smokeGo = GameObject::Create("Smoke");
  smokeGo.transform().SetParent(&root.transform(), false);
  auto& smoke = smokeGo.AddComponent<ParticleSystem>();
  // Derived seeds keep the three systems from sharing one random sequence while staying
  // repeatable: 11 gives 34 here and 82 for the sparks.
  smoke.randomSeed = seed * 3 + 1;
  smoke.material = s.smokeMat;
  smoke.simulationSpace = engine::ParticleSpace::World;
  // A steady stream, unlike the two bursts: with lives of 1.5 to 2.5 s, some 21 to 35 puffs are
  // alive once it settles.
  smoke.emissionRate = 14.0f;
  smoke.shape = engine::ParticleShape::Sphere;
  smoke.shapeRadius = 1.0f;
  smoke.startLifetime = {1.5f, 2.5f};
  smoke.startSpeed = {0.5f, 1.5f};
  smoke.startSize = {2.0f, 3.5f};
  smoke.startRotation = {0.0f, 360.0f};
  // Negative, so the smoke drifts up while the sparks, at 1.0, fall.
  smoke.gravityModifier = -0.08f;
  smoke.sizeOverLifetime = engine::Curve(0.8f, 2.2f);
  // Alpha is 0 at both ends: a puff fades in over the first fifth of its life and then out,
  // instead of popping.
  smoke.colorOverLifetime = engine::Gradient({{0.0f, Color(0.5f, 0.45f, 0.4f, 0.0f)},
                                              {0.2f, Color(0.45f, 0.42f, 0.4f, 0.7f)},
                                              {1.0f, Color(0.3f, 0.3f, 0.3f, 0.0f)}});

  GameObject& sparkGo = GameObject::Create("Sparks");
  sparkGo.transform().SetParent(&root.transform(), false);
  auto& sparks = sparkGo.AddComponent<ParticleSystem>();
  sparks.randomSeed = seed * 7 + 5;
  sparks.material = s.sparkMat;
  sparks.duration = 1.0f;
  sparks.emissionRate = 0.0f;
  sparks.bursts = {{0.0f, 24}};
  sparks.shape = engine::ParticleShape::Point;
  sparks.startLifetime = {0.4f, 0.9f};
  sparks.startSpeed = {8.0f, 16.0f};
  sparks.startSize = {0.25f, 0.45f};
  sparks.gravityModifier = 1.0f;
  sparks.lengthScale = 0.08f;
  sparks.colorOverLifetime = engine::Gradient(Color(1, 0.95f, 0.7f, 1), Color(1, 0.5f, 0.1f, 0));
  return root;
}

}  // namespace

void BuildRenderDemoScene(bool busy) {
  // Has to precede the first Resources::Load below.
  engine::render::RegisterResourceLoaders();
  Shared s;
  const engine::PrimitiveType cube = engine::PrimitiveType::Cube;
  for (int i = 0; i < 3; ++i) {
    s.island[i] = LoadMesh(("Models/Island_" + std::to_string(i)).c_str(), cube);
    s.building[i] = LoadMesh(("Models/Building_" + std::to_string(i)).c_str(), cube);
  }
  s.rock = LoadMesh("Models/Rock", engine::PrimitiveType::Sphere);
  s.turret = LoadMesh("Models/Turret", cube);
  s.radar = LoadMesh("Models/Radar", cube);
  s.fighter = LoadMesh("Models/Fighter", cube);
  s.bullet = LoadMesh("Models/Missile", cube);
  s.islandMat = LitMaterial(nullptr);
  s.buildingMat = LitMaterial("Textures/Building");
  s.rockMat = LitMaterial(nullptr, Color(0.85f, 0.82f, 0.78f, 1.0f));
  s.bulletMat = Material::Create("Particles/Additive");
  s.bulletMat->SetColor("_TintColor", Color(1.0f, 0.8f, 0.4f, 0.5f));
  s.fireMat = ParticleMaterial("Particles/Additive", "Textures/Explosion", Color(0.5f, 0.5f, 0.5f, 0.5f));
  s.smokeMat = ParticleMaterial("Particles/Alpha Blended", "Textures/Smoke", Color(0.5f, 0.5f, 0.5f, 0.5f));
  s.sparkMat = ParticleMaterial("Particles/Additive", "Textures/Spark", Color(0.5f, 0.5f, 0.5f, 0.5f));

  engine::RenderSettings::SetAmbientLight(Color(0.42f, 0.46f, 0.52f, 1.0f));
  engine::RenderSettings::SetAmbientIntensity(1.0f);

  GameObject& sun = GameObject::Create("Sun");
  sun.transform().SetEulerAngles(Vector3(50.0f, 30.0f, 0.0f));
  auto& light = sun.AddComponent<engine::Light>();
  light.color = Color(1.0f, 0.96f, 0.88f, 1.0f);
  light.intensity = 0.85f;

  // The sea: one grid, animated in the shader, its cells about as large as a level's sea's (10 m). Finer
  // cells buy nothing seen from the level camera and cost a software rasteriser many partly covered blocks.
  auto oceanMat = Material::Create("Ocean");
  // 700 / 72 gives cells of about 9.7 m.
  MeshObject("Ocean", Mesh::CreateGrid(700.0f, 72), oceanMat, Vector3(0.0f), Vector3(1.0f));

  BuildIsland(s, 0, Vector3(0.0f, 0.0f, 8.0f), 24.0f, busy ? 9 : 7);
  MeshObject("Rock", s.rock, s.rockMat, Vector3(-22.0f, -0.2f, -8.0f), Vector3(2.5f));
  MeshObject("Rock", s.rock, s.rockMat, Vector3(26.0f, -0.3f, 24.0f), Vector3(1.8f), Vector3(0, 70, 0));
  MeshObject("Radar", s.radar, s.rockMat, Vector3(-4.0f, 1.0f, 16.0f), Vector3(2.5f));

  const char* skins[] = {"PlaneTextures/Plane_0", "PlaneTextures/Plane_1", "PlaneTextures/Plane_2",
                         "PlaneTextures/Plane_3", "PlaneTextures/Plane_4"};
  // Must not exceed the number of entries in `skins`, which the loop indexes.
  const int planes = busy ? 5 : 1;
  for (int i = 0; i < planes; ++i) {
    // The origin is just a starting value: DemoFlyer sets the position when it updates.
    GameObject& plane = MeshObject("Plane", s.fighter, LitMaterial(skins[i]), Vector3(0.0f), Vector3(2.4f));
    auto& flyer = plane.AddComponent<DemoFlyer>();
    flyer.centre = Vector3(0.0f, 0.0f, 4.0f);
    // Radii of 24 to 48 and heights of 9 to 13 keep the planes on separate circles. At equal speed
    // the outer ones turn more slowly: 0.5 rad/s for the first, 0.25 for the fifth.
    flyer.radius = 24.0f + 6.0f * i;
    flyer.phase = -1.9f + i * 1.3f;
    flyer.height = 9.0f + i;
  }

  BuildEffect(s, Vector3(17.0f, 1.5f, -10.0f), 11);

  if (busy) {
    // The rest of a level: two more islands with buildings, turrets, rocks.
    BuildIsland(s, 1, Vector3(-60.0f, 0.0f, 50.0f), 26.0f, 8);
    BuildIsland(s, 2, Vector3(65.0f, 0.0f, 45.0f), 22.0f, 8);
    // Steps of 0.785 rad are about 45 degrees, so eight close the ring. Turrets circle the first
    // island's centre (z = 8); rocks lie on a wide ellipse around the origin.
    for (int i = 0; i < 8; ++i) {
      float a = i * 0.785f;
      MeshObject("Turret", s.turret, s.rockMat, Vector3(std::cos(a) * 9.0f, 1.2f, 8.0f + std::sin(a) * 9.0f),
                 Vector3(1.8f), Vector3(0, i * 45.0f, 0));
      MeshObject("Rock", s.rock, s.rockMat, Vector3(std::cos(a) * 80.0f, -0.3f, std::sin(a) * 70.0f),
                 Vector3(2.0f));
    }
    // Distances run from 10 to 74, inside DemoBullet's range, so no bullet starts out wrapping.
    for (int i = 0; i < 200; ++i) {
      float a = i * 0.731f, r = 10.0f + (i % 17) * 4.0f;
      GameObject& b = MeshObject("Bullet", s.bullet, s.bulletMat,
                                 Vector3(std::cos(a) * r, 8.0f + (i % 5), std::sin(a) * r), Vector3(1.5f),
                                 Vector3(0, i * 37.0f, 0));
      b.AddComponent<DemoBullet>();
    }
    // Starts at 1 because the effect built above is the first of 20. Delays run from 0 to 1.75 s
    // in steps of 0.25.
    for (int i = 1; i < 20; ++i) {
      float a = i * 1.1f, r = 15.0f + (i % 6) * 9.0f;
      GameObject& fx = BuildEffect(s, Vector3(std::cos(a) * r, 2.0f + (i % 3) * 3.0f, std::sin(a) * r),
                                   static_cast<uint32_t>(100 + i));
      // Staggered so that the bursts do not all go off together.
      for (ParticleSystem* p : fx.GetComponentsInChildren<ParticleSystem>()) p->startDelay = (i % 8) * 0.25f;
    }
  }

  // The level camera's view: pitched down 50 degrees, looking north over the island.
  GameObject& camGo = GameObject::Create("Main Camera");
  camGo.tag = "MainCamera";
  // The rotation comes first because the position is worked out from forward(): the camera backs
  // away from (0, 0, 6) along its own view. At 62 units that puts it about 47.5 up and at z = -34.
  camGo.transform().SetEulerAngles(Vector3(50.0f, 0.0f, 0.0f));
  camGo.transform().SetPosition(Vector3(0.0f, 0.0f, 6.0f) -
                                camGo.transform().forward() * (busy ? 95.0f : 62.0f));
  auto& cam = camGo.AddComponent<engine::Camera>();
  cam.fieldOfView = 50.0f;
  cam.farClipPlane = 600.0f;
  cam.nearClipPlane = 0.5f;
  cam.backgroundColor = Color(0.55f, 0.72f, 0.9f, 1.0f);
}

int RunRenderDemo(const RenderDemoOptions& options) {
  engine::EngineOptions eo;
  // A screenshot forces fixed steps too, so the picture shows the same moment of the scene on each
  // run.
  eo.fixedFrameTime = options.fixedDt || !options.screenshot.empty();
  engine::Engine engine(eo);
  engine::render::WindowOptions wo;
  wo.title = "Tidewing: Air Combat - render demo";
  wo.width = options.width;
  wo.height = options.height;
  wo.fullScreen = options.fullScreen;
  wo.hidden = options.hidden;
  wo.pollEvents = true;
  wo.vsync = !options.fixedDt;
  wo.drawToWindow = true;
  if (!engine::render::OpenWindow(wo)) return 1;
  // `busy` is captured by value, so the builder does not depend on `options`.
  engine.RegisterScene("RenderDemo", [busy = options.busy] { BuildRenderDemoScene(busy); });
  engine.LoadScene("RenderDemo");
  engine.Frame();  // the scene switch happens at the end of this frame

  // A given time wins; otherwise a screenshot run gets 1.5 s, and 0 means no limit.
  const double limit = options.seconds > 0.0 ? options.seconds : (options.screenshot.empty() ? 0.0 : 1.5);
  double frameTime = engine.options().frameTime;
  while (!engine.quitRequested()) {
    double now = engine::Time::timeAsDouble();
    // Looks one frame ahead, because the capture must be requested before the frame it shows. With
    // 1/60 s steps and a limit of 1.5, the frame begun at 1.48333 is the last; the 1e-9 absorbs
    // rounding in the summed time.
    bool last = limit > 0.0 && now + frameTime >= limit - 1e-9;
    if (last && !options.screenshot.empty()) engine::ScreenCapture::CaptureScreenshot(options.screenshot);
    engine.Frame();
    if (last) break;
  }
  engine::render::FrameStats st = engine::render::GetFrameStats();
  std::printf(
      "render demo: %lld frames, last frame %d draw calls (%d mesh batches, %d particle, %d 2D), "
      "%lld triangles, %d particles\n",
      st.frames, st.drawCalls, st.batches3D, st.particleDraws, st.uiDraws, st.triangles, st.particlesDrawn);
  return 0;
}

int RunRenderDemo(int argc, char** argv) {
  RenderDemoOptions o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Consumes the following argument by advancing `i`. At the end of the line it gives "", which
    // leaves the window size alone, sets seconds to 0 or asks for no screenshot.
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--windowed") {
      int w = 0, h = 0;
      if (std::sscanf(next(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0) {
        o.width = w;
        o.height = h;
      }
    } else if (a == "--fullscreen") {
      o.fullScreen = true;
    } else if (a == "--hidden") {
      o.hidden = true;
    } else if (a == "--seconds") {
      o.seconds = std::atof(next());
    } else if (a == "--fixed-dt") {
      o.fixedDt = true;
    } else if (a == "--busy") {
      o.busy = true;
    } else if (a == "--screenshot") {
      o.screenshot = next();
    }
  }
  return RunRenderDemo(o);
}

}  // namespace app
