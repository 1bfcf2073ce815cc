// engine/render: window and GL context, textures, meshes, shaders and materials, cameras, lights, mesh
// renderers, particles, the screen with render scale and capture, and a 2D draw list for the UI. Works as
// data when headless.
#pragma once

// Conventions
// - Frame: the engine's left-handed frame (X right, Y up, Z forward). Only the view matrix flips Z for GL;
// meshes,
//   transforms and every function here use the engine frame.
// - Winding: a triangle's front face shows its corners clockwise to a viewer in front of it. Equivalently,
//   cross(b - a, c - a) (the usual component formula) points out of the front face; RecalculateNormals uses
//   that. Back faces are culled.
// - Textures: pixel (0, 0) is the bottom-left corner; texture coordinate (0, 0) is the bottom-left too. PNG
// files
//   (rows top first) are flipped on load and on save.
// - Screen and 2D coordinates: pixels of the render size (Screen::width() x Screen::height()), origin at the
//   bottom-left.
// - Headless: nothing here needs a window. Without render::OpenWindow no GL call is made; cameras, renderers
// and
//   materials are plain data, particles still simulate (in the AfterLateUpdate phase), captures give blank
//   frames.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

namespace render {
class RenderSystem;  // the subsystem behind the components (engine/render/render_system.h)
class Device;        // the GL back end

// The engine's shared value types, under the names the renderer has always used.
using Bounds = engine::Bounds;
using Ray = engine::Ray;
}  // namespace render

// 8-bit RGBA colour, the storage format of textures.
struct Color32 {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Color32&) const = default;
  static Color32 From(const Color& c);
  Color ToColor() const { return Color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f); }
};

// ---------------------------------------------------------------------------------------------------------------
// Textures

enum class FilterMode { Point, Bilinear, Trilinear };
enum class TextureWrapMode { Repeat, Clamp };

// A 2D RGBA8 image kept on the CPU; Apply() sends changed pixels to the GPU the next time it is drawn.
// Thread-safe to create and load on a worker thread; the GPU side is touched on the main thread only.
class Texture {
 public:
  // width x height pixels of transparent black (sizes below 1 become 1).
  Texture(int width, int height);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  static std::shared_ptr<Texture> Create(int width, int height, Color fill = Color(0, 0, 0, 0));
  // `rgba` holds width * height * 4 bytes, bottom row first (the font atlas, generated images). Null when the
  // sizes do not match.
  static std::shared_ptr<Texture> FromPixels(int width, int height, const uint8_t* rgba, size_t byteCount);
  // PNG (or any format stb_image reads) from a file or memory; null and an error line when it cannot be read.
  static std::shared_ptr<Texture> LoadFile(const std::filesystem::path& path);
  static std::shared_ptr<Texture> Decode(const uint8_t* bytes, size_t byteCount,
                                         std::string_view nameForLog = {});

  std::string name;
  FilterMode filterMode = FilterMode::Bilinear;
  TextureWrapMode wrapMode = TextureWrapMode::Repeat;
  bool mipmaps = true;

  int width() const { return width_; }
  int height() const { return height_; }
  // Unique for the life of the process (textures are compared by it, e.g. "the texture painted last").
  uint64_t id() const { return id_; }

  // Coordinates outside the image are clamped (reads) or ignored (writes).
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, const Color& c);
  Color32 GetPixel32(int x, int y) const;
  void SetPixel32(int x, int y, Color32 c);
  // Bilinear read at texture coordinates u, v in 0..1 (repeating or clamped by wrapMode).
  Color GetPixelBilinear(float u, float v) const;
  // Row-major, bottom row first.
  std::vector<Color> GetPixels() const;
  // Ignored (error logged) unless it holds width * height colours.
  void SetPixels(const std::vector<Color>& pixels);
  const std::vector<Color32>& pixels32() const { return pixels_; }
  std::vector<Color32>& mutablePixels32() { return pixels_; }
  // Changes the size; the pixels become transparent black.
  void Resize(int width, int height);
  // Marks the pixels as changed so that the GPU copy is refreshed before the next draw.
  void Apply(bool updateMipmaps = true);

  bool SavePng(const std::filesystem::path& path) const;
  std::vector<uint8_t> EncodePng() const;

  // Internal: bumped by Apply.
  uint64_t version() const { return version_; }

 private:
  friend class render::Device;
  int width_ = 1, height_ = 1;
  uint64_t id_ = 0;
  uint64_t version_ = 1;
  std::vector<Color32> pixels_;
  // The GPU copy: a slot in the device's texture table, valid while the device generation matches.
  mutable uint32_t gpuSlot_ = 0;
  mutable uint32_t gpuGeneration_ = 0;
};

