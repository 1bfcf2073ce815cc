// VellumPaint: turns lists of 3D points into triangle meshes for thick polylines (Line), loose segments
// (Lines) and point sprites (Points), and paints point sprites into CPU images. Pure geometry: no engine, SDL
// or GL. The operations are here; the value types they take (modes, Log, Image, Mesh, Host, ...) are in
// vellumpaint/types.h, which this header includes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "vellumpaint/drawing_state.h"
#include "vellumpaint/types.h"

namespace VellumPaint {

// What Line, Lines and Points share: modes, shape-indexed parameters, dirty flags, log format, queries,
// draw entry points and the upload.
class Drawing : protected detail::DrawingState {
 public:
  virtual ~Drawing();
  Drawing(const Drawing&) = delete;
  Drawing& operator=(const Drawing&) = delete;

  // Empties the object (positions, parameters, buffers, flags).
  void Initialize();
  // Renames the object and its engine objects, then empties it. A null name is refused.
  void Recreate(const char* name);

  // Positions: Line and Lines need at least 2 (Lines an even count), Points at least 1. Copied into the
  // object.
  void Positions(int shape, std::span<const glm::vec3> positions);
  void Positions(int shape, std::span<const glm::vec2> positions);
  void Positions(int shape, const std::vector<glm::vec3>& positions) {
    Positions(shape, std::span(positions));
  }
  void Positions(int shape, const std::vector<glm::vec2>& positions) {
    Positions(shape, std::span(positions));
  }
  void Positions_Clear();
  void Positions_Clear(int shape);

  // Indices may run ahead of the data (Positions(3, ...) on an empty object makes shapes 0 to 2), but not by
  // more than kIndexSlack: a shape index at or past Get_Shapes() + kIndexSlack, or a position (or segment)
  // index at or past Get_Positions(shape) + kIndexSlack, is refused with an error line instead of growing the
  // arrays to that size. Positions (given or generated), widths and offsets of Line and Lines must lie within
  // ±1e9, and positions of Points must be finite: a call with a NaN, an infinity or a larger value logs its
  // error line and stores nothing, so that no accepted input yields a NaN vertex.
  static constexpr int kIndexSlack = 65536;

  void Change_Color(int shape, glm::vec4 color);
  void Change_Color_Positions(int shape, int position, glm::vec4 color);
  void Change_Width(int shape, float width);
  void Change_Width_Positions(int shape, int position, float width);
  void Change_Offset(int shape, glm::vec3 offset);
  void Change_Offset(int shape, glm::vec2 offset) { Change_Offset(shape, glm::vec3(offset, 0.0f)); }
  void Change_Offset_Positions(int shape, int position, glm::vec3 offset);
  void Change_Offset_Positions(int shape, int position, glm::vec2 offset) {
    Change_Offset_Positions(shape, position, glm::vec3(offset, 0.0f));
  }
  void Change_AmbientLight_Editor(glm::vec4 color);

  // Queries. Shape-indexed ones need 0 <= shape < Get_Shapes(); a failed one logs and returns 0 or empty.
  int Get_Shapes() const { return static_cast<int>(real_.size()); }
  int Get_Positions(int shape) const;
  int Get_Segments(int shape) const;
  std::span<const glm::vec3> Get_Real(int shape) const;
  const PerShape<glm::vec3>& Get_Real() const { return real_; }
  std::span<const glm::vec3> Get_Visual(int shape) const;
  const PerShape<glm::vec3>& Get_Visual() const { return visual_; }
  const std::string& Get_Name() const { return name_; }
  Mode Get_Mode() const { return mode_; }
  Kind Get_Kind() const { return kind_; }
  const std::string& Get_Header() const { return header_; }
  // Engine-side objects live in the host (null without a host factory or in Texture/Canvas mode).
  virtual Host* Get_Host_Game_Canvas() const;
  Host* Get_Holder_Game() const;
  virtual const Mesh* Get_Mesh_Game_Editor() const;
  Host* Get_Light_Editor(int number) const;
  Host* Get_Host() const { return host_.get(); }

