// VellumPaint engine layer: gives Line, Lines and Points their engine side (objects with mesh holders and
// renderers, meshes, materials, the Editor-mode preview rendered into a texture and drawn in immediate-mode
// windows), sends the library's log lines to the engine log, keeps engine textures in step with painted
// images, and provides the CircleLine component. Target `vellumpaint`; the core (vellumpaint.h) still works
// alone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/core.h"
#include "engine/render/render.h"
#include "vellumpaint/vellumpaint.h"

namespace VellumPaint {

// Installs the engine layer: Game- and Editor-mode objects built from now on get an EngineHost, the library's
// log lines go to the engine log (warnings as warnings, errors as errors, the text unchanged) and the preview
// timer reads the engine's real time. Calling it again changes nothing.
void Install_Engine();
// Back to the core alone (stderr log, steady clock, no engine side for new objects).
void Uninstall_Engine();
bool Engine_Installed();

// Log.defaultMaterial: one material on the "Unlit/Texture" shader, made at first use, shared by every drawing
// object.
const std::shared_ptr<engine::Material>& Default_Material();

// The engine side of one Game- or Editor-mode drawing object, made by the host factory Install_Engine sets.
// Game mode: an object named after the drawing object with a MeshFilter and a MeshRenderer showing the strip
// mesh and, for Line and Lines, a child object "<name> Caps" showing the caps mesh. Editor mode: the two
// meshes, two materials and an off-screen preview. Destroying the host destroys its objects at once.
class EngineHost final : public Host {
 public:
  // A preview light: rotation as Euler angles in degrees (it shines along rotation x +Z).
  struct Light {
    engine::Vector3 rotation{0.0f};
    float intensity = 0.0f;
    engine::Color color{1.0f};
  };

  EngineHost(Kind kind, Mode mode, const std::string& name, const std::string& nameCaps);
  ~EngineHost() override;
  EngineHost(const EngineHost&) = delete;
  EngineHost& operator=(const EngineHost&) = delete;

  Kind Get_Kind() const { return kind_; }
  Mode Get_Mode() const { return mode_; }

  // Game mode; null in Editor mode and once the objects died with their scene.
  engine::GameObject* Get_Host() const { return host_.get(); }
  engine::GameObject* Get_Host_Caps() const { return hostCaps_.get(); }
  engine::MeshFilter* Get_Holder() const;
  engine::MeshFilter* Get_Holder_Caps() const;
  engine::MeshRenderer* Get_Renderer() const;
  engine::MeshRenderer* Get_Renderer_Caps() const;

  // The strip mesh and the caps mesh (null for Points). Both modes.
  const std::shared_ptr<engine::Mesh>& Get_Mesh() const { return mesh_; }
  const std::shared_ptr<engine::Mesh>& Get_Mesh_Caps() const { return meshCaps_; }

  // Game mode: the renderers' materials; Editor mode: the preview's `material` and `materialCaps`.
  std::shared_ptr<engine::Material> Get_Material() const;
  std::shared_ptr<engine::Material> Get_Material_Caps() const;
  // Null puts the default material on the strip and no material on the caps (which then are not drawn).
  void Set_Material(std::shared_ptr<engine::Material> material);
  void Set_Material_Caps(std::shared_ptr<engine::Material> material);

  // Editor mode: the two preview lights (0: intensity 0.5 at (15, 15, 0), 1: intensity 0), the last preview
  // picture (null before the first render) and the rectangle it was last drawn in (GUI pixels, y down).
  Light& Get_Light(int number) { return lights_[number == 0 ? 0 : 1]; }
  const std::shared_ptr<engine::Texture>& Get_Render() const { return render_; }
  const Rect& Get_Preview_Rect() const { return previewRect_; }
  float Get_Camera_Offset() const { return cameraOffset_; }

  // Mesh uploads and preview renders done so far.
  std::uint64_t Get_Uploads() const { return uploads_; }
  std::uint64_t Get_Renders() const { return renders_; }

  void Reset() override;
  void Rename(const std::string& name, const std::string& nameCaps) override;
  void Upload(const Mesh& strip, const Mesh* caps) override;
  void Clear_Channels(bool normals, bool tangents) override;
  void Render_Preview(const Mesh& strip, const Mesh* caps, const Bounds& bounds) override;
  void Draw_Preview(const Rect& rect) override;

 private:
  Kind kind_;
  Mode mode_;
  engine::Ref<engine::GameObject> host_, hostCaps_;
  engine::Ref<engine::MeshFilter> holder_, holderCaps_;
  engine::Ref<engine::MeshRenderer> renderer_, rendererCaps_;
  std::shared_ptr<engine::Mesh> mesh_, meshCaps_;
  std::shared_ptr<engine::Material> material_, materialCaps_;  // Editor mode
  Light lights_[2];
  std::shared_ptr<engine::Texture> render_;
  Rect previewRect_;
  float cameraOffset_ = 0.5f;
  std::uint64_t uploads_ = 0, renders_ = 0;
};

// The engine side of a drawing object: null without the engine layer, in Texture and Canvas mode, and for a
// Game-mode object made while no engine ran.
EngineHost* Get_Engine_Host(const Drawing& drawing);

// Apply_Material and Apply_Material_Caps of the drawing classes (materials live on the engine side). A null
// material means the default one on the strip and none on the caps. Each marks the preview stale.
void Apply_Material(Line& line, std::shared_ptr<engine::Material> material);
void Apply_Material_Caps(Line& line, std::shared_ptr<engine::Material> material);
void Apply_Material(Lines& lines, std::shared_ptr<engine::Material> material);
void Apply_Material_Caps(Lines& lines, std::shared_ptr<engine::Material> material);
// Refused in Texture mode, with the library's error line.
void Apply_Material_NotTexture(Points& points, std::shared_ptr<engine::Material> material);

// An engine texture kept in step with a painted Image (Points in Texture mode): Update copies the pixels when
// it is given another image or the image's revision moved on (Draw_Texture raises it), and does nothing
// otherwise. Pixel (x, y) of the image becomes pixel (x, y) of the texture (both count rows from the bottom).
class ImageTexture {
 public:
  // A new texture when `texture` is null.
  explicit ImageTexture(std::shared_ptr<engine::Texture> texture = nullptr);
  // True when it copied. The texture takes the image's size.
  bool Update(const Image& image);
  const std::shared_ptr<engine::Texture>& Get_Texture() const { return texture_; }
  std::uint64_t Get_Copies() const { return copies_; }

 private:
  std::shared_ptr<engine::Texture> texture_;
  std::uint64_t id_ = 0, revision_ = 0, copies_ = 0;
  bool copied_ = false;
};

// A glowing ring around `parent`: at start it draws a closed circle of diameter `length` with a Game-mode
// Line named "Line Circle" (mitred corners, normals and tangents), lays it flat in the parent's horizontal
// plane, centred 0.25 above the parent's origin, and then scrolls the texture of `matGlowLine` by dashSpeed /
// 2 per second, so that a dashed texture runs around the ring. The ring is drawn once: later field changes do
// nothing.
class CircleLine : public engine::Component {
 public:
  std::shared_ptr<engine::Material> matGlowLine;
  float dashSpeed = 1.0f;
  engine::Color lineColor{1.0f, 1.0f, 1.0f, 1.0f};
  float length = 2.0f;
  int segments = 48;
  float width = 0.2f;
  engine::Ref<engine::GameObject> parent;
  std::unique_ptr<Line> line;

  void Start() override;
  void Update() override;
  void OnDestroy() override;
};

}  // namespace VellumPaint