// ---------------------------------------------------------------------------------------------------------------
// Meshes

enum class PrimitiveType { Cube, Quad, Plane, Sphere };

// Triangle mesh: per-vertex positions plus optional normals, tangents, texture coordinates and colours (each
// either empty or as long as the vertices), and an index list of triangles (three per triangle, clockwise
// front faces). Plain data: build it on any thread, it is sent to the GPU when first drawn after a change.
class Mesh {
 public:
  Mesh() : id_(NextId()) {}
  explicit Mesh(std::string n) : name(std::move(n)), id_(NextId()) {}
  ~Mesh();
  Mesh(const Mesh& other);
  Mesh& operator=(const Mesh&) = delete;

  std::string name;

  const std::vector<Vector3>& vertices() const { return vertices_; }
  const std::vector<Vector3>& normals() const { return normals_; }
  const std::vector<Vector4>& tangents() const { return tangents_; }
  const std::vector<Vector2>& uv() const { return uv_; }
  const std::vector<Color>& colors() const { return colors_; }
  const std::vector<int>& triangles() const { return triangles_; }
  int vertexCount() const { return static_cast<int>(vertices_.size()); }

  void SetVertices(std::vector<Vector3> v);
  void SetNormals(std::vector<Vector3> n);
  void SetTangents(std::vector<Vector4> t);
  void SetUVs(std::vector<Vector2> uv);
  void SetColors(std::vector<Color> c);
  // Indices must be below vertexCount when drawn; a mesh with bad indices is skipped with one error line.
  void SetTriangles(std::vector<int> t);
  // Removes every vertex, index and channel (the name and the dynamic flag stay).
  void Clear();
  // Trade a channel with the caller's list: the mesh takes `v` and hands back its old list, capacity and all,
  // so a mesh rebuilt every frame reuses two sets of buffers instead of allocating new ones.
  void SwapVertices(std::vector<Vector3>& v);
  void SwapUVs(std::vector<Vector2>& uv);
  void SwapColors(std::vector<Color>& c);
  void SwapTriangles(std::vector<int>& t);

  // Smooth normals from the triangles (area weighted), outward for clockwise front faces.
  void RecalculateNormals();
  // Tangents (xyz, w = handedness) from positions, normals and texture coordinates.
  void RecalculateTangents();
  void RecalculateBounds();
  // Hint that the mesh changes often (uploaded into a streaming buffer).
  void MarkDynamic() { dynamic_ = true; }
  bool isDynamic() const { return dynamic_; }
  // Accepted for familiarity; the mesh is already in its final form.
  void Optimize() {}

  // Local-space bounds, set by RecalculateBounds (and by SetVertices).
  render::Bounds bounds;

  uint64_t id() const { return id_; }
  uint64_t version() const { return version_; }

  // Built-in shapes with normals and texture coordinates: a unit cube, a unit quad facing -Z (toward a
  // default camera), a 10 x 10 plane facing +Y, a sphere of diameter 1.
  static std::shared_ptr<Mesh> CreatePrimitive(PrimitiveType type);
  // A `cells` x `cells` grid of size x size facing +Y, centred on the origin (the ocean surface).
  static std::shared_ptr<Mesh> CreateGrid(float size, int cells);
  // Wavefront OBJ subset: v (with optional r g b vertex colours), vt, vn, f (triangles, quads and polygons,
  // with v, v/vt, v//vn, v/vt/vn and negative indices), o/g (merged into one mesh). Null and an error line on
  // failure.
  static std::shared_ptr<Mesh> LoadObj(const std::filesystem::path& path);
  static std::shared_ptr<Mesh> ParseObj(std::string_view text, std::string_view name = "mesh");