  // Drawing: rebuild what is stale and upload when something changed.
  void Draw_Game();
  void Draw_Game(glm::vec3 position);
  void Draw_Game(glm::vec2 position) { Draw_Game(glm::vec3(position, 0.0f)); }
  void Draw_Editor();
  void Draw_Editor(glm::vec3 position);
  void Draw_Editor(glm::vec2 position) { Draw_Editor(glm::vec3(position, 0.0f)); }
  void Draw_Editor(float time);
  void Draw_Editor(glm::vec3 position, float time);
  void Draw_Editor(glm::vec2 position, float time) { Draw_Editor(glm::vec3(position, 0.0f), time); }
  void Draw_Editor(glm::vec2 scale, glm::vec2 offset);
  void Draw_Editor(glm::vec3 position, glm::vec2 scale, glm::vec2 offset);
  void Draw_Editor(glm::vec2 position, glm::vec2 scale, glm::vec2 offset) {
    Draw_Editor(glm::vec3(position, 0.0f), scale, offset);
  }
  void Draw_Editor(float time, glm::vec2 scale, glm::vec2 offset);
  void Draw_Editor(glm::vec3 position, float time, glm::vec2 scale, glm::vec2 offset);
  void Draw_Editor(glm::vec2 position, float time, glm::vec2 scale, glm::vec2 offset) {
    Draw_Editor(glm::vec3(position, 0.0f), time, scale, offset);
  }
  void Draw_Render(float time);
  void Draw_GUI(glm::vec2 scale, glm::vec2 offset);

  // Flag operations behind the setters (also usable by the engine layer, e.g. after it changed a material).
  void Initialize_Positions();
  void Initialize_UV();
  void Initialize_Offset();
  void Initialize_Color();
  void Initialize_Width();
  void Initialize_Caps();
  void Initialize_Joins();
  void Initialize_Material() { flags_.renderRight = false; }
  void Initialize_Material_Caps() { flags_.renderRight = false; }
  void Initialize_AmbientLight() { flags_.renderRight = false; }
  void Initialize_Calculations() { flags_.calculationsRight = false; }
  void Initialize_Position(glm::vec3 position);
  void Initialize_Time(float time);

  // Generated data, read-only.
  const Flags& Get_Flags() const { return flags_; }
  const Buffers& Get_Main() const { return main_; }
  const Mesh& Get_Mesh() const { return strip_; }
  const Bounds& Get_Bounds() const { return bounds_; }
  int Get_Segments_Main() const { return static_cast<int>(segmentsMain_); }
  bool Get_Normals() const { return normals_; }
  bool Get_Tangents() const { return tangents_; }
  glm::vec4 Get_AmbientLight() const { return ambientLight_; }
  double Get_Render_Time() const { return renderTime_; }
  // How many uploads and preview renders happened (a draw with nothing stale does neither).
  std::uint64_t Get_Uploads() const { return uploads_; }
  std::uint64_t Get_Renders() const { return renders_; }

  // Per-shape parameters as stored (arrays grow on demand, so they may be shorter than Get_Shapes()).
  const std::vector<glm::vec4>& Get_Color() const { return color_; }
  const PerShape<glm::vec4>& Get_Colors() const { return colors_; }
  const std::vector<float>& Get_Width() const { return width_; }
  const PerShape<float>& Get_Widths() const { return widths_; }
  const std::vector<glm::vec3>& Get_Offset() const { return offset_; }
  const PerShape<glm::vec3>& Get_Offsets() const { return offsets_; }
  const std::vector<float>& Get_Step() const { return step_; }

  // Joins two (or three) arrays; returns the first itself when the others are empty.
  template <class T>
  static std::span<const T> Concat(const std::vector<T>& a, const std::vector<T>& b, std::vector<T>& scratch);
  static std::vector<glm::vec3> ToVector3(std::span<const glm::vec2> points);
  // Area-weighted vertex normals (zero where no triangle with area touches a vertex).
  static void Math_Normals(std::span<const glm::vec3> vertices, std::span<const std::uint32_t> triangles,
                           std::vector<glm::vec3>& normals);
  // Lengyel's per-triangle tangent accumulation; w = handedness. Triangles with degenerate UVs add nothing.
  static void Math_Tangents(std::span<const glm::vec3> vertices, std::span<const std::uint32_t> triangles,
                            std::span<const glm::vec2> uv, std::span<const glm::vec3> normals,
                            std::vector<glm::vec4>& tangents);

