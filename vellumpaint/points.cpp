// Points: a square sprite per position (Game, Editor), or paint strokes into an Image (Texture).
#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "vellumpaint/internal.h"

namespace VellumPaint {

using namespace detail;

namespace {

// Stamps up to this many texels are resampled once and reused; larger ones are sampled per pixel, so a huge
// point width never allocates a huge stamp.
constexpr size_t kMaxCachedStamp = size_t{1} << 22;

// Samples an image as if it were stretched over a length by length square. It keeps a reference,
// so the image must outlive the sampler, and length must not be zero because the constructor
// divides by it.
struct Bilinear {
  const Image& image;
  // Source texels per output step, taken from the width and used for both axes. A 3-texel width
  // and length 4 give 0.5, so j = 3 reads at 1.5, halfway between columns 1 and 2.
  float b;
  int w, h;
  Bilinear(const Image& img, int length)
      : image(img),
        b(static_cast<float>(img.Width() - 1) / static_cast<float>(length)),
        w(img.Width()),
        h(img.Height()) {}

  // Source rows are y, columns x; the neighbours are clamped so a 1-pixel or non-square image stays in range.
  template <class F>
  auto Sample(int i, int j, F channel) const {
    // The whole part of each coordinate picks the texel and the fraction is the blend weight. The
    // fractions are taken before the clamp, so a clamped neighbour doesn't disturb them.
    const float fyAll = b * static_cast<float>(i), fxAll = b * static_cast<float>(j);
    const float rowF = std::floor(fyAll), colF = std::floor(fxAll);
    const float fy = fyAll - rowF, fx = fxAll - colF;
    const int row = std::clamp(static_cast<int>(rowF), 0, h - 1),
              col = std::clamp(static_cast<int>(colF), 0, w - 1);
    const int row1 = std::min(row + 1, h - 1), col1 = std::min(col + 1, w - 1);
    const auto px = image.Pixels();
    // The channel functor decides the type being interpolated: Alpha makes Sample return a float,
    // Color a vec4.
    auto p = [&](int r, int c) { return channel(px[static_cast<size_t>(r) * w + c]); };
    const auto top = p(row, col) + (p(row, col1) - p(row, col)) * fx;
    const auto bottom = p(row1, col) + (p(row1, col1) - p(row1, col)) * fx;
    return top + (bottom - top) * fy;
  }
};

inline float Alpha(const glm::vec4& c) {
  return c.a;
}
inline glm::vec4 Color(const glm::vec4& c) {
  return c;
}

// Blends all four channels, alpha included. The clamp on t keeps the result from running past
// either colour.
inline glm::vec4 Mix(glm::vec4 a, glm::vec4 b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  // Exact at both ends: t = 0 keeps a, t = 1 gives b.
  return a * (1.0f - t) + b * t;
}

}  // namespace

Points::Points(std::string header, std::string name, Mode mode, bool /*canvas*/)
    : Drawing(Kind::Points, std::move(header), std::move(name), mode) {
  Initialize();
}

void Points::Create_Game(std::unique_ptr<Points>& points, const char* name) {
  Create(points, name, Mode::Game, Kind::Points, "\" Create_Game: ");
}

void Points::Create_Editor(std::unique_ptr<Points>& points, const char* name) {
  Create(points, name, Mode::Editor, Kind::Points, "\" Create_Editor: ");
}

void Points::Create_Texture(std::unique_ptr<Points>& points, const char* name) {
  Create(points, name, Mode::Texture, Kind::Points, "\" Create_Texture: ");
}

// A side of -1 marks the scaled stamps as absent: Paint asks for stamps with a positive side only,
// so no request can match it and a resample follows.
void Points::Reset_Kind() {
  steps_.clear();
  textureID_ = 0;
  brush_.reset();
  image_.reset();
  size_ = 0;
  opacity_.clear();
  opacities_.clear();
  brushAlpha_.clear();
  imageColors_.clear();
  brushSide_ = imageSide_ = -1;
}

// ---- setters ----

void Points::Change_Calculations_NotTexture(bool normals, bool tangents) {
  Calculations("\" Change_Calculations_NotTexture: ", normals, tangents, true);
}

bool Points::Apply_Material_NotTexture() {
  if (!Ok(mode_ != Mode::Texture, "\" Apply_Material_NotTexture: ", cond::kNotTexture)) return false;
  Initialize_Material();
  return true;
}

// Sets the length of sprite width that one texture repeat covers. Zero is allowed and makes
// Generate stretch a single repeat over the sprite. The >= test also refuses NaN, which leaves
// infinity for a check of its own.
void Points::Change_UV_NotTexture(int shape, float step) {
  constexpr std::string_view tag = "\" Change_UV_NotTexture: ";
  if (!Ok(mode_ != Mode::Texture, tag, cond::kNotTexture) || !Ok(step >= 0.0f, tag, cond::kStep) ||
      !Ok(!std::isinf(step), tag, cond::kStepFinite) || !Ok_Shape(shape, tag))
    return;
  Set_Shape(step_, steps_, static_cast<size_t>(shape), step, 0.0f);
  Initialize_UV();
}

void Points::Change_UV_Segments_NotTexture(int shape, int segment, float step) {
  constexpr std::string_view tag = "\" Change_UV_Segments_NotTexture: ";
  // Ok_Shape stands before Ok_Index because the index is checked within that shape, and the short
  // circuit keeps a bad shape from reaching it.
  if (!Ok(mode_ != Mode::Texture, tag, cond::kNotTexture) || !Ok(step >= 0.0f, tag, cond::kStep) ||
      !Ok(!std::isinf(step), tag, cond::kStepFinite) || !Ok_Shape(shape, tag) ||
      !Ok_Index(shape, segment, tag, cond::kSegment, cond::kSegmentLimit))
    return;
  Set_Positions(step_, steps_, static_cast<size_t>(shape), static_cast<size_t>(segment), 1, step, 0.0f);
  Initialize_UV();
}

// A null brush is accepted and makes Paint fill plain squares or use the image alone.
void Points::Change_Brush_Texture(std::shared_ptr<const Image> brush) {
  if (!Ok(mode_ == Mode::Texture, "\" Change_Brush_Texture: ", cond::kTexture)) return;
  brush_ = std::move(brush);
  // With brushRight false, Paint resamples at the first point that needs a cached stamp, even if
  // its side equals brushSide_. Clearing structureRight as well keeps Draw_Texture from returning
  // early.
  flags_.brushRight = false;
  flags_.structureRight = false;
}

// size selects how the image is used. Zero scales it to each point's width as a stamp, while a
// positive size repeats it over the texture with that period in texels. A null image therefore
// goes with size 0 only.
void Points::Change_Image_Texture(std::shared_ptr<const Image> image, int size) {
  constexpr std::string_view tag = "\" Change_Image_Texture: ";
  if (!Ok(mode_ == Mode::Texture, tag, cond::kTexture) || !Ok(size >= 0, tag, cond::kSize) ||
      !Ok(image != nullptr || size == 0, tag, cond::kSizeNull))
    return;
  image_ = std::move(image);
  size_ = size;
  flags_.imageRight = false;
  flags_.structureRight = false;
}

// Opacity scales the blend weight in Paint and doesn't touch the scaled stamps, so structureRight
// is the one flag to drop. NaN fails the first comparison and is refused.
void Points::Change_Opacity_Texture(int shape, float opacity) {
  constexpr std::string_view tag = "\" Change_Opacity_Texture: ";
  if (!Ok(opacity >= 0.0f, tag, cond::kOpacityLow) || !Ok(opacity <= 1.0f, tag, cond::kOpacityHigh) ||
      !Ok_Shape(shape, tag))
    return;
  Set_Shape(opacity_, opacities_, static_cast<size_t>(shape), opacity, 1.0f);
  flags_.structureRight = false;
}

void Points::Change_Opacity_Positions_Texture(int shape, int position, float opacity) {
  constexpr std::string_view tag = "\" Change_Opacity_Positions_Texture: ";
  if (!Ok(opacity >= 0.0f, tag, cond::kOpacityLow) || !Ok(opacity <= 1.0f, tag, cond::kOpacityHigh) ||
      !Ok_Shape(shape, tag) || !Ok_Index(shape, position, tag, cond::kPosition, cond::kPositionLimit))
    return;
  // The last argument, 1.0, matches the fill that Draw_Texture gives to Grow for opacity_, so
  // shapes without a value of their own paint at full strength.
  Set_Positions(opacity_, opacities_, static_cast<size_t>(shape), static_cast<size_t>(position), 1, opacity,
                1.0f);
  flags_.structureRight = false;
}

// ---- generators ----

void Points::Positions_Ellipse(int shape, glm::vec3 position, float length, int segments) {
  constexpr std::string_view tag = "\" Positions_Ellipse: ";
  if (!Ok_Shape(shape, tag) || !Ok(length > 0.0f, tag, cond::kLength) ||
      !Ok(segments >= 3, tag, cond::kSegments3))
    return;
  // One length serves as both width and height, which gives a circle. Points::Shape_Ellipse leaves
  // the outline open, so exactly segments points are stored.
  Store(shape, Shape_Ellipse(position, length, length, segments), tag);
}
void Points::Positions_Ellipse(int shape, glm::vec2 position, float length, int segments) {
  Positions_Ellipse(shape, glm::vec3(position, 0.0f), length, segments);
}
void Points::Positions_Ellipse(int shape, glm::vec3 position, float width, float height, int segments) {
  constexpr std::string_view tag = "\" Positions_Ellipse: ";
  if (!Ok_Shape(shape, tag) || !Ok(width > 0.0f, tag, cond::kWidth) ||
      !Ok(height > 0.0f, tag, cond::kHeight) || !Ok(segments >= 3, tag, cond::kSegments3))
    return;
  Store(shape, Shape_Ellipse(position, width, height, segments), tag);
}
void Points::Positions_Ellipse(int shape, glm::vec2 position, float width, float height, int segments) {
  Positions_Ellipse(shape, glm::vec3(position, 0.0f), width, height, segments);
}

// Stores a curve of segments points that passes through the control points. Since those are part
// of the output, segments can't be smaller than their number.
void Points::Positions_CatmullRom(int shape, std::span<const glm::vec3> positions, int segments,
                                  bool uniformly) {
  constexpr std::string_view tag = "\" Positions_CatmullRom: ";
  // The signed 64-bit count lets the comparisons and the remainder mix with the int segments
  // without unsigned wraparound.
  const long long n = static_cast<long long>(positions.size());
  if (!Ok_Shape(shape, tag) || !Ok(n >= 3, tag, cond::kLength3) ||
      !Ok(segments >= n, tag, "must be \"segments >= positions.Length\""))
    return;
  // Even spacing needs the steps to divide among the n - 1 spans. Four positions and 10 segments
  // pass, as 9 % 3 == 0: each span gets 2 inner points, and 4 + 6 = 10. The n >= 3 check above has
  // already ruled out a zero divisor.
  if (uniformly &&
      !Ok((segments - 1) % (n - 1) == 0, tag, "must be \"(segments - 1) % (positions.Length - 1) == 0\""))
    return;
  Store(shape, Shape_CatmullRom(positions, segments, uniformly), tag);
}
void Points::Positions_CatmullRom(int shape, std::span<const glm::vec2> positions, int segments,
                                  bool uniformly) {
  // The local p owns the converted points and must live until the call returns, because the span
  // merely views them.
  const auto p = ToVector3(positions);
  Positions_CatmullRom(shape, std::span<const glm::vec3>(p), segments, uniformly);
}

// Neighbouring quadratic spans share an end point, so k spans take 2k + 1 positions. Five
// positions make 2 spans with 3 end points, hence at least 3 segments.
void Points::Positions_QuadraticBezier(int shape, std::span<const glm::vec3> positions, int segments,
                                       bool uniformly) {
  constexpr std::string_view tag = "\" Positions_QuadraticBezier: ";
  const long long n = static_cast<long long>(positions.size());
  if (!Ok_Shape(shape, tag) || !Ok(n >= 3, tag, cond::kLength3) ||
      !Ok((n - 1) % 2 == 0, tag, "must be \"(positions.Length - 1) % 2 == 0\"") ||
      !Ok(segments >= (n - 1) / 2 + 1, tag, "must be \"segments >= (positions.Length - 1) / 2 + 1\""))
    return;
  // With 5 positions, 9 segments pass because 8 % 2 == 0, and each of the 2 spans then receives 3
  // inner points: 3 + 6 = 9.
  if (uniformly && !Ok((segments - 1) % ((n - 1) / 2) == 0, tag,
                       "must be \"(segments - 1) % ((positions.Length - 1) / 2) == 0\""))
    return;
  Store(shape, Shape_QuadraticBezier(positions, segments, uniformly), tag);
}
void Points::Positions_QuadraticBezier(int shape, std::span<const glm::vec2> positions, int segments,
                                       bool uniformly) {
  const auto p = ToVector3(positions);
  Positions_QuadraticBezier(shape, std::span<const glm::vec3>(p), segments, uniformly);
}

// Cubic spans also share their end points, so k of them take 3k + 1 positions. Seven positions
// make 2 spans and need at least 3 segments.
void Points::Positions_CubicBezier(int shape, std::span<const glm::vec3> positions, int segments,
                                   bool uniformly) {
  constexpr std::string_view tag = "\" Positions_CubicBezier: ";
  const long long n = static_cast<long long>(positions.size());
  if (!Ok_Shape(shape, tag) || !Ok(n >= 4, tag, cond::kLength4) ||
      !Ok((n - 1) % 3 == 0, tag, "must be \"(positions.Length - 1) % 3 == 0\"") ||
      !Ok(segments >= (n - 1) / 3 + 1, tag, "must be \"segments >= (positions.Length - 1) / 3 + 1\""))
    return;
  // For 7 positions, 7 segments pass since 6 % 2 == 0: 3 span ends plus 2 inner points in each
  // span.
  if (uniformly && !Ok((segments - 1) % ((n - 1) / 3) == 0, tag,
                       "must be \"(segments - 1) % ((positions.Length - 1) / 3) == 0\""))
    return;
  Store(shape, Shape_CubicBezier(positions, segments, uniformly), tag);
}
void Points::Positions_CubicBezier(int shape, std::span<const glm::vec2> positions, int segments,
                                   bool uniformly) {
  const auto p = ToVector3(positions);
  Positions_CubicBezier(shape, std::span<const glm::vec3>(p), segments, uniformly);
}

// ---- queries ----

Host* Points::Get_Host_Game_Canvas() const {
  if (!Ok(mode_ != Mode::Editor && mode_ != Mode::Texture,
          "\" Get_Host_Game_Canvas: ", cond::kNotEditorTexture))
    return nullptr;
  // The caller borrows this pointer; host_ keeps ownership.
  return host_.get();
}

const Mesh* Points::Get_Mesh_Game_Editor() const {
  if (!Ok(mode_ != Mode::Canvas && mode_ != Mode::Texture,
          "\" Get_Mesh_Game_Editor: ", cond::kNotCanvasTexture))
    return nullptr;
  // Points at a member, so it is valid no longer than this object.
  return &strip_;
}

// ---- sprite build ----

bool Points::Generate(std::string_view /*method*/, bool billboard, glm::vec3 viewer) {
  // The arguments go to Prepare_Normal before any flag is tested, and the code below reads the
  // billboard_ and viewer_ members instead of the arguments.
  Prepare_Normal(billboard, viewer);
  Flags& f = flags_;
  if (f.structureRight) return false;
  const size_t shapes = real_.size();
  // The number of points may have changed, so the buffers are resized before anything is written.
  // Positions, vertices and UVs are then marked stale, because a point's slot depends on the
  // points in the shapes before it.
  if (!f.segmentsMainRight) {
    size_t n = 0;
    for (const auto& r : real_) n += r.size();
    Resize_Segments(n);
    Grow_Base(shapes);
    // The loop below indexes steps_[s] for every shape, so the outer vector must be long enough
    // even where no per-point step was set.
    if (steps_.size() < shapes) steps_.resize(shapes);
    f.visualRight = f.mainVerticesRight = f.mainUVRight = false;
    f.segmentsMainRight = true;
  }
  if (!f.visualRight) Rebuild_Visual();

  const bool vertices = !f.mainVerticesRight, uv = !f.mainUVRight, colors = !f.mainColorsRight;
  // Bits are OR-ed in, so channels still pending from an earlier call are kept.
  if (vertices) pendingStrip_ |= kVertices;
  if (uv) pendingStrip_ |= kUV;
  if (colors) pendingStrip_ |= kColors;
  // The billboard's first axis depends on the viewer only, so it is the same for every point.
  const glm::vec3 axis = Safe_Normalize(glm::vec3(viewer_.z, viewer_.z, -viewer_.x - viewer_.y));
  // Runs on across shapes, unlike k. Point i owns vertices 4 * i to 4 * i + 3.
  size_t i = 0;
  for (size_t s = 0; s < shapes; ++s) {
    const std::vector<glm::vec3>& vis = visual_[s];
    const std::vector<float>& wPer = widths_[s];
    const std::vector<glm::vec4>& cPer = colors_[s];
    const std::vector<float>& sPer = steps_[s];
    for (size_t k = 0; k < vis.size(); ++k, ++i) {
      const glm::vec3 P = vis[k];
      // Per-point lists may be shorter than the shape. Points beyond their end fall back to the
      // shape's value, and the same rule serves steps, colours and opacities.
      const float w = k < wPer.size() ? wPer[k] : width_[s];
      if (vertices) {
        const float a = w / 2.828427f;  // corners w / 2 from the centre
        glm::vec3* q = main_.vertices.data() + 4 * i;
        if (billboard_) {
          const glm::vec3 d1 = axis * a;
          // The cross product is perpendicular to both d1 and the direction from this point to the
          // viewer, so it has to be found for every point, unlike axis.
          const glm::vec3 d2 = Safe_Normalize(glm::cross(viewer_ - P, d1)) * a;
          q[0] = P + d1;
          q[1] = P + d2;
          q[2] = P - d1;
          q[3] = P - d2;
        } else {
          // The offset (-a, a) has length a * sqrt(2) = w / 2. A width of 4 gives a = 1.414 and
          // corners 2 units from P. The corners run top left, top right, bottom right, bottom
          // left, the order the UVs below follow.
          q[0] = P + glm::vec3(-a, a, 0.0f);
          q[1] = P + glm::vec3(a, a, 0.0f);
          q[2] = P + glm::vec3(a, -a, 0.0f);
          q[3] = P + glm::vec3(-a, -a, 0.0f);
        }
      }
      if (uv) {
        const float step = k < sPer.size() ? sPer[k] : step_[s];
        // Width 6 with step 2 gives u = 3, three repeats across the sprite. Step 0 skips the
        // division and gives u = 1.
        const float u = step > 0.0f ? w / step : 1.0f;
        glm::vec2* t = main_.uv.data() + 4 * i;
        t[0] = glm::vec2(0.0f, 1.0f);
        t[1] = glm::vec2(u, 1.0f);
        t[2] = glm::vec2(u, 0.0f);
        t[3] = glm::vec2(0.0f, 0.0f);
      }
      if (colors) {
        const glm::vec4 c = k < cPer.size() ? cPer[k] : color_[s];
        glm::vec4* q = main_.colors.data() + 4 * i;
        q[0] = q[1] = q[2] = q[3] = c;
      }
    }
  }
  return true;
}

void Points::Assemble() {
  Assemble_Strip();
}

// ---- painting ----

bool Points::Draw_Texture(Image* texture) {
  constexpr std::string_view tag = "\" Draw_Texture: ";
  if (!Ok(mode_ == Mode::Texture, tag, cond::kTexture) || !Ok(texture != nullptr, tag, cond::kTextureNull))
    return false;
  Flags& f = flags_;
  // Another target, or one whose textureRight flag was dropped, has to be painted even if the
  // strokes themselves are unchanged.
  if (texture->Id() != textureID_ || !f.textureRight) f.structureRight = false;
  // This return also protects the picture: Paint blends over the pixels already there, so
  // repeating a stroke of weight 0.5 would raise its coverage to 0.75.
  if (f.structureRight) return false;
  const size_t shapes = real_.size();
  if (!f.segmentsMainRight) {
    // Texture mode builds no mesh: only the visual positions are needed.
    visual_.resize(shapes);
    // Only the sizes are set here. Clearing visualRight makes Rebuild_Visual supply the positions
    // below.
    for (size_t s = 0; s < shapes; ++s) visual_[s].resize(real_[s].size());
    f.visualRight = false;
  }
  Grow_Base(shapes);
  // Paint indexes opacity_ and opacities_ by shape without a bounds check, so both must cover
  // every shape before it runs.
  Grow(opacity_, shapes, 1.0f);
  if (opacities_.size() < shapes) opacities_.resize(shapes);
  if (!f.visualRight) Rebuild_Visual();
  Paint(*texture);
  // Raised after Paint, not before, because Paint reads brushRight and imageRight to decide
  // whether its scaled stamps can be reused.
  f.segmentsMainRight = f.visualRight = f.structureRight = f.textureRight = f.brushRight = f.imageRight =
      true;
  textureID_ = texture->Id();
  texture->Apply();
  ++paints_;
  return true;
}

// Blends points in shape order and then position order, so later strokes lie over earlier ones.
// Each is clipped to the texture and drawn by a fast brush loop or by a general loop for the other
// combinations.
void Points::Paint(Image& texture) {
  const int W = texture.Width(), H = texture.Height();
  if (W <= 0 || H <= 0) return;
  std::span<glm::vec4> pixels = texture.Pixels();
  // A brush or image without pixels counts as absent, so the sampling below has at least one texel
  // to read.
  const Image* brush = brush_ && brush_->Width() > 0 && brush_->Height() > 0 ? brush_.get() : nullptr;
  const Image* image = image_ && image_->Width() > 0 && image_->Height() > 0 ? image_.get() : nullptr;
  const bool tiling = image != nullptr && size_ > 0;
  // Local copies, because the first resample in this call makes the stamp current for the points
  // after it.
  bool brushFresh = flags_.brushRight, imageFresh = flags_.imageRight;
  // The tile has one fixed side, so it is scaled once, ahead of the loops. It shares imageColors_
  // with the image stamp; tiling and stampImage are never both true.
  if (tiling && (!imageFresh || imageSide_ != size_)) {
    imageColors_ = Math_ScaleTextureBilinear(*image, size_);
    imageSide_ = size_;
    imageFresh = true;
  }
  const bool stampImage = image != nullptr && !tiling;

  for (size_t s = 0; s < visual_.size(); ++s) {
    const std::vector<glm::vec3>& vis = visual_[s];
    const std::vector<float>& wPer = widths_[s];
    const std::vector<glm::vec4>& cPer = colors_[s];
    const std::vector<float>& oPer = opacities_[s];
    for (size_t k = 0; k < vis.size(); ++k) {
      const float x = vis[k].x, y = vis[k].y;
      const float g = k < wPer.size() ? wPer[k] : width_[s];
      const float r = g / 2.0f;
      // Far outside (or not finite): nothing to paint, and no integer overflow below.
      if (!(std::fabs(x) < 1e9f) || !(std::fabs(y) < 1e9f) || !(r < 1e9f)) continue;
      // The centre snaps to a whole texel by dropping the fraction, so a stroke moves in
      // whole-texel steps.
      const int xi = static_cast<int>(x), yi = static_cast<int>(y);
      // Clamping happens in double before the cast, which keeps large coordinates exact. The range
      // is half open: x = 10.7 and width 4 give xi = 10, r = 2 and columns 8 to 11.
      const int x0 = static_cast<int>(std::clamp(static_cast<double>(xi) - r, 0.0, static_cast<double>(W)));
      const int x1 = static_cast<int>(std::clamp(static_cast<double>(xi) + r, 0.0, static_cast<double>(W)));
      const int y0 = static_cast<int>(std::clamp(static_cast<double>(yi) - r, 0.0, static_cast<double>(H)));
      const int y1 = static_cast<int>(std::clamp(static_cast<double>(yi) + r, 0.0, static_cast<double>(H)));
      if (x0 >= x1 || y0 >= y1) continue;

      const int side = static_cast<int>(g);
      const bool stamp = brush != nullptr || stampImage;
      // A width below 1 truncates to a stamp with no texels, so there is nothing to sample.
      if (stamp && side <= 0) continue;
      // The product is taken in size_t because side can be large enough to overflow an int. The
      // limit of 2^22 texels admits sides up to 2048.
      const bool cached = static_cast<size_t>(side) * static_cast<size_t>(side) <= kMaxCachedStamp;
      // One stamp size is kept at a time. Starting stale, widths 8, 8, 16, 8 resample three times,
      // so points of equal width are cheapest side by side.
      if (brush && cached && (!brushFresh || brushSide_ != side)) {
        brushAlpha_ = Math_ScaleAlphaBilinear(*brush, side);
        brushSide_ = side;
        brushFresh = true;
      }
      if (stampImage && cached && (!imageFresh || imageSide_ != side)) {
        imageColors_ = Math_ScaleTextureBilinear(*image, side);
        imageSide_ = side;
        imageFresh = true;
      }
      const glm::vec4 c = k < cPer.size() ? cPer[k] : color_[s];
      const float o = k < oPer.size() ? oPer[k] : opacity_[s];
      // The sampler needs a reference even without a brush, so texture stands in and is not
      // sampled. The fallback length of 1 avoids a division by zero.
      const Bilinear brushSampler(brush ? *brush : texture, side > 0 ? side : 1);
      const Bilinear imageSampler(image ? *image : texture, side > 0 ? side : 1);

      if (brush && cached && !stampImage && !tiling) {
        // The common case, a brush alone: stamp rows depend on x only, so they are found once per point.
        rowStart_.resize(static_cast<size_t>(x1 - x0));
        for (int px = x0; px < x1; ++px) {
          const int row = static_cast<int>(r + static_cast<float>(px - xi));
          // Holds the offset of the stamp row, or -1 for a texel outside the stamp. A stroke
          // clipped at the left edge starts further in: xi = 1 and r = 2 give row 1 at px = 0.
          rowStart_[px - x0] = row >= 0 && row < side ? row * side : -1;
        }
        for (int py = y0; py < y1; ++py) {
          const int col = static_cast<int>(r + static_cast<float>(py - yi));
          if (col < 0 || col >= side) continue;
          glm::vec4* rowPixels = pixels.data() + static_cast<size_t>(py) * W;
          const float* alpha = brushAlpha_.data() + col;
          for (int px = x0; px < x1; ++px) {
            const int start = rowStart_[px - x0];
            if (start < 0) continue;
            // alpha already includes the column, so alpha[start] is brushAlpha_[row * side + col].
            // With side 4, row 2 and column 1 that is element 9.
            const float t = std::clamp(o * alpha[start], 0.0f, 1.0f);
            glm::vec4& d = rowPixels[px];
            d = d * (1.0f - t) + c * t;
          }
        }
        continue;
      }
      // Handles image stamps, tiling, plain squares and brushes too large to cache. Without a
      // stamp, every texel in the clipped square gets the same weight o.
      for (int py = y0; py < y1; ++py) {
        glm::vec4* rowPixels = pixels.data() + static_cast<size_t>(py) * W;
        // The stamp's column comes from the y offset, its row from the x offset.
        const int col = static_cast<int>(r + static_cast<float>(py - yi));
        for (int px = x0; px < x1; ++px) {
          glm::vec4 src = c;
          float t = o;
          if (stamp) {
            const int row = static_cast<int>(r + static_cast<float>(px - xi));
            if (row < 0 || row >= side || col < 0 || col >= side) continue;
            const size_t i = static_cast<size_t>(side) * row + col;
            // The brush sets the weight and leaves the colour alone, so it combines with either
            // use of the image.
            if (brush) t = o * (cached ? brushAlpha_[i] : brushSampler.Sample(row, col, Alpha));
            if (stampImage)
              src = Mix(cached ? imageColors_[i] : imageSampler.Sample(row, col, Color), c, c.a);
          }
          if (tiling) {
            // The pattern is anchored to the texture's origin, not to the point, so overlapping
            // strokes continue one tiling. With size_ 8, texel (19, 10) reads 3 * 8 + 2 = 26. px
            // and py are never negative here, so neither is the remainder.
            const size_t i = static_cast<size_t>(px % size_) * size_ + static_cast<size_t>(py % size_);
            // The colour's alpha acts as a tint: 0 shows the image unchanged and 1 replaces it
            // with the colour.
            src = Mix(imageColors_[i], c, c.a);
          }
          rowPixels[px] = Mix(rowPixels[px], src, t);
        }
      }
    }
  }
}

// Returns length * length alphas, row after row, or an empty vector for a length of zero or less.
// An image without pixels yields zeros, so the size still matches what callers index.
std::vector<float> Points::Math_ScaleAlphaBilinear(const Image& texture, int length) {
  if (length <= 0) return {};
  std::vector<float> out(static_cast<size_t>(length) * length, 0.0f);
  if (texture.Width() <= 0 || texture.Height() <= 0) return out;
  const Bilinear s(texture, length);
  for (int i = 0; i < length; ++i)
    for (int j = 0; j < length; ++j) out[static_cast<size_t>(i) * length + j] = s.Sample(i, j, Alpha);
  return out;
}

// Uses the layout and empty cases of Math_ScaleAlphaBilinear but keeps all four channels; an image
// without pixels gives transparent black.
std::vector<glm::vec4> Points::Math_ScaleTextureBilinear(const Image& texture, int length) {
  if (length <= 0) return {};
  std::vector<glm::vec4> out(static_cast<size_t>(length) * length, glm::vec4(0.0f));
  if (texture.Width() <= 0 || texture.Height() <= 0) return out;
  const Bilinear s(texture, length);
  for (int i = 0; i < length; ++i)
    for (int j = 0; j < length; ++j) out[static_cast<size_t>(i) * length + j] = s.Sample(i, j, Color);
  return out;
}

}  // namespace VellumPaint