 private:
  friend class render::Device;
  static uint64_t NextId();
  void Touch() { ++version_; }
  std::vector<Vector3> vertices_;
  std::vector<Vector3> normals_;
  std::vector<Vector4> tangents_;
  std::vector<Vector2> uv_;
  std::vector<Color> colors_;
  std::vector<int> triangles_;
  bool dynamic_ = false;
  uint64_t id_;
  uint64_t version_ = 1;
  // The GPU copy: a slot in the device's mesh table, valid while the device generation matches.
  mutable uint32_t gpuSlot_ = 0;
  mutable uint32_t gpuGeneration_ = 0;
};

// ---------------------------------------------------------------------------------------------------------------
// Shaders and materials

// Where a material draws: opaque first (depth tested and written), then transparent (alpha blended, far to
// near, no depth write), then additive (added light, no depth write).
enum class RenderQueue { Opaque = 2000, Transparent = 3000, Additive = 3100 };

// A built-in shader, found by name. Known names:
//   "Unlit/Texture"            texture x _Color (opaque)
//   "Unlit/Color"              _Color x vertex colour (opaque)
//   "Unlit/Transparent"        texture x _Color x vertex colour (alpha blended)
//   "Lit"                      directional lights + ambient; texture x _Color x vertex colour ("Lit/Diffuse"
//   too) "Particles/Alpha Blended"  2 x _TintColor x vertex colour x texture (alpha blended)
//   "Particles/Additive"       2 x _TintColor x vertex colour x texture (additive)
//   "Ocean"                    animated waves: _Color (deep), _ShallowColor, _FoamColor, _SpecColor,
//   _WaveScale,
//                              _WaveSpeed, _WaveHeight (the object's scale does not change the wave size)
class Shader {
 public:
  // Null when no shader has that name.
  static std::shared_ptr<Shader> Find(std::string_view name);
  static std::vector<std::string> Names();

  const std::string& name() const { return name_; }
  RenderQueue renderQueue() const { return queue_; }
  // The colour `Material::color` reads and writes ("_Color", or "_TintColor" for the particle shaders).
  const std::string& mainColorProperty() const { return mainColor_; }
  // Property defaults: colours and floats a material of this shader starts with.
  const std::vector<std::pair<std::string, Color>>& colorDefaults() const { return colors_; }
  const std::vector<std::pair<std::string, float>>& floatDefaults() const { return floats_; }
  int index() const { return index_; }

  // Internal: built by the shader library.
  Shader(int index, std::string name, RenderQueue queue, std::string mainColor,
         std::vector<std::pair<std::string, Color>> colors, std::vector<std::pair<std::string, float>> floats)
      : index_(index),
        name_(std::move(name)),
        queue_(queue),
        mainColor_(std::move(mainColor)),
        colors_(std::move(colors)),
        floats_(std::move(floats)) {}

 private:
  int index_;
  std::string name_;
  RenderQueue queue_;
  std::string mainColor_;
  std::vector<std::pair<std::string, Color>> colors_;
  std::vector<std::pair<std::string, float>> floats_;
};

// Shader plus property values. Copying a material copies every property (a new, independent material).
class Material {
 public:
  // An unknown shader name logs an error and falls back to "Unlit/Color" (drawn magenta).
  explicit Material(std::string_view shaderName = "Unlit/Texture");
  explicit Material(std::shared_ptr<Shader> shader);
  Material(const Material& other);
  Material& operator=(const Material&) = delete;
  static std::shared_ptr<Material> Create(std::string_view shaderName);
  static std::shared_ptr<Material> Copy(const Material& other) { return std::make_shared<Material>(other); }

  std::string name;

  const std::shared_ptr<Shader>& shader() const { return shader_; }
  // Keeps property values; properties the new shader has and the material lacks take the shader's defaults.
  void SetShader(std::shared_ptr<Shader> shader);
  // Copies every property (colours, floats, textures, offset and scale) of `other`; the shader stays.
  void CopyPropertiesFromMaterial(const Material& other);