 protected:
  Drawing(Kind kind, std::string header, std::string name, Mode mode);

  // header + name + tag + condition, through Log::Error. Returns ok so checks read `if (!Ok(...)) return;`.
  bool Ok(bool ok, std::string_view tag, std::string_view condition) const;
  void Report(std::string_view tag, std::string_view condition) const;
  void Warn(std::string_view tag, std::string_view text) const;
  // Stores the positions of one shape; refused with `tag`'s error line when one of them is not finite.
  void Store(int shape, std::span<const glm::vec3> positions, std::string_view tag);
  // shape >= 0 and within kIndexSlack of Get_Shapes(), each with its error line.
  bool Ok_Shape(int shape, std::string_view tag) const;
  // index >= 0 (`negative` is its condition) and within kIndexSlack of the shape's positions.
  bool Ok_Index(int shape, int index, std::string_view tag, std::string_view negative,
                std::string_view limit) const;
  void Calculations(std::string_view tag, bool normals, bool tangents, bool notTexture);
  void Grow_Base(size_t shapes);
  void Resize_Segments(size_t n);
  void Rebuild_Visual();
  void Clear_Billboard_Row();
  void Prepare_Normal(bool billboard, glm::vec3 viewer);
  bool Draw_Check_Editor(std::string_view tag, float time, glm::vec2 scale);
  void Editor(bool billboard, glm::vec3 position, float time, glm::vec2 scale, glm::vec2 offset);

  virtual void Reset_Kind() = 0;
  virtual bool Generate(std::string_view method, bool billboard, glm::vec3 viewer) = 0;
  // Points the strip (and caps) mesh views at the buffers; returns the channels that changed.
  virtual void Assemble() = 0;
  // The strip mesh straight from the strip buffers (every kind but Line, whose joins follow its quads).
  void Assemble_Strip();
  virtual const Mesh* Caps_Mesh() const { return nullptr; }
  void Upload();
  void Finish_Mesh(Mesh& mesh, std::uint32_t changed, std::vector<glm::vec3>& normals,
                   std::vector<glm::vec4>& tangents);
};

// What Line and Lines share: caps (a second set of quads with its own mesh) at the ends of their segments.
class Stroke : public Drawing {
 public:
  void Change_Calculations(bool normals, bool tangents);

  const std::string& Get_Name_Caps() const { return nameCaps_; }
  Host* Get_Host_Caps_Game_Canvas() const;
  Host* Get_Holder_Caps_Game() const;
  const Mesh* Get_Mesh_Caps_Game_Editor() const;

  const Buffers& Get_Caps() const { return caps_; }
  const Mesh& Get_Mesh_Caps() const { return capsMesh_; }
  int Get_Segments_Caps() const { return static_cast<int>(segmentsCaps_); }

 protected:
  using Drawing::Drawing;
  const Mesh* Caps_Mesh() const override { return &capsMesh_; }
  // The caps part of Reset_Kind.
  void Reset_Caps();
  // Makes room for n caps; a new count rewrites every caps channel at the next upload.
  void Resize_Caps(size_t n);
  // The caps mesh from the caps buffers.
  void Assemble_Caps();

  size_t segmentsCaps_ = 0;
  std::vector<Cap> startCap_, endCap_;
  Buffers caps_;
  Mesh capsMesh_;
  std::vector<glm::vec3> capsNormals_;
  std::vector<glm::vec4> capsTangents_;
};

// One or more polylines (shapes), each one continuous strip with caps at its ends and miter, round or bevel
// joins at its corners.
class Line : public Stroke {
 public:
  Line(std::string header, std::string name, Mode mode, bool canvas);

  static void Create_Game(std::unique_ptr<Line>& line, const char* name);
  static void Create_Editor(std::unique_ptr<Line>& line, const char* name);
  static void Destroy(std::unique_ptr<Line>& line) { line.reset(); }

