// VellumPaint's value types: the modes and enums, the log, bounds, rectangles, images, the mesh views an upload
// hands to the engine, the engine host, and the dirty flags and buffers of the generated data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace VellumPaint {

// Colours are glm::vec4 (r, g, b, a in 0..1); points are glm::vec3, 2D overloads take glm::vec2 with z = 0.
// A null name is a null `const char*`.

enum class Mode : std::int32_t { Game = 0, Editor = 1, Texture = 2, Canvas = 3 };
enum class Orientation : std::int32_t { None = 0, Right = 1, Left = 2 };
enum class Cap : std::int32_t { None = 0, Right = 1, Left = 2 };

// Which of the three drawing classes an object is; the engine layer's host factory receives it.
enum class Kind : std::int32_t { Line = 0, Lines = 1, Points = 2 };

enum class Level : std::int32_t { Warning = 0, Error = 1 };

// One line per rejected call (Error) and the round budget message (Warning). Writes to stderr until a sink is
// set.
class Log {
 public:
  using Sink = std::function<void(Level, std::string_view)>;
  static void Warning(std::string_view text);
  static void Error(std::string_view text);
  // An empty sink restores the stderr default.
  static void Set_Sink(Sink sink);
};

// Real time in seconds since start-up, used by the Editor-mode preview timer. Defaults to a steady clock.
double Real_Time();
void Set_Clock(std::function<double()> clock);

struct Bounds {
  glm::vec3 center{0.0f};
  glm::vec3 extents{0.0f};
  glm::vec3 Min() const { return center - extents; }
  glm::vec3 Max() const { return center + extents; }
  glm::vec3 Size() const { return extents * 2.0f; }
};

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
};

// A CPU RGBA image with float channels. Pixel (x, y) sits at y * width + x; row 0 is the bottom row, as in a
// GL texture. Every image has an identity (a copy gets a new one) and a revision that Apply() raises, so the
// engine layer knows when to upload.
class Image {
 public:
  Image();
  Image(int width, int height, glm::vec4 fill = glm::vec4(0.0f));
  Image(const Image& other);
  Image& operator=(const Image& other);
  Image(Image&& other) noexcept;
  Image& operator=(Image&& other) noexcept;

  int Width() const { return width_; }
  int Height() const { return height_; }
  std::span<glm::vec4> Pixels() { return pixels_; }
  std::span<const glm::vec4> Pixels() const { return pixels_; }
  glm::vec4 Get_Pixel(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  void Set_Pixel(int x, int y, glm::vec4 c) { pixels_[static_cast<size_t>(y) * width_ + x] = c; }
  void Fill(glm::vec4 c);
  std::uint64_t Id() const { return id_; }
  std::uint64_t Revision() const { return revision_; }
  void Apply() { ++revision_; }

 private:
  int width_ = 0, height_ = 0;
  std::vector<glm::vec4> pixels_;
  std::uint64_t id_;
  std::uint64_t revision_ = 0;
};

// Bits of Mesh::changed: the channels the last upload rewrote.
enum Channel : std::uint32_t {
  kVertices = 1u << 0,
  kTriangles = 1u << 1,
  kUV = 1u << 2,
  kColors = 1u << 3,
  kNormals = 1u << 4,
  kTangents = 1u << 5,
};

// What an upload hands to the engine: views into the drawing object's own buffers, valid until its next
// build or upload. Normals and tangents are empty unless switched on with Change_Calculations.
struct Mesh {
  std::string name;
  std::span<const glm::vec3> vertices;
  std::span<const std::uint32_t> triangles;
  std::span<const glm::vec2> uv;
  std::span<const glm::vec4> colors;
  std::span<const glm::vec3> normals;
  std::span<const glm::vec4> tangents;
  Bounds bounds;
  std::uint32_t changed = 0;
};

class Drawing;

// The engine side of one drawing object (its engine objects, renderers, materials, preview). The core calls
// it; the engine layer implements it and installs a factory. Without a factory the core runs alone.
class Host {
 public:
  virtual ~Host() = default;
  // Initialize(): Game mode puts the default material on the strip renderer and none on the caps renderer;
  // Editor mode sets up the preview.
  virtual void Reset() {}
  virtual void Rename(const std::string& /*name*/, const std::string& /*nameCaps*/) {}
  // Both meshes after a build; caps is null for Points.
  virtual void Upload(const Mesh& /*strip*/, const Mesh* /*caps*/) {}
  // Change_Calculations switched a channel off: drop it from the uploaded strip mesh at once.
  virtual void Clear_Channels(bool /*normals*/, bool /*tangents*/) {}
  // Editor mode: render both meshes into the preview texture, and draw that texture in the GUI.
  virtual void Render_Preview(const Mesh& /*strip*/, const Mesh* /*caps*/, const Bounds& /*bounds*/) {}
  virtual void Draw_Preview(const Rect& /*rect*/) {}
  // The drawing object served (set by its constructor; the preview reads its ambient colour).
  const Drawing* Get_Owner() const { return owner_; }

 private:
  friend class Drawing;
  const Drawing* owner_ = nullptr;
};

// Called by the constructors of Game- and Editor-mode objects. Destroying the host must destroy the engine
// objects at once (Destroy and the destructor rely on it).
using HostFactory =
    std::function<std::unique_ptr<Host>(Kind, Mode, const std::string& name, const std::string& nameCaps)>;
void Set_Host_Factory(HostFactory factory);

// Dirty flags: true means that part of the generated data is up to date.
struct Flags {
  bool segmentsMainRight = false, visualRight = false, mainVerticesRight = false, mainUVRight = false,
       mainColorsRight = false, structureRight = false, positionRight = false, renderRight = true,
       calculationsRight = false;
  bool capsVerticesRight = true, capsUVRight = true, capsColorsRight = true, segmentsCapsRight = true;
  bool segmentsJoinsRight = true, joinsRight = true, roundRight = true, roundTrianglesRight = true,
       roundUVRight = true, roundColorsRight = true, bevelTrianglesRight = true;
  bool textureRight = false, brushRight = false, imageRight = false;
};

// Vertices, triangle indices, UVs and colours of one set of quads (or join fans).
struct Buffers {
  std::vector<glm::vec3> vertices;
  std::vector<std::uint32_t> triangles;
  std::vector<glm::vec2> uv;
  std::vector<glm::vec4> colors;
};

template <class T>
using PerShape = std::vector<std::vector<T>>;

}  // namespace VellumPaint