  // The shader's main colour (see Shader::mainColorProperty).
  Color color() const;
  void SetColor(const Color& c);
  const std::shared_ptr<Texture>& mainTexture() const { return mainTexture_; }
  void SetMainTexture(std::shared_ptr<Texture> t) { mainTexture_ = std::move(t); }
  Vector2 mainTextureOffset() const { return offset_; }
  void SetMainTextureOffset(const Vector2& o) { offset_ = o; }
  Vector2 mainTextureScale() const { return scale_; }
  void SetMainTextureScale(const Vector2& s) { scale_ = s; }

  // Named properties ("_TintColor", "_Color", ...). Reading a property the material does not have gives
  // transparent black (colours) or 0 (floats); setting one adds it.
  bool HasProperty(std::string_view name) const;
  Color GetColor(std::string_view name) const;
  void SetColor(std::string_view name, const Color& c);
  float GetFloat(std::string_view name) const;
  void SetFloat(std::string_view name, float v);
  // "_MainTex" is the main texture.
  std::shared_ptr<Texture> GetTexture(std::string_view name) const;
  void SetTexture(std::string_view name, std::shared_ptr<Texture> t);

  // Defaults to the shader's queue.
  RenderQueue renderQueue() const { return queue_; }
  void SetRenderQueue(RenderQueue q) { queue_ = q; }

  uint64_t id() const { return id_; }
  const std::vector<std::pair<std::string, Color>>& colorProperties() const { return colors_; }
  const std::vector<std::pair<std::string, float>>& floatProperties() const { return floats_; }

 private:
  void ApplyShaderDefaults();
  std::shared_ptr<Shader> shader_;
  std::vector<std::pair<std::string, Color>> colors_;
  std::vector<std::pair<std::string, float>> floats_;
  std::vector<std::pair<std::string, std::shared_ptr<Texture>>> textures_;
  std::shared_ptr<Texture> mainTexture_;
  Vector2 offset_{0.0f};
  Vector2 scale_{1.0f};
  RenderQueue queue_ = RenderQueue::Opaque;
  uint64_t id_;
};

// ---------------------------------------------------------------------------------------------------------------
// Scene-wide settings

class RenderSettings {
 public:
  // Ambient light = ambientLight x ambientIntensity, added to every lit surface. Defaults: (0.2, 0.2,
  // 0.2), 1.
  static Color ambientLight();
  static void SetAmbientLight(const Color& c);
  static float ambientIntensity();
  static void SetAmbientIntensity(float intensity);
};

// ---------------------------------------------------------------------------------------------------------------
// Components

enum class CameraClearFlags { SolidColor, Depth, Nothing };

// Renders the layers in `cullingMask` (bit 1 << GameObject::layer) from its transform, looking along +Z.
// Several cameras draw in increasing `depth` (ties in creation order) into the same screen.
class Camera : public Component {
 public:
  bool orthographic = false;
  float fieldOfView = 60.0f;      // vertical, degrees
  float orthographicSize = 5.0f;  // half the view height in world units
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
  float depth = 0.0f;
  uint32_t cullingMask = 0xFFFFFFFFu;
  // Normalised viewport: x, y, width, height in 0..1 of the screen (origin bottom-left).
  Vector4 rect{0.0f, 0.0f, 1.0f, 1.0f};

  // The first enabled camera whose object is tagged "MainCamera"; null when there is none.
  static Camera* main();
  // Enabled cameras in drawing order.
  static std::vector<Camera*> allCameras();

  float aspect() const;
  // Pixel rectangle of the viewport on the screen.
  Vector4 pixelRect() const;
  // The engine-frame view (world to camera, +Z forward) and the GL projection with the Z flip folded in.
  Matrix4 worldToCameraMatrix() const;
  Matrix4 projectionMatrix() const;
  Matrix4 viewProjectionMatrix() const;  // GL clip space from world space
  // Screen points are pixels from the bottom-left; z is the distance along the view direction.
  Vector3 WorldToScreenPoint(const Vector3& world) const;
  Vector3 WorldToViewportPoint(const Vector3& world) const;
  Vector3 ScreenToWorldPoint(const Vector3& screen) const;
  Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
  render::Ray ScreenPointToRay(const Vector2& screen) const;
  render::Ray ViewportPointToRay(const Vector2& viewport) const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class render::RenderSystem;
  uint64_t order_ = 0;
};