  void Change_UV(int shape, float step, bool correction);
  void Change_Caps(int shape, Cap startCap, Cap endCap);
  void Change_Joins(int shape, bool miter, int round, bool bevel, bool last, float limit, float angle,
                    float inaccuracy);

  // Shape generators (2D overloads use z = 0). Curves: `segments` line segments, segments + 1 points.
  void Positions_Rectangle(int shape, glm::vec3 position, float length);
  void Positions_Rectangle(int shape, glm::vec2 position, float length);
  void Positions_Rectangle(int shape, glm::vec3 position, float width, float height);
  void Positions_Rectangle(int shape, glm::vec2 position, float width, float height);
  void Positions_Ellipse(int shape, glm::vec3 position, float length, int segments);
  void Positions_Ellipse(int shape, glm::vec2 position, float length, int segments);
  void Positions_Ellipse(int shape, glm::vec3 position, float width, float height, int segments);
  void Positions_Ellipse(int shape, glm::vec2 position, float width, float height, int segments);
  void Positions_CatmullRom(int shape, std::span<const glm::vec3> positions, int segments, bool uniformly);
  void Positions_CatmullRom(int shape, std::span<const glm::vec2> positions, int segments, bool uniformly);
  void Positions_QuadraticBezier(int shape, std::span<const glm::vec3> positions, int segments,
                                 bool uniformly);
  void Positions_QuadraticBezier(int shape, std::span<const glm::vec2> positions, int segments,
                                 bool uniformly);
  void Positions_CubicBezier(int shape, std::span<const glm::vec3> positions, int segments, bool uniformly);
  void Positions_CubicBezier(int shape, std::span<const glm::vec2> positions, int segments, bool uniformly);

  // Point generators and curve evaluators.
  static std::vector<glm::vec3> Shape_Rectangle(glm::vec3 position, float width, float height);
  static std::vector<glm::vec3> Shape_Ellipse(glm::vec3 position, float width, float height, int segments);
  static std::vector<glm::vec3> Shape_CatmullRom(std::span<const glm::vec3> positions, int segments,
                                                 bool uniformly);
  static std::vector<glm::vec3> Shape_QuadraticBezier(std::span<const glm::vec3> positions, int segments,
                                                      bool uniformly);
  static std::vector<glm::vec3> Shape_CubicBezier(std::span<const glm::vec3> positions, int segments,
                                                  bool uniformly);
  static glm::vec3 Math_Bezier(glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, float t);
  static glm::vec3 Math_Bezier(glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, float t);
  static glm::vec3 Math_CatmullRom(glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, float t);
  // 2D tests of the join builder.
  static float Math_Orientation(glm::vec3 prev, glm::vec3 point, glm::vec3 next);
  static float Math_Divider(glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, glm::vec3 p4);
  static glm::vec3 Math_Intersection(glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, glm::vec3 p4, float divider);

  const Buffers& Get_Round() const;
  const std::vector<std::uint32_t>& Get_Bevel_Triangles() const { return bevelTriangles_; }
  const PerShape<Orientation>& Get_Joins_Orientation() const { return joinsOrientation_; }
  const PerShape<int>& Get_Joins_Type() const { return joinsType_; }
  const PerShape<glm::vec2>& Get_UV_Offset() const { return uvOffset_; }
  long long Get_Segments_Round() const { return segmentsRound_; }
  long long Get_Segments_Bevel() const { return segmentsBevel_; }

 protected:
  void Reset_Kind() override;
  bool Generate(std::string_view method, bool billboard, glm::vec3 viewer) override;
  void Assemble() override;