enum class LightType { Directional };

// A directional light shining along its transform's forward (+Z). Up to four lights affect lit materials.
class Light : public Component {
 public:
  LightType type = LightType::Directional;
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  float intensity = 1.0f;
  uint32_t cullingMask = 0xFFFFFFFFu;

  Vector3 direction() const;
  void OnEnable() override;
  void OnDisable() override;
};

// Holds the mesh a MeshRenderer on the same object draws.
class MeshFilter : public Component {
 public:
  // The shared mesh (may be null).
  const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
  void SetSharedMesh(std::shared_ptr<Mesh> m) { mesh_ = std::move(m); }
  void SetMesh(std::shared_ptr<Mesh> m) { mesh_ = std::move(m); }
  // The mesh to edit: creates an empty one when there is none.
  std::shared_ptr<Mesh> mesh();

 private:
  std::shared_ptr<Mesh> mesh_;
};

// Something drawn with one material. `enabled` (the component flag) switches drawing on and off.
class Renderer : public Component {
 public:
  // The material as shared with others (may be null: nothing is drawn).
  const std::shared_ptr<Material>& sharedMaterial() const { return material_; }
  void SetSharedMaterial(std::shared_ptr<Material> m) {
    material_ = std::move(m);
    instanced_ = false;
  }
  // This renderer's own material: the first call replaces a shared material by a copy used by this renderer
  // alone, so that changing it leaves other objects alone.
  std::shared_ptr<Material> material();
  void SetMaterial(std::shared_ptr<Material> m) { SetSharedMaterial(std::move(m)); }

  // Lower draws first within the transparent queues.
  int sortingOrder = 0;

  // World-space bounds (empty box at the position when there is nothing to draw).
  virtual render::Bounds bounds() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  std::shared_ptr<Material> material_;
  bool instanced_ = false;
};

// Draws the mesh of the MeshFilter on its object.
class MeshRenderer : public Renderer {
 public:
  render::Bounds bounds() const override;
};

// ---------------------------------------------------------------------------------------------------------------
// Particles

struct FloatRange {
  float min = 0.0f, max = 0.0f;
  FloatRange() = default;
  FloatRange(float v) : min(v), max(v) {}  // NOLINT: a single value reads naturally as a constant
  FloatRange(float lo, float hi) : min(lo), max(hi) {}
};

// Colour over 0..1, linear between keys (sorted by time); no keys reads as opaque white.
struct Gradient {
  struct Key {
    float time;
    Color color;
  };
  std::vector<Key> keys;
  Gradient() = default;
  Gradient(std::vector<Key> k) : keys(std::move(k)) {}  // NOLINT
  Gradient(const Color& from, const Color& to) : keys{{0.0f, from}, {1.0f, to}} {}
  Color Evaluate(float t) const;
};

// Value over 0..1, linear between keys (sorted by time); no keys reads as 1.
struct Curve {
  struct Key {
    float time;
    float value;
  };
  std::vector<Key> keys;
  Curve() = default;
  Curve(std::vector<Key> k) : keys(std::move(k)) {}  // NOLINT
  Curve(float from, float to) : keys{{0.0f, from}, {1.0f, to}} {}
  float Evaluate(float t) const;
};

enum class ParticleShape { Point, Sphere, Hemisphere, Cone, Box };
enum class ParticleSpace { Local, World };

struct ParticleBurst {
  float time = 0.0f;  // seconds into the cycle
  int count = 10;
};

// An emitter of camera-facing quads. Simulated once per frame after LateUpdate (headless too), drawn in
// batches by material. Play/Stop/Emit affect this system and, by default, the systems on its child objects.
class ParticleSystem : public Component {
 public:
  struct Particle {
    Vector3 position{0.0f};  // in the simulation space
    Vector3 velocity{0.0f};
    float age = 0.0f;
    float lifetime = 1.0f;
    float startSize = 1.0f;
    Color startColor{1.0f};
    float rotation = 0.0f;  // degrees about the view axis
    float angularVelocity = 0.0f;
  };

  // Main.
  float duration = 5.0f;
  bool loop = true;
  bool playOnAwake = true;  // plays every time the object becomes active
  float startDelay = 0.0f;
  FloatRange startLifetime{5.0f};
  FloatRange startSpeed{5.0f};
  FloatRange startSize{1.0f};
  FloatRange startRotation{0.0f};    // degrees
  FloatRange angularVelocity{0.0f};  // degrees per second
  Color startColor{1.0f, 1.0f, 1.0f, 1.0f};
  float gravityModifier = 0.0f;  // multiples of 9.81 m/s² down the world's Y
  float drag = 0.0f;             // fraction of the velocity lost per second
  ParticleSpace simulationSpace = ParticleSpace::Local;
  int maxParticles = 1000;
  bool useUnscaledTime = false;
  // Emission: particles per second while playing (0 switches continuous emission off) and bursts per cycle.
  float emissionRate = 10.0f;
  std::vector<ParticleBurst> bursts;
  // Shape: where particles start and which way they fly (along +Z of the object for the cone).
  ParticleShape shape = ParticleShape::Cone;
  float shapeRadius = 1.0f;
  float shapeAngle = 25.0f;  // cone half angle, degrees
  Vector3 shapeBox{1.0f};
  // Over lifetime (multiplied with the start values).
  Gradient colorOverLifetime;
  Curve sizeOverLifetime;
  // Drawing: camera-facing quads with this material (e.g. "Particles/Additive"); null draws nothing.
  // Stretched particles are lengthened along their velocity by `lengthScale` (0: square).
  std::shared_ptr<Material> material;
  float lengthScale = 0.0f;
  int sortingOrder = 0;
  // Seeds this system's own random numbers (the engine-wide generator is left alone).
  uint32_t randomSeed = 0;

  void Play(bool withChildren = true);
  // Stops emitting; living particles finish their lives unless `clear`.
  void Stop(bool withChildren = true, bool clear = false);
  void Pause(bool withChildren = true);
  void Clear(bool withChildren = true);
  // Emits `count` particles at once (also while stopped).
  void Emit(int count);
  // Advances the simulation by `dt` seconds (the frame hook calls it with the frame time).
  void Simulate(float dt);

  bool isPlaying() const { return playing_ && !paused_; }
  bool isPaused() const { return paused_; }
  bool isStopped() const { return !playing_ && particles_.empty(); }
  bool isEmitting() const { return playing_ && !paused_ && emitting_; }
  bool IsAlive() const { return playing_ || !particles_.empty(); }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  float time() const { return time_; }
  const std::vector<Particle>& particles() const { return particles_; }
  // World-space centre of a particle.
  Vector3 WorldPosition(const Particle& p) const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void EmitOne();
  void Seed();
  float Rand01();
  float RandRange(const FloatRange& r) { return r.min + (r.max - r.min) * Rand01(); }
  template <class Fn>
  void ForSelfAndChildren(bool withChildren, Fn fn);

  std::vector<Particle> particles_;
  bool playing_ = false;
  bool paused_ = false;
  bool emitting_ = false;
  float time_ = 0.0f;
  float delayLeft_ = 0.0f;
  float emitAccumulator_ = 0.0f;
  uint32_t rng_ = 0;
  uint32_t appliedSeed_ = 0;
  bool seeded_ = false;
};

// ---------------------------------------------------------------------------------------------------------------
// Screen

class Screen {
 public:
  // The render size in pixels: the window's drawable size, or the size chosen with SetResolution.
  static int width();
  static int height();
  // Dots per inch of the display (96 when unknown or headless).
  static float dpi();
  static bool fullScreen();
  static void SetFullScreen(bool fullScreen);
  // Renders the scene at width x height and scales the picture up to the window (keeping its aspect, with
  // bars when the window's differs). The full-screen flag switches the window too, unless the window was
  // opened with `honourFullScreenRequests` off. Sizes below 1 are ignored with an error line.
  static void SetResolution(int width, int height, bool fullScreen);
  // Back to rendering at the window's own size.
  static void ResetResolution();
  // The size of the window's drawable area in pixels (equal to width/height headless).
  static int windowWidth();
  static int windowHeight();
  // Maps a point in window pixels (origin top-left, as SDL reports mouse and touch) to screen pixels (origin
  // bottom-left, in the render size).
  static Vector2 WindowToScreenPoint(float x, float y);