 private:
  struct JoinContext;
  struct UVContext;
  struct Quad {
    glm::vec3 v[4];
  };
  void Build_Shape(size_t s, size_t seg, size_t cap, std::string_view method, bool vertices, bool capVertices,
                   bool colors, bool joins, bool uv);
  // Build_Shape's steps: colours and UVs alone, the plain normals' inverse lengths, the closing join.
  void Refresh_Colors_UV(size_t s, size_t segs, glm::vec4* col, const UVContext& u, bool colors, bool uv);
  void Plain_Inverse_Lengths(const std::vector<glm::vec3>& vis, size_t segs);
  void Close_Shape(JoinContext& c, size_t s, size_t seg, std::string_view method, bool joins,
                   const UVContext& u, bool uv, float before);
  // The UV rules of shape s; with plainInverse set it also makes the plain normals' inverse lengths, and
  // clears plainInverse when it did not.
  UVContext Prepare_UV(size_t s, size_t seg, bool& plainInverse);
  static void Write_UV(const UVContext& u, size_t k, float before);
  struct Corners;
  static Corners Start_Corners(const glm::vec3* q);
  void Join_Open(JoinContext& c, glm::vec3* qa, glm::vec3* qb, size_t a, size_t b, size_t j, glm::vec3 prev,
                 glm::vec3 p, glm::vec3 next, float widthAtP, Corners& starts);
  void Join(JoinContext& c, Quad& qa, Quad& qb, size_t a, size_t b, size_t j, bool closing, glm::vec3 prev,
            glm::vec3 p, glm::vec3 next, float widthAtP);
  template <bool right>
  void Join_Turn(JoinContext& c, Quad& qa, Quad& qb, size_t a, size_t b, size_t j, bool closing,
                 glm::vec3 aStartLeft, glm::vec3 aStartRight, glm::vec3 p, float widthAtP);
  template <bool right>
  int Join_Round_Bevel(JoinContext& c, std::uint32_t aOutIndex, std::uint32_t C, std::uint32_t bOutIndex,
                       glm::vec3 aOut, glm::vec3 bOut, glm::vec3 p, float widthAtP);
  void Prepare_Arc_Steps(float angle);
  void Build_Cap_UV(size_t s, size_t seg, size_t cap);
  void Build_Cap_Colors(size_t s, size_t seg, size_t cap);
  void Build_Round_UV_Colors(size_t s, size_t seg, bool uv, bool colors);

  long long segmentsRound_ = 0, segmentsBevel_ = 0;
  std::vector<bool> miter_, bevel_, last_, correction_;
  std::vector<int> roundBudget_;
  std::vector<float> limit_, angle_, inaccuracy_;
  std::vector<std::uint32_t> bevelTriangles_;
  // The join vertices, UVs, colours and triangles are built in place in the strip mesh's buffers (the
  // scratch* vectors, after the strip's own entries); round_ is their copy for Get_Round, made on demand.
  mutable Buffers round_;
  mutable bool roundStale_ = false;
  size_t roundVertices_ = 0, roundTriangles_ = 0;
  PerShape<Orientation> joinsOrientation_;
  PerShape<int> joinsType_;
  PerShape<glm::vec2> uvOffset_;
  std::vector<size_t> roundBase_;    // first round vertex of each shape
  std::vector<float> lengths_;       // segment lengths of the shape whose UVs are being built
  std::vector<float> invLength_;     // inverse lengths of the plain normals of the shape being built
  std::vector<glm::vec2> arcSteps_;  // see Prepare_Arc_Steps
  float arcAngle_ = 0.0f;
  std::vector<float> widthAt_;  // the width at every point of that shape, when its widths differ
  std::vector<glm::vec3> scratchVertices_;
  std::vector<std::uint32_t> scratchTriangles_;
  std::vector<glm::vec2> scratchUV_;
  std::vector<glm::vec4> scratchColors_;
};

// Sets of separate segments: each pair of positions (2s, 2s + 1) of a shape is its own quad with its own
// caps.
class Lines : public Stroke {
 public:
  Lines(std::string header, std::string name, Mode mode, bool canvas);

  static void Create_Game(std::unique_ptr<Lines>& lines, const char* name);
  static void Create_Editor(std::unique_ptr<Lines>& lines, const char* name);
  static void Destroy(std::unique_ptr<Lines>& lines) { lines.reset(); }

  // `step` >= 0 and finite; discards the shape's per-segment steps and corrections.
  void Change_UV(int shape, float step, bool correction);
  void Change_UV_Segments(int shape, int segment, float step, bool correction);
  void Change_Caps(int shape, Cap startCap, Cap endCap);
  void Change_Caps_Segments(int shape, int segment, Cap startCap, Cap endCap);
  void Change_Color_Segments(int shape, int segment, glm::vec4 color);
  void Change_Width_Segments(int shape, int segment, float width);
  void Change_Offset_Segments(int shape, int segment, glm::vec3 offset);
  void Change_Offset_Segments(int shape, int segment, glm::vec2 offset) {
    Change_Offset_Segments(shape, segment, glm::vec3(offset, 0.0f));
  }

  void Positions_Cross(int shape, glm::vec3 position, float length);
  void Positions_Cross(int shape, glm::vec2 position, float length);
  void Positions_Cross(int shape, glm::vec3 position, float width, float height);
  void Positions_Cross(int shape, glm::vec2 position, float width, float height);
  void Positions_Parallel(int shape, glm::vec3 position, float length);
  void Positions_Parallel(int shape, glm::vec2 position, float length);
  void Positions_Parallel(int shape, glm::vec3 position, float width, float height);
  void Positions_Parallel(int shape, glm::vec2 position, float width, float height);
  void Positions_Grid(int shape, glm::vec3 position, float length, int counts);
  void Positions_Grid(int shape, glm::vec2 position, float length, int counts);
  void Positions_Grid(int shape, glm::vec3 position, float width, float height, int counts);
  void Positions_Grid(int shape, glm::vec2 position, float width, float height, int counts);
  void Positions_Grid(int shape, glm::vec3 position, float length, int rows, int columns);
  void Positions_Grid(int shape, glm::vec2 position, float length, int rows, int columns);
  void Positions_Grid(int shape, glm::vec3 position, float width, float height, int rows, int columns);
  void Positions_Grid(int shape, glm::vec2 position, float width, float height, int rows, int columns);

  static std::vector<glm::vec3> Shape_Cross(glm::vec3 position, float width, float height);
  static std::vector<glm::vec3> Shape_Parallel(glm::vec3 position, float width, float height);
  static std::vector<glm::vec3> Shape_Grid(glm::vec3 position, float width, float height, int rows,
                                           int columns);

  const PerShape<float>& Get_UV_Offset_Y() const { return uvOffsetY_; }

 protected:
  void Reset_Kind() override;
  bool Generate(std::string_view method, bool billboard, glm::vec3 viewer) override;
  void Assemble() override;

 private:
  Cap Start_Cap(size_t f, size_t s) const;
  Cap End_Cap(size_t f, size_t s) const;

  PerShape<float> steps_;
  std::vector<bool> correction_;
  PerShape<bool> corrections_;
  PerShape<Cap> startCaps_, endCaps_;
  PerShape<float> uvOffsetY_;
};

// Point sprites: one square per position. Game and Editor modes build a mesh; Texture mode paints the points
// (positions in pixels) into an Image with an optional soft brush, image stamp or tiled image.
class Points : public Drawing {
 public:
  Points(std::string header, std::string name, Mode mode, bool canvas);

  static void Create_Game(std::unique_ptr<Points>& points, const char* name);
  static void Create_Editor(std::unique_ptr<Points>& points, const char* name);
  static void Create_Texture(std::unique_ptr<Points>& points, const char* name);
  static void Destroy(std::unique_ptr<Points>& points) { points.reset(); }

  void Change_Calculations_NotTexture(bool normals, bool tangents);
  // The engine layer sets the material on its host when this returns true (false: refused in Texture mode).
  bool Apply_Material_NotTexture();
  void Change_UV_NotTexture(int shape, float step);
  void Change_UV_Segments_NotTexture(int shape, int segment, float step);
  void Change_Brush_Texture(std::shared_ptr<const Image> brush);
  void Change_Image_Texture(std::shared_ptr<const Image> image, int size);
  void Change_Opacity_Texture(int shape, float opacity);
  void Change_Opacity_Positions_Texture(int shape, int position, float opacity);
  // Paints every point into `texture` when something changed; returns whether it painted.
  bool Draw_Texture(Image* texture);