  // The display the game believes it runs on (default 1280 x 720 at 96 dpi). Headless it is always in force;
  // with a window only when `inWindow` is set: the game then sees that display (a phone's screen on a desktop),
  // the picture is fitted into the window, and full-screen requests are only recorded. Also resets any
  // resolution set before.
  static void SetSimulatedDisplay(int width, int height, float dpi, bool inWindow = false);
  // True when the game sees a simulated display (headless, or a window showing one), false on the desktop
  // window's own screen.
  static bool simulated();
};

// Screen capture. The picture is the whole frame (3D cameras and the 2D overlay) at the render size.
class ScreenCapture {
 public:
  // Writes a PNG of the current frame once it has been drawn (in the EndOfFrame phase). A relative path is
  // placed under the capture folder. Headless: a black picture of the screen size. Failure logs an error.
  static void CaptureScreenshot(const std::filesystem::path& file);
  // The frame as last drawn (call after the render phase, e.g. after WaitForEndOfFrame). Headless: black.
  static std::shared_ptr<Texture> CaptureScreenshotAsTexture();
  // Folder for relative capture paths (the app's data folder); default the working directory.
  static void SetFolder(std::filesystem::path folder);
  static const std::filesystem::path& folder();
};

// ---------------------------------------------------------------------------------------------------------------
// Render plumbing for the app, the UI and tests

namespace render {

struct WindowOptions {
  std::string title = "Tidewing: Air Combat";
  int width = 1280;
  int height = 720;
  bool fullScreen = false;
  bool resizable = true;
  bool highDpi = true;
  bool vsync = true;
  bool hidden = false;  // a window that is never shown (tests, benchmarks)
  bool gles = false;    // request an OpenGL ES 3.0 context instead of GL 3.3 core
  // Let Screen::SetResolution switch full screen (the app turns this off for --windowed).
  bool honourFullScreenRequests = true;
  // Poll SDL events in BeginFrame (quit, resize, Alt+Enter / F11 toggles). Leave off when engine/input polls;
  // window events are seen either way.
  bool pollEvents = false;
};

// Opens the SDL window and GL context for the current engine; rendering happens in the Render phase from then
// on and the window closes with the engine. False (with an error line) when no window or context can be made.
bool OpenWindow(const WindowOptions& options = {});
void CloseWindow();
bool HasWindow();
// The raw SDL_Window* and SDL_GLContext (for the immediate-mode UI back end); null when there is no window.
void* NativeWindow();
void* NativeGLContext();
bool IsGLES();
// Turns waiting for the display's refresh on or off for the open window; false without a window or when the
// driver refuses.
bool SetVSync(bool on);
// "#version 330 core" or "#version 300 es".
const char* GlslVersionLine();

// Registers the PNG Texture loader and the OBJ Mesh loader with Resources. Already done at start-up; calling it
// again is harmless.
void RegisterResourceLoaders();

// Screen-space triangle vertex: pixels from the bottom-left, texture coordinates, colour (multiplies the
// texel).
struct Vertex2D {
  Vector2 position;
  Vector2 uv;
  Color color;
};

// Pixel rectangle (origin bottom-left); a width or height below 0 means no clipping.
struct ScissorRect {
  int x = 0, y = 0, width = -1, height = -1;
  bool enabled() const { return width >= 0 && height >= 0; }
  bool operator==(const ScissorRect&) const = default;
};

// 2D triangles drawn over the 3D picture with alpha blending, no depth test, in submission order. Runs that
// share texture and scissor are merged into one draw call.
class DrawList2D {
 public:
  struct Command {
    std::shared_ptr<Texture> texture;  // null: plain colour
    ScissorRect scissor;
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
  };