  // Curve generators counted in points (`segments` = points of the result); the ellipse is an open ring.
  void Positions_Ellipse(int shape, glm::vec3 position, float length, int segments);
  void Positions_Ellipse(int shape, glm::vec2 position, float length, int segments);
  void Positions_Ellipse(int shape, glm::vec3 position, float width, float height, int segments);
  void Positions_Ellipse(int shape, glm::vec2 position, float width, float height, int segments);
  void Positions_CatmullRom(int shape, std::span<const glm::vec3> positions, int segments, bool uniformly);
  void Positions_CatmullRom(int shape, std::span<const glm::vec2> positions, int segments, bool uniformly);
  void Positions_QuadraticBezier(int shape, std::span<const glm::vec3> positions, int segments,
                                 bool uniformly);
  void Positions_QuadraticBezier(int shape, std::span<const glm::vec2> positions, int segments,
                                 bool uniformly);
  void Positions_CubicBezier(int shape, std::span<const glm::vec3> positions, int segments, bool uniformly);
  void Positions_CubicBezier(int shape, std::span<const glm::vec2> positions, int segments, bool uniformly);

  static std::vector<glm::vec3> Shape_Ellipse(glm::vec3 position, float width, float height, int segments);
  static std::vector<glm::vec3> Shape_CatmullRom(std::span<const glm::vec3> positions, int segments,
                                                 bool uniformly);
  static std::vector<glm::vec3> Shape_QuadraticBezier(std::span<const glm::vec3> positions, int segments,
                                                      bool uniformly);
  static std::vector<glm::vec3> Shape_CubicBezier(std::span<const glm::vec3> positions, int segments,
                                                  bool uniformly);
  static float Math_FloatLerpUnclamped(float f1, float f2, float t) { return f1 + (f2 - f1) * t; }
  static glm::vec4 Math_ColorLerpUnclamped(glm::vec4 c1, glm::vec4 c2, float t) { return c1 + (c2 - c1) * t; }
  // Bilinear resampling of a square image to length x length values (row-major, row = source y).
  static std::vector<float> Math_ScaleAlphaBilinear(const Image& texture, int length);
  static std::vector<glm::vec4> Math_ScaleTextureBilinear(const Image& texture, int length);

  Host* Get_Host_Game_Canvas() const override;
  const Mesh* Get_Mesh_Game_Editor() const override;

  const PerShape<float>& Get_Steps() const { return steps_; }
  const std::vector<float>& Get_Opacity() const { return opacity_; }
  const PerShape<float>& Get_Opacities() const { return opacities_; }
  const std::shared_ptr<const Image>& Get_Brush() const { return brush_; }
  const std::shared_ptr<const Image>& Get_Image() const { return image_; }
  int Get_Size() const { return size_; }
  std::uint64_t Get_Paints() const { return paints_; }

 protected:
  void Reset_Kind() override;
  bool Generate(std::string_view method, bool billboard, glm::vec3 viewer) override;
  void Assemble() override;

 private:
  void Paint(Image& texture);

  PerShape<float> steps_;
  std::uint64_t textureID_ = 0;
  std::shared_ptr<const Image> brush_, image_;
  int size_ = 0;
  std::vector<float> opacity_;
  PerShape<float> opacities_;
  std::vector<float> brushAlpha_;
  std::vector<glm::vec4> imageColors_;
  int brushSide_ = -1, imageSide_ = -1;
  std::vector<int> rowStart_;  // per column of the point being painted: offset of its stamp row, or -1
  std::uint64_t paints_ = 0;
};

template <class T>
std::span<const T> Drawing::Concat(const std::vector<T>& a, const std::vector<T>& b,
                                   std::vector<T>& scratch) {
  if (b.empty()) return a;
  scratch.resize(a.size() + b.size());
  std::copy(a.begin(), a.end(), scratch.begin());
  std::copy(b.begin(), b.end(), scratch.begin() + static_cast<std::ptrdiff_t>(a.size()));
  return scratch;
}

}  // namespace VellumPaint