  // Indices refer to `vertices` (0-based, per call); out-of-range indices drop the whole call with an error.
  void AddTriangles(const std::shared_ptr<Texture>& texture, const Vertex2D* vertices, size_t vertexCount,
                    const uint32_t* indices, size_t indexCount, ScissorRect scissor = {});
  // An axis-aligned rectangle from min to max (pixels) showing the texture area uvMin..uvMax.
  void AddQuad(const std::shared_ptr<Texture>& texture, Vector2 min, Vector2 max, Vector2 uvMin,
               Vector2 uvMax, const Color& color, ScissorRect scissor = {});
  void Clear();
  bool empty() const { return commands_.empty(); }

  const std::vector<Vertex2D>& vertices() const { return vertices_; }
  const std::vector<uint32_t>& indices() const { return indices_; }
  const std::vector<Command>& commands() const { return commands_; }

 private:
  std::vector<Vertex2D> vertices_;
  std::vector<uint32_t> indices_;
  std::vector<Command> commands_;
};

// Called in the Render phase after the 3D cameras, every frame (headless too), in increasing `order`. The
// list given is drawn as soon as the callback returns, so a later overlay lies on top. With `hasGL` the
// frame's framebuffer is bound (render size, viewport set) and a back end may issue its own GL calls.
struct OverlayContext {
  DrawList2D& drawList;
  int width;
  int height;
  bool hasGL;
};
using OverlayId = int;
OverlayId AddOverlay(int order, std::function<void(OverlayContext&)> draw);
void RemoveOverlay(OverlayId id);

// Counters of the last rendered frame.
struct FrameStats {
  int drawCalls = 0;      // every draw call (3D, particles, 2D, final blit excluded)
  int batches3D = 0;      // draw calls for meshes (instanced groups count once)
  int particleDraws = 0;  // draw calls for particles
  int uiDraws = 0;        // draw calls for the 2D lists
  int cameras = 0;
  int renderersVisible = 0;
  int particlesDrawn = 0;
  long long triangles = 0;
  long long frames = 0;  // frames rendered with GL so far
};
FrameStats GetFrameStats();

// A new object with a MeshFilter holding the primitive and a MeshRenderer with a "Lit" material of `color`.
GameObject& CreatePrimitive(PrimitiveType type, const Color& color = Color(1.0f), std::string name = {});

// ---------------------------------------------------------------------------------------------------------------
// Off-screen rendering (render_target.cpp): meshes drawn into a texture outside the scene's cameras, through
// a camera given as a matrix, with their own lights and ambient colour. The picture is read back into the
// texture's pixels, so this is for occasional renders (previews, thumbnails), not for every frame.

struct OffscreenLight {
  Vector3 direction{0.0f, 0.0f, 1.0f};  // the way the light travels
  Color color{1.0f};                    // colour x intensity
};

struct OffscreenView {
  Matrix4 viewProjection{1.0f};  // GL clip space from world space, as Camera::viewProjectionMatrix
  Vector3 cameraPosition{0.0f};
  Color clearColor{0.0f};  // every pixel starts as this colour
  Color ambient{0.0f};
  std::vector<OffscreenLight> lights;  // the first four count
  bool cullBackFaces = true;
};

struct OffscreenItem {
  const Mesh* mesh = nullptr;
  const Material* material = nullptr;  // null: not drawn
  Matrix4 model{1.0f};
};

// The view-projection of an orthographic camera at `position` looking along rotation x +Z, with the half
// height `orthographicSize` and width / height `aspect` (the matrix Camera builds for the same settings).
Matrix4 OrthographicViewProjection(const Vector3& position, const Quaternion& rotation,
                                   float orthographicSize, float aspect, float nearClip, float farClip);

// Draws `items` into `target` at the texture's size: opaque ones first, then transparent, then additive, each
// group in the order given, with the blending and depth rules of the scene's queues. False when there is no
// GL context (headless, or before OpenWindow): the texture is left as it was.
bool RenderToTexture(Texture& target, const OffscreenView& view, const std::vector<OffscreenItem>& items);

}  // namespace render
}  // namespace engine
