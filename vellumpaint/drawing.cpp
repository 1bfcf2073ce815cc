/*
 * Holds the shared core of the painting library: process-wide hooks for log, clock and hosts,
 * pixel images with their identity, mesh maths, and the update cycle of a drawing. The drawing's
 * setters check their arguments, log the first failure and return before storing; accepted values
 * lower the "right" flags of whatever they made stale. A draw call runs Generate and, when that
 * asks for it or the calculations flag is down, Upload, which assembles the meshes, merges their
 * bounds, settles the flags and hands the meshes to the host. Editor draws then refresh the
 * preview and draw it, in that order, because each step uses what the one before left behind.
 */
#include <atomic>
#include <chrono>
#include <cstdio>
#include <limits>

#include <glm/geometric.hpp>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "vellumpaint/internal.h"

namespace VellumPaint {

namespace {

// A function-local static is built on first use, so logging works even while other files' globals
// are still being constructed. The slot has no lock: do not replace the hook while another thread
// may be calling it. The two slots below follow the same pattern.
Log::Sink& Sink_Slot() {
  static Log::Sink sink;
  return sink;
}

std::function<double()>& Clock_Slot() {
  static std::function<double()> clock;
  return clock;
}

HostFactory& Factory_Slot() {
  static HostFactory factory;
  return factory;
}

// An installed sink replaces stderr altogether; the text is not written to both.
void Write(Level level, std::string_view text) {
  if (auto& sink = Sink_Slot()) {
    sink(level, text);
    return;
  }
  // A string_view need not end in a null character, so the length is passed as the precision,
  // which printf expects as an int.
  std::fprintf(stderr, "%s%.*s\n",
               level == Level::Warning ? "warning: " : "error: ", static_cast<int>(text.size()), text.data());
}

// Ids start at 1, so 0 is not handed out, and the atomic increment keeps them distinct when images
// are created on several threads.
std::uint64_t Next_Image_Id() {
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

constexpr std::string_view kDrawGame = "\" Draw_Game: ";
constexpr std::string_view kDrawEditor = "\" Draw_Editor: ";
// Stands for "no time limit" in the editor draws without a time; Initialize_Time ignores a time
// that is not finite.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

}  // namespace

void Log::Warning(std::string_view text) {
  Write(Level::Warning, text);
}
void Log::Error(std::string_view text) {
  Write(Level::Error, text);
}
// An empty sink brings back the output to stderr.
void Log::Set_Sink(Sink sink) {
  Sink_Slot() = std::move(sink);
}

// Gives seconds. The built-in clock is steady, so changes to the system time do not disturb it,
// and its zero is the first call that finds no clock installed; only differences between two
// readings mean anything.
double Real_Time() {
  if (auto& clock = Clock_Slot()) return clock();
  static const auto start = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// An empty function returns to the built-in steady clock.
void Set_Clock(std::function<double()> clock) {
  Clock_Slot() = std::move(clock);
}

// Make_Host reads the slot when a drawing is constructed, so a factory set later does not reach
// drawings that already exist.
void Set_Host_Factory(HostFactory factory) {
  Factory_Slot() = std::move(factory);
}

// ---- Image ----

Image::Image() : id_(Next_Image_Id()) {}

// A side of zero or less leaves the image without pixels. The multiplication is done in size_t
// because the product can exceed an int: 50000 x 50000 is 2.5 billion pixels.
Image::Image(int width, int height, glm::vec4 fill) : id_(Next_Image_Id()) {
  if (width > 0 && height > 0) {
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), fill);
  }
}

// A copy gets its own id, since the two images can be changed separately from here on; the
// revision is not copied either.
Image::Image(const Image& other)
    : width_(other.width_), height_(other.height_), pixels_(other.pixels_), id_(Next_Image_Id()) {}

// The new contents get a new id as well as a higher revision, so anything remembered under the old
// pair no longer matches. Self-assignment keeps both.
Image& Image::operator=(const Image& other) {
  if (this != &other) {
    width_ = other.width_;
    height_ = other.height_;
    pixels_ = other.pixels_;
    id_ = Next_Image_Id();
    ++revision_;
  }
  return *this;
}

// The id travels with the pixels, so the new object is still the same image to anyone who knows it
// by id. The source becomes an empty image with a fresh id; otherwise two live images would share
// one.
Image::Image(Image&& other) noexcept
    : width_(other.width_),
      height_(other.height_),
      pixels_(std::move(other.pixels_)),
      id_(other.id_),
      revision_(other.revision_) {
  other.width_ = other.height_ = 0;
  other.pixels_.clear();
  other.id_ = Next_Image_Id();
}

Image& Image::operator=(Image&& other) noexcept {
  if (this != &other) {
    width_ = other.width_;
    height_ = other.height_;
    pixels_ = std::move(other.pixels_);
    id_ = other.id_;
    // One above the source's revision, because its id is taken over too: a source at id 7,
    // revision 3 becomes id 7, revision 4 here, which differs from the pair seen before the move.
    revision_ = other.revision_ + 1;
    other.width_ = other.height_ = 0;
    // A moved-from vector is valid but its contents are unspecified, so it is emptied to agree
    // with the 0 x 0 size.
    other.pixels_.clear();
    other.id_ = Next_Image_Id();
  }
  return *this;
}

void Image::Fill(glm::vec4 c) {
  std::fill(pixels_.begin(), pixels_.end(), c);
}

// ---- helpers ----

namespace detail {

// The text ends with an open quote, which the tags close after the name: a Line called road in
// game mode reports as VellumPaint Game Line "road" Positions: and then the condition. New tags
// must start with that closing quote.
std::string Header(Mode mode, Kind kind) {
  std::string h = "VellumPaint ";
  switch (mode) {
    case Mode::Game:
      h += "Game ";
      break;
    case Mode::Editor:
      h += "Editor ";
      break;
    case Mode::Texture:
      h += "Texture ";
      break;
    case Mode::Canvas:
      h += "Canvas ";
      break;
  }
  switch (kind) {
    case Kind::Line:
      h += "Line \"";
      break;
    case Kind::Lines:
      h += "Lines \"";
      break;
    case Kind::Points:
      h += "Points \"";
      break;
  }
  return h;
}

// Works from mode and kind alone, so it needs no drawing object; the word null takes the place of
// the name.
void Report_Null_Name(Mode mode, Kind kind, std::string_view tag) {
  std::string text = Header(mode, kind);
  text += "null";
  text += tag;
  text += cond::kName;
  Log::Error(text);
}

// Texture and Canvas modes get no host here, and neither does any mode while no factory is
// installed, so users of the result must test it for null.
std::unique_ptr<Host> Make_Host(Kind kind, Mode mode, const std::string& name, const std::string& nameCaps) {
  if (mode != Mode::Game && mode != Mode::Editor) return nullptr;
  auto& factory = Factory_Slot();
  return factory ? factory(kind, mode, name, nameCaps) : nullptr;
}

// Vertices, uv and colours are zeroed for all quads, so the caller has to fill them again. The
// indices depend only on the quad's number and are written just for added quads; shrinking cuts
// the list.
void Resize_Quads(Buffers& b, size_t n) {
  const size_t old = b.triangles.size() / 6;
  b.vertices.assign(4 * n, glm::vec3(0.0f));
  b.uv.assign(4 * n, glm::vec2(0.0f));
  b.colors.assign(4 * n, glm::vec4(0.0f));
  b.triangles.resize(6 * n);
  for (size_t i = old; i < n; ++i) {
    const auto v = static_cast<std::uint32_t>(4 * i);
    std::uint32_t* t = &b.triangles[6 * i];
    // Two triangles with the same winding share the diagonal between corners 1 and 3: quad 1
    // starts at vertex 4 and gets 4, 5, 7 and 7, 5, 6.
    t[0] = v;
    t[1] = v + 1;
    t[2] = v + 3;
    t[3] = v + 3;
    t[4] = v + 1;
    t[5] = v + 2;
  }
}

void Inverse_Sqrt_Or_Zero(float* v, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
  for (; i + 4 <= n; i += 4) {
    const __m128 x = _mm_loadu_ps(v + i);
    const __m128 r = _mm_div_ps(one, _mm_sqrt_ps(x));
    // The division has already produced infinity or NaN in the lanes that are not above zero; the
    // comparison mask turns those into 0. A NaN compares false and is cleared as well.
    _mm_storeu_ps(v + i, _mm_and_ps(r, _mm_cmpgt_ps(x, zero)));
  }
#endif
  // Finishes the last n % 4 values, or all of them without SSE2, by the same rule.
  for (; i < n; ++i) v[i] = v[i] > 0.0f ? 1.0f / std::sqrt(v[i]) : 0.0f;
}

// Has no guard for negative input, which becomes NaN. IEEE square roots are correctly rounded, so
// a value gets the same result in the vector loop and in the tail.
void Sqrt_In_Place(float* v, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= n; i += 4) _mm_storeu_ps(v + i, _mm_sqrt_ps(_mm_loadu_ps(v + i)));
#endif
  for (; i < n; ++i) v[i] = std::sqrt(v[i]);
}

namespace {

// Bounds as a running min and max in vertex order would leave them: vertex 0 starts the run, vertices
// 0 .. n - 2 replace the extreme when they tie with it, the last vertex only when it lies strictly beyond.
Bounds Bounds_In_Order(std::span<const glm::vec3> vertices) {
  // Needs at least one vertex; Bounds_Of returns before this for an empty list.
  glm::vec3 lo = vertices[0], hi = vertices[0];
  for (size_t i = 0; i + 1 < vertices.size(); ++i) {
    for (int a = 0; a < 3; ++a) {
      // When the comparison is false the vertex wins, which covers ties and NaN alike. A NaN taken
      // here is dropped again at the next vertex, because it also compares false as the running
      // extreme.
      lo[a] = lo[a] < vertices[i][a] ? lo[a] : vertices[i][a];
      hi[a] = hi[a] > vertices[i][a] ? hi[a] : vertices[i][a];
    }
  }
  lo = glm::min(lo, vertices.back());
  hi = glm::max(hi, vertices.back());
  Bounds b;
  b.center = (lo + hi) * 0.5f;
  b.extents = (hi - lo) * 0.5f;
  return b;
}

// Only zeros of both signs can tie with different bits, so when an extreme is zero, that run ends with the
// last zero of vertices 0 .. n - 2, or with the last vertex when none of them is zero.
float Zero_Extreme(std::span<const glm::vec3> vertices, int axis) {
  // Counts down from vertex n - 2 to 0. The decrement sits in the condition because an unsigned
  // index cannot go below zero to end the loop.
  for (size_t i = vertices.size() - 1; i-- > 0;)
    if (vertices[i][axis] == 0.0f) return vertices[i][axis];
  return vertices.back()[axis];
}

}  // namespace

// The extremes' values do not depend on the order they are found in, so they are found four vertices at a
// time; only zero extremes (and NaN, which has no order) need the order, and get it from Zero_Extreme (or
// the ordered run).
Bounds Bounds_Of(std::span<const glm::vec3> vertices) {
  const size_t n = vertices.size();
  if (n == 0) return Bounds{};
  if (n == 1) return Bounds_In_Order(vertices);
  glm::vec3 lo = vertices[0], hi = vertices[0];
  bool unordered = false;
  size_t i = 0;
#if defined(__SSE2__)
  // The loads below step through the vertices as one run of floats, which holds only if glm::vec3
  // has no padding.
  static_assert(sizeof(glm::vec3) == 3 * sizeof(float));
  if (n >= 4) {
    // Four vertices are three registers: x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3.
    const float* f = &vertices[0].x;
    // Seeds the extremes with the first four vertices. The loop starts at 0 and reads them once
    // more, which does not change a minimum or maximum.
    __m128 mn0 = _mm_loadu_ps(f), mn1 = _mm_loadu_ps(f + 4), mn2 = _mm_loadu_ps(f + 8);
    __m128 mx0 = mn0, mx1 = mn1, mx2 = mn2, nan = _mm_setzero_ps();
    for (; i + 4 <= n; i += 4) {
      const __m128 r0 = _mm_loadu_ps(f + 3 * i), r1 = _mm_loadu_ps(f + 3 * i + 4),
                   r2 = _mm_loadu_ps(f + 3 * i + 8);
      mn0 = _mm_min_ps(mn0, r0);
      mn1 = _mm_min_ps(mn1, r1);
      mn2 = _mm_min_ps(mn2, r2);
      mx0 = _mm_max_ps(mx0, r0);
      mx1 = _mm_max_ps(mx1, r1);
      mx2 = _mm_max_ps(mx2, r2);
      // Comparing a register with itself as unordered marks its NaN lanes. They are collected
      // separately because the SSE minimum and maximum return one operand or the other for a NaN
      // and would not reliably keep it.
      nan = _mm_or_ps(nan, _mm_or_ps(_mm_cmpunord_ps(r0, r0),
                                     _mm_or_ps(_mm_cmpunord_ps(r1, r1), _mm_cmpunord_ps(r2, r2))));
    }
    alignas(16) float l[12], h[12];
    _mm_store_ps(l, mn0);
    _mm_store_ps(l + 4, mn1);
    _mm_store_ps(l + 8, mn2);
    _mm_store_ps(h, mx0);
    _mm_store_ps(h + 4, mx1);
    _mm_store_ps(h + 8, mx2);
    // Folds the twelve lanes into three axes. The floats run x, y, z over and over, so lane k
    // belongs to axis k % 3: lane 3 is x of the second vertex and lane 7 is y of the third.
    for (int k = 0; k < 12; ++k) {
      lo[k % 3] = std::min(lo[k % 3], l[k]);
      hi[k % 3] = std::max(hi[k % 3], h[k]);
    }
    unordered = _mm_movemask_ps(nan) != 0;
  }
#endif
  // Takes the vertices left over from the groups of four (8 and 9 when n is 10), or all of them
  // without SSE2.
  for (; i < n; ++i) {
    const glm::vec3 v = vertices[i];
    unordered |= v.x != v.x || v.y != v.y || v.z != v.z;
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  if (unordered) return Bounds_In_Order(vertices);
  for (int a = 0; a < 3; ++a) {
    // The comparison is true for both +0 and -0, so the sign is settled here and does not depend
    // on how the vertices were grouped.
    if (lo[a] == 0.0f) lo[a] = Zero_Extreme(vertices, a);
    if (hi[a] == 0.0f) hi[a] = Zero_Extreme(vertices, a);
  }
  Bounds b;
  // Extents are half sizes: an axis from -2 to 6 has centre 2 and extent 4.
  b.center = (lo + hi) * 0.5f;
  b.extents = (hi - lo) * 0.5f;
  return b;
}

}  // namespace detail

using namespace detail;

// ---- Drawing ----

Drawing::Drawing(Kind kind, std::string header, std::string name, Mode mode)
    : DrawingState(kind, mode, std::move(header), std::move(name)) {
  // The names must be complete before Make_Host, which passes both to the factory. Points have no
  // caps and so no caps name.
  if (kind_ != Kind::Points) nameCaps_ = name_ + " Caps";
  host_ = Make_Host(kind_, mode_, name_, nameCaps_);
  // A plain back pointer: the drawing owns the host, not the other way round.
  if (host_) host_->owner_ = this;
  strip_.name = name_;
}

Drawing::~Drawing() = default;

void Drawing::Report(std::string_view tag, std::string_view condition) const {
  std::string text;
  text.reserve(header_.size() + name_.size() + tag.size() + condition.size());
  text += header_;
  text += name_;
  text += tag;
  text += condition;
  Log::Error(text);
}

// Hands the verdict back so that checks can be chained; short-circuiting then stops at the first
// failure, and one bad call logs one line.
bool Drawing::Ok(bool ok, std::string_view tag, std::string_view condition) const {
  if (!ok) Report(tag, condition);
  return ok;
}

void Drawing::Warn(std::string_view tag, std::string_view text) const {
  std::string line = header_;
  line += name_;
  line += tag;
  line += text;
  Log::Warning(line);
}

// Empties the drawing: positions, per-shape values, buffers, meshes and flags. Name, mode, host
// and ambient light stay, and the host is told to reset as well.
void Drawing::Initialize() {
  real_.clear();
  visual_.clear();
  color_.clear();
  colors_.clear();
  width_.clear();
  widths_.clear();
  step_.clear();
  offset_.clear();
  offsets_.clear();
  main_ = Buffers{};
  segmentsMain_ = 0;
  normals_ = tangents_ = false;
  position_ = glm::vec3(0.0f);
  billboard_ = false;
  flags_ = Flags{};
  renderTime_ = 0.0;
  hasRender_ = false;
  strip_ = Mesh{};
  strip_.name = name_;
  bounds_ = Bounds{};
  stripNormals_.clear();
  stripTangents_.clear();
  // All bits set: the next upload reports every channel as changed, whatever the host held before.
  pendingStrip_ = pendingCaps_ = ~0u;
  Reset_Kind();
  if (host_) host_->Reset();
}

// A null name is logged and leaves the drawing as it was. Otherwise the names change first,
// because Initialize copies the new one into the emptied strip mesh.
void Drawing::Recreate(const char* name) {
  if (name == nullptr) {
    // The name is left out of this line: header, tag, condition.
    std::string text = header_;
    text += "\" Recreate: ";
    text += cond::kName;
    Log::Error(text);
    return;
  }
  name_ = name;
  if (kind_ != Kind::Points) nameCaps_ = name_ + " Caps";
  if (host_) host_->Rename(name_, nameCaps_);
  Initialize();
}

// ---- positions ----

void Drawing::Positions(int shape, std::span<const glm::vec3> positions) {
  constexpr std::string_view tag = "\" Positions: ";
  if (!Ok_Shape(shape, tag)) return;
  // A sprite needs one point, a stroke two. Lines also takes its points in pairs, so 4 points make
  // 2 segments and 5 are refused.
  if (kind_ == Kind::Points) {
    if (!Ok(positions.size() >= 1, tag, cond::kLength1)) return;
  } else {
    if (!Ok(positions.size() >= 2, tag, cond::kLength2)) return;
  }
  if (kind_ == Kind::Lines && !Ok(positions.size() % 2 == 0, tag, cond::kEven)) return;
  Store(shape, positions, tag);
}

void Drawing::Positions(int shape, std::span<const glm::vec2> positions) {
  // The converted points live until this call returns, which is long enough because Store copies
  // them.
  const std::vector<glm::vec3> p = ToVector3(positions);
  Positions(shape, std::span<const glm::vec3>(p));
}

// A shape may be new and may leave gaps, but only up to kIndexSlack beyond the current count, so a
// stray huge index cannot make the arrays grow without bound. The comparison is done in long long,
// so the sum cannot overflow an int.
bool Drawing::Ok_Shape(int shape, std::string_view tag) const {
  return Ok(shape >= 0, tag, cond::kShape) &&
         Ok(static_cast<long long>(shape) < static_cast<long long>(real_.size()) + kIndexSlack, tag,
            cond::kShapeLimit);
}

// Requires a shape that has passed Ok_Shape, as the cast relies on it not being negative. A shape
// without positions counts as having 0, so values may be set for points before the points are
// given.
bool Drawing::Ok_Index(int shape, int index, std::string_view tag, std::string_view negative,
                       std::string_view limit) const {
  if (!Ok(index >= 0, tag, negative)) return false;
  const size_t s = static_cast<size_t>(shape);
  const long long have = s < real_.size() ? static_cast<long long>(real_[s].size()) : 0;
  return Ok(static_cast<long long>(index) < have + kIndexSlack, tag, limit);
}

void Drawing::Store(int shape, std::span<const glm::vec3> positions, std::string_view tag) {
  // A NaN or an infinity (given, or from a generator that overflowed) would poison every vertex near it.
  // Point sprites only add half a width around each point, so any finite position is safe for them; strokes
  // multiply coordinates in their join maths and keep to kMaxMagnitude.
  const bool sprites = kind_ == Kind::Points;
  // All points are checked before anything is written, so one bad point leaves the shape as it
  // was.
  for (const glm::vec3& p : positions) {
    if (sprites
            ? !Ok(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z), tag, cond::kPointsFinite)
            : !Ok(Finite(p), tag, cond::kFinite))
      return;
  }
  const auto s = static_cast<size_t>(shape);
  // Growing the outer list moves the inner vectors but not their points, so a span obtained from
  // Get_Real for another shape can still be read below.
  if (real_.size() <= s) real_.resize(s + 1);
  std::vector<glm::vec3>& dst = real_[s];
  const bool aliased =
      !dst.empty() && positions.data() >= dst.data() && positions.data() < dst.data() + dst.size();
  // The input may be a view of this very shape, as Get_Real returns. A vector must not be assigned
  // from its own elements, so such input is copied first and swapped in.
  if (aliased) {
    std::vector<glm::vec3> copy(positions.begin(), positions.end());
    dst.swap(copy);
  } else {
    dst.assign(positions.begin(), positions.end());
  }
  Initialize_Positions();
}

void Drawing::Positions_Clear() {
  // With nothing to clear the flags stay up, which avoids a needless rebuild.
  if (real_.empty()) return;
  real_.clear();
  Initialize_Positions();
}

void Drawing::Positions_Clear(int shape) {
  constexpr std::string_view tag = "\" Positions_Clear: ";
  if (!Ok(shape >= 0, tag, cond::kShape)) return;
  if (!Ok(static_cast<size_t>(shape) < real_.size(), tag, cond::kShapeBelow)) return;
  if (real_[shape].empty()) return;
  // The shape keeps its slot, so the numbers of later shapes do not shift; its colours, widths and
  // offsets stay too.
  real_[shape].clear();
  Initialize_Positions();
}

// ---- per-shape parameters ----

void Drawing::Change_Color(int shape, glm::vec4 color) {
  if (!Ok_Shape(shape, "\" Change_Color: ")) return;
  // The last argument is the same default that Grow_Base uses for shapes nobody has set; keep the
  // two alike. Widths and offsets follow the same rule.
  Set_Shape(color_, colors_, static_cast<size_t>(shape), color, glm::vec4(0.0f));
  Initialize_Color();
}

void Drawing::Change_Color_Positions(int shape, int position, glm::vec4 color) {
  constexpr std::string_view tag = "\" Change_Color_Positions: ";
  if (!Ok_Shape(shape, tag) || !Ok_Index(shape, position, tag, cond::kPosition, cond::kPositionLimit)) return;
  Set_Positions(color_, colors_, static_cast<size_t>(shape), static_cast<size_t>(position), 1, color,
                glm::vec4(0.0f));
  Initialize_Color();
}

void Drawing::Change_Width(int shape, float width) {
  constexpr std::string_view tag = "\" Change_Width: ";
  // Written as width > 0 so that a NaN fails too; the upper limit then rejects infinity.
  if (!Ok(width > 0.0f, tag, cond::kWidth) || !Ok(width <= kMaxMagnitude, tag, cond::kWidthFinite) ||
      !Ok_Shape(shape, tag))
    return;
  Set_Shape(width_, widths_, static_cast<size_t>(shape), width, 1.0f);
  Initialize_Width();
}

void Drawing::Change_Width_Positions(int shape, int position, float width) {
  constexpr std::string_view tag = "\" Change_Width_Positions: ";
  if (!Ok(width > 0.0f, tag, cond::kWidth) || !Ok(width <= kMaxMagnitude, tag, cond::kWidthFinite) ||
      !Ok_Shape(shape, tag) || !Ok_Index(shape, position, tag, cond::kPosition, cond::kPositionLimit))
    return;
  Set_Positions(width_, widths_, static_cast<size_t>(shape), static_cast<size_t>(position), 1, width, 1.0f);
  Initialize_Width();
}

void Drawing::Change_Offset(int shape, glm::vec3 offset) {
  constexpr std::string_view tag = "\" Change_Offset: ";
  if (!Ok_Shape(shape, tag) || !Ok(Finite(offset), tag, cond::kOffsetFinite)) return;
  Set_Shape(offset_, offsets_, static_cast<size_t>(shape), offset, glm::vec3(0.0f));
  Initialize_Offset();
}

void Drawing::Change_Offset_Positions(int shape, int position, glm::vec3 offset) {
  constexpr std::string_view tag = "\" Change_Offset_Positions: ";
  if (!Ok_Shape(shape, tag) || !Ok_Index(shape, position, tag, cond::kPosition, cond::kPositionLimit) ||
      !Ok(Finite(offset), tag, cond::kOffsetFinite))
    return;
  Set_Positions(offset_, offsets_, static_cast<size_t>(shape), static_cast<size_t>(position), 1, offset,
                glm::vec3(0.0f));
  Initialize_Offset();
}

void Drawing::Change_AmbientLight_Editor(glm::vec4 color) {
  if (!Ok(mode_ == Mode::Editor, "\" Change_AmbientLight_Editor: ", cond::kEditor)) return;
  ambientLight_ = color;
  Initialize_AmbientLight();
}

void Drawing::Calculations(std::string_view tag, bool normals, bool tangents, bool notTexture) {
  if (notTexture && !Ok(mode_ != Mode::Texture, tag, cond::kNotTexture)) return;
  // Tangents are computed from the normals, so they cannot be asked for alone.
  if (!Ok(normals || !tangents, tag, cond::kTangents)) return;
  // Compares the old settings with the new ones, so it has to come before the members are
  // overwritten.
  const bool dropNormals = normals_ && !normals;
  const bool dropTangents = tangents_ && !tangents;
  normals_ = normals;
  tangents_ = tangents;
  // A channel switched off leaves the uploaded strip mesh at once (the caps mesh follows at the next upload).
  if (dropNormals) strip_.normals = {};
  if (dropTangents) strip_.tangents = {};
  if ((dropNormals || dropTangents) && host_) host_->Clear_Channels(dropNormals, dropTangents);
  Initialize_Calculations();
}

// ---- queries ----

int Drawing::Get_Positions(int shape) const {
  constexpr std::string_view tag = "\" Get_Positions: ";
  // A refused shape and a cleared one both give 0; only the refused one leaves a line in the log.
  if (!Ok(shape >= 0, tag, cond::kShape) ||
      !Ok(static_cast<size_t>(shape) < real_.size(), tag, cond::kShapeBelow))
    return 0;
  return static_cast<int>(real_[shape].size());
}

// Counts what the points are drawn as: 5 points make 4 segments in a Line, 6 make 3 in Lines, and
// each sprite is its own.
int Drawing::Get_Segments(int shape) const {
  constexpr std::string_view tag = "\" Get_Segments: ";
  if (!Ok(shape >= 0, tag, cond::kShape) ||
      !Ok(static_cast<size_t>(shape) < real_.size(), tag, cond::kShapeBelow))
    return 0;
  const int n = static_cast<int>(real_[shape].size());
  switch (kind_) {
    case Kind::Line:
      return n > 0 ? n - 1 : 0;
    case Kind::Lines:
      return n / 2;
    case Kind::Points:
      return n;
  }
  return 0;
}

// The span looks straight into the stored points, so it must not be kept across a call that
// changes or clears the shape.
std::span<const glm::vec3> Drawing::Get_Real(int shape) const {
  constexpr std::string_view tag = "\" Get_Real: ";
  if (!Ok(shape >= 0, tag, cond::kShape) ||
      !Ok(static_cast<size_t>(shape) < real_.size(), tag, cond::kShapeBelow))
    return {};
  return real_[shape];
}

// Gives the positions with offsets applied, as the last build left them; they can lag behind
// Get_Real until the next draw. The span lasts only until a build resizes that storage.
std::span<const glm::vec3> Drawing::Get_Visual(int shape) const {
  constexpr std::string_view tag = "\" Get_Visual: ";
  if (!Ok(shape >= 0, tag, cond::kShape) ||
      !Ok(static_cast<size_t>(shape) < real_.size(), tag, cond::kShapeBelow))
    return {};
  // Visual positions exist once a build ran after the shape was given.
  if (static_cast<size_t>(shape) >= visual_.size()) return {};
  return visual_[shape];
}

// Null is also the answer, without a log line, when the drawing has no host.
Host* Drawing::Get_Host_Game_Canvas() const {
  constexpr std::string_view tag = "\" Get_Host_Game_Canvas: ";
  if (!Ok(mode_ != Mode::Editor, tag, cond::kNotEditor)) return nullptr;
  return host_.get();
}

Host* Drawing::Get_Holder_Game() const {
  if (!Ok(mode_ == Mode::Game, "\" Get_Holder_Game: ", cond::kGame)) return nullptr;
  return host_.get();
}

const Mesh* Drawing::Get_Mesh_Game_Editor() const {
  if (!Ok(mode_ != Mode::Canvas, "\" Get_Mesh_Game_Editor: ", cond::kNotCanvas)) return nullptr;
  return &strip_;
}

// Numbers 0 and 1 are both accepted and give the same host.
Host* Drawing::Get_Light_Editor(int number) const {
  constexpr std::string_view tag = "\" Get_Light_Editor: ";
  if (!Ok(mode_ == Mode::Editor, tag, cond::kEditor) || !Ok(number >= 0, tag, cond::kNumber) ||
      !Ok(number < 2, tag, cond::kNumberBelow))
    return nullptr;
  return host_.get();
}

// ---- flag operations ----

void Drawing::Initialize_Positions() {
  // A lowered flag means stale. The operations in this group lower structureRight along with their
  // own flags, and Prepare_Normal reads it as the sign that something changed, so a new operation
  // has to lower it too.
  flags_.segmentsMainRight = false;
  flags_.structureRight = false;
}

void Drawing::Initialize_UV() {
  flags_.mainUVRight = false;
  flags_.structureRight = false;
  flags_.capsUVRight = false;
  flags_.roundUVRight = false;
}

// Offsets move the points themselves, so visual positions go stale along with the vertices, joins
// and round parts derived from them. The main colours do not depend on position and stay.
void Drawing::Initialize_Offset() {
  Flags& f = flags_;
  f.visualRight = f.mainVerticesRight = f.mainUVRight = f.structureRight = f.capsVerticesRight = false;
  f.joinsRight = f.roundRight = f.roundTrianglesRight = f.roundUVRight = f.roundColorsRight = false;
  f.bevelTrianglesRight = false;
}

void Drawing::Initialize_Color() {
  Flags& f = flags_;
  f.mainColorsRight = f.structureRight = f.capsColorsRight = f.roundColorsRight = false;
}

// Unlike an offset, a width leaves visualRight up, since Rebuild_Visual does not use widths.
void Drawing::Initialize_Width() {
  Flags& f = flags_;
  f.mainVerticesRight = f.mainUVRight = f.structureRight = f.capsVerticesRight = f.capsUVRight = false;
  f.joinsRight = false;
}

void Drawing::Initialize_Caps() {
  flags_.segmentsCapsRight = false;
  flags_.structureRight = false;
}

void Drawing::Initialize_Joins() {
  flags_.segmentsJoinsRight = false;
  flags_.structureRight = false;
}

// Lowers what depends on the facing direction. Visual positions, main uv and main colours are the
// same from any viewpoint and are kept.
void Drawing::Clear_Billboard_Row() {
  Flags& f = flags_;
  f.mainVerticesRight = f.structureRight = f.capsVerticesRight = false;
  f.joinsRight = f.roundRight = f.roundTrianglesRight = f.roundUVRight = f.roundColorsRight = false;
  f.bevelTrianglesRight = false;
}

// Nothing goes stale while the viewer stays at the stored position and a billboard build still
// stands.
void Drawing::Initialize_Position(glm::vec3 position) {
  if (position != position_ || !flags_.positionRight) Clear_Billboard_Row();
}

// With time 0.5 and a last render at 10.0, a call at 10.4 keeps the preview and one at 10.5 renews
// it. A time of 0 renews it at each call.
void Drawing::Initialize_Time(float time) {
  if (std::isfinite(time) && Real_Time() - renderTime_ >= static_cast<double>(time))
    flags_.renderRight = false;
}

// Picks the normal for this build. A plain build after a billboard one rebuilds the vertices (and the other
// way round), so the mesh always matches the kind of draw that was asked for.
void Drawing::Prepare_Normal(bool billboard, glm::vec3 viewer) {
  if (billboard) {
    // Has to run before the test below, because a moved viewer shows up there as a lowered
    // structureRight.
    Initialize_Position(viewer);
    if (!flags_.structureRight) {
      // Stored for the next billboard draw; an object without segments keeps rebuilding (it is empty anyway).
      position_ = viewer;
      size_t n = 0;
      for (const auto& r : real_) n += r.size();
      // Points are counted over all shapes: a sprite drawing needs at least one, a stroke at least
      // two.
      flags_.positionRight = n > (kind_ == Kind::Points ? 0u : 1u);
    }
  } else if (flags_.positionRight || billboard_) {
    Clear_Billboard_Row();
    flags_.positionRight = false;
  }
  billboard_ = billboard;
  viewer_ = viewer;
}

// ---- structure helpers shared by the three builds ----

void Drawing::Grow_Base(size_t shapes) {
  // Must have run for at least real_.size() shapes before Rebuild_Visual, which indexes the offset
  // arrays without checking. Lists of per-point values are added empty, meaning that the shape's
  // own value applies.
  Grow(color_, shapes, glm::vec4(0.0f));
  Grow(width_, shapes, 1.0f);
  Grow(step_, shapes, 0.0f);
  Grow(offset_, shapes, glm::vec3(0.0f));
  if (colors_.size() < shapes) colors_.resize(shapes);
  if (widths_.size() < shapes) widths_.resize(shapes);
  if (offsets_.size() < shapes) offsets_.resize(shapes);
}

void Drawing::Resize_Segments(size_t n) {
  // Resize_Quads zeroes the colours and changes the index list, so both are marked for renewal.
  // With an unchanged count the buffers keep their contents.
  if (n != segmentsMain_) {
    Resize_Quads(main_, n);
    segmentsMain_ = n;
    flags_.mainColorsRight = false;
    pendingStrip_ |= kTriangles;
  }
  // Done even when the count is unchanged, since the points may be spread differently: lines of 3
  // and 2 points have as many segments as lines of 2 and 3.
  visual_.resize(real_.size());
  for (size_t s = 0; s < real_.size(); ++s) visual_[s].resize(real_[s].size());
}

void Drawing::Rebuild_Visual() {
  const bool flip = mode_ == Mode::Editor;  // the preview is drawn in GUI space, y down
  for (size_t s = 0; s < real_.size(); ++s) {
    const std::vector<glm::vec3>& r = real_[s];
    std::vector<glm::vec3>& v = visual_[s];
    const std::vector<glm::vec3>& per = offsets_[s];
    const glm::vec3 base = offset_[s];
    for (size_t k = 0; k < r.size(); ++k) {
      // A per-point offset replaces the shape's offset and is not added to it. With two entries in
      // the list, points 0 and 1 use theirs and point 2 onwards uses the base.
      glm::vec3 p = r[k] + (k < per.size() ? per[k] : base);
      // The flip comes after the offset, so the offset is mirrored with the point: y 10 with
      // offset 5 becomes -15.
      if (flip) p.y = -p.y;
      v[k] = p;
    }
  }
  flags_.visualRight = true;
}

// ---- upload ----

void Drawing::Finish_Mesh(Mesh& mesh, std::uint32_t changed, std::vector<glm::vec3>& normals,
                          std::vector<glm::vec4>& tangents) {
  const bool geometry = (changed & (kVertices | kTriangles)) != 0;
  // Set after the choice of channels changed, in which case normals and tangents are redone even
  // though the geometry is the same.
  const bool redoCalculations = !flags_.calculationsRight;
  if (changed & kVertices) mesh.bounds = Bounds_Of(mesh.vertices);
  if (normals_) {
    // The size test catches a channel that was empty until now. Adding kNormals to the mask below
    // also makes the tangents follow, so normals must be handled first.
    if (geometry || redoCalculations || mesh.normals.size() != mesh.vertices.size()) {
      Math_Normals(mesh.vertices, mesh.triangles, normals);
      changed |= kNormals;
    }
    mesh.normals = normals;
  } else {
    mesh.normals = {};
  }
  if (tangents_) {
    if (geometry || (changed & kUV) || (changed & kNormals) || redoCalculations ||
        mesh.tangents.size() != mesh.vertices.size()) {
      Math_Tangents(mesh.vertices, mesh.triangles, mesh.uv, mesh.normals, tangents);
      changed |= kTangents;
    }
    mesh.tangents = tangents;
  } else {
    mesh.tangents = {};
  }
  // The mask now includes the channels computed here, so the host can see those changes as well.
  mesh.changed = changed;
}

void Drawing::Assemble_Strip() {
  strip_.name = name_;
  strip_.vertices = main_.vertices;
  strip_.triangles = main_.triangles;
  strip_.uv = main_.uv;
  strip_.colors = main_.colors;
  Finish_Mesh(strip_, pendingStrip_, stripNormals_, stripTangents_);
}

void Drawing::Upload() {
  // Comes first because the bounds below are read from the finished meshes, and because it needs
  // the pending masks that are cleared further down.
  Assemble();
  const Mesh* caps = Caps_Mesh();
  // An empty caps mesh does not pull the bounds towards the origin.
  bounds_ = strip_.bounds;
  if (caps != nullptr && !caps->vertices.empty()) {
    if (strip_.vertices.empty()) {
      bounds_ = caps->bounds;
    } else {
      // Centre and extents cannot be merged directly, so the union goes through the corners: x
      // from 0 to 10 and from -2 to 4 gives -2 to 10, centre 4 and extent 6.
      const glm::vec3 lo = glm::min(strip_.bounds.Min(), caps->bounds.Min());
      const glm::vec3 hi = glm::max(strip_.bounds.Max(), caps->bounds.Max());
      bounds_.center = (lo + hi) * 0.5f;
      bounds_.extents = (hi - lo) * 0.5f;
    }
  }
  // These four flags describe things an upload does not settle, so they are carried over the reset
  // of the whole set.
  const bool positionRight = flags_.positionRight;
  const bool textureRight = flags_.textureRight, brushRight = flags_.brushRight,
             imageRight = flags_.imageRight;
  flags_ = Flags{};
  Flags& f = flags_;
  f.segmentsMainRight = f.visualRight = f.mainVerticesRight = f.mainUVRight = f.mainColorsRight = true;
  f.structureRight = f.calculationsRight = true;
  // New meshes make the old preview stale, so the next Draw_Render runs whatever time it is given.
  f.renderRight = false;
  f.positionRight = positionRight;
  f.textureRight = textureRight;
  f.brushRight = brushRight;
  f.imageRight = imageRight;
  pendingStrip_ = pendingCaps_ = 0;
  ++uploads_;
  // Last, so the host sees settled flags, bounds and counters if it calls back into the drawing.
  if (host_) host_->Upload(strip_, caps);
}

// ---- drawing ----

void Drawing::Draw_Game() {
  if (!Ok(mode_ == Mode::Game, kDrawGame, cond::kGame)) return;
  // Generate stands on the left of the || so that it runs at each draw; a change of calculations
  // alone still causes an upload.
  if (Generate(kDrawGame, false, glm::vec3(0.0f)) || !flags_.calculationsRight) Upload();
}

void Drawing::Draw_Game(glm::vec3 position) {
  if (!Ok(mode_ == Mode::Game, kDrawGame, cond::kGame)) return;
  if (Generate(kDrawGame, true, position) || !flags_.calculationsRight) Upload();
}

// A NaN fails these comparisons, while an infinite time passes and means no timed refresh.
bool Drawing::Draw_Check_Editor(std::string_view tag, float time, glm::vec2 scale) {
  return Ok(mode_ == Mode::Editor, tag, cond::kEditor) && Ok(time >= 0.0f, tag, cond::kTime) &&
         Ok(scale.x > 0.0f, tag, cond::kScaleX) && Ok(scale.y > 0.0f, tag, cond::kScaleY);
}

void Drawing::Editor(bool billboard, glm::vec3 position, float time, glm::vec2 scale, glm::vec2 offset) {
  if (!Draw_Check_Editor(kDrawEditor, time, scale)) return;
  if (Generate(kDrawEditor, billboard, position) || !flags_.calculationsRight) Upload();
  Draw_Render(time);
  Draw_GUI(scale, offset);
}

// The overloads differ only in the defaults they fill in: no time limit, scale 1 and no offset.
// Those that take a position draw as billboards facing it.
void Drawing::Draw_Editor() {
  Editor(false, glm::vec3(0.0f), kInfinity, glm::vec2(1.0f), glm::vec2(0.0f));
}
void Drawing::Draw_Editor(glm::vec3 position) {
  Editor(true, position, kInfinity, glm::vec2(1.0f), glm::vec2(0.0f));
}
void Drawing::Draw_Editor(float time) {
  Editor(false, glm::vec3(0.0f), time, glm::vec2(1.0f), glm::vec2(0.0f));
}
void Drawing::Draw_Editor(glm::vec3 position, float time) {
  Editor(true, position, time, glm::vec2(1.0f), glm::vec2(0.0f));
}
void Drawing::Draw_Editor(glm::vec2 scale, glm::vec2 offset) {
  Editor(false, glm::vec3(0.0f), kInfinity, scale, offset);
}
void Drawing::Draw_Editor(glm::vec3 position, glm::vec2 scale, glm::vec2 offset) {
  Editor(true, position, kInfinity, scale, offset);
}
void Drawing::Draw_Editor(float time, glm::vec2 scale, glm::vec2 offset) {
  Editor(false, glm::vec3(0.0f), time, scale, offset);
}
void Drawing::Draw_Editor(glm::vec3 position, float time, glm::vec2 scale, glm::vec2 offset) {
  Editor(true, position, time, scale, offset);
}

void Drawing::Draw_Render(float time) {
  if (mode_ != Mode::Editor) return;
  // Runs before the test because it may lower renderRight when the preview is old enough.
  Initialize_Time(time);
  if (flags_.renderRight) return;
  if (host_) host_->Render_Preview(strip_, Caps_Mesh(), bounds_);
  hasRender_ = true;
  // Read after rendering, so the time spent on the render does not count towards the interval.
  renderTime_ = Real_Time();
  flags_.renderRight = true;
  ++renders_;
}

void Drawing::Draw_GUI(glm::vec2 scale, glm::vec2 offset) {
  if (mode_ != Mode::Editor || !hasRender_ || !host_) return;
  // Written as a negated comparison so that NaN is refused along with zero and negative scales,
  // which keeps the divisions below defined.
  if (!(scale.x > 0.0f) || !(scale.y > 0.0f)) return;
  const glm::vec3 lo = bounds_.Min(), hi = bounds_.Max(), size = bounds_.Size();
  // Scale divides the size but not the corner. Bounds of x 10 to 30 and y -50 to -20 with scale 2
  // and offset (100, 100) give a corner at (110, 120) and a size of 10 x 15.
  host_->Draw_Preview(Rect{offset.x + lo.x, offset.y - hi.y, size.x / scale.x, size.y / scale.y});
}

// ---- Stroke: the caps of Line and Lines ----

void Stroke::Change_Calculations(bool normals, bool tangents) {
  // The final false lets this call through in Texture mode too.
  Calculations("\" Change_Calculations: ", normals, tangents, false);
}

// Strip and caps share one host, which receives both meshes in the same Upload call.
Host* Stroke::Get_Host_Caps_Game_Canvas() const {
  if (!Ok(mode_ != Mode::Editor, "\" Get_Host_Caps_Game_Canvas: ", cond::kNotEditor)) return nullptr;
  return host_.get();
}

Host* Stroke::Get_Holder_Caps_Game() const {
  if (!Ok(mode_ == Mode::Game, "\" Get_Holder_Caps_Game: ", cond::kGame)) return nullptr;
  return host_.get();
}

const Mesh* Stroke::Get_Mesh_Caps_Game_Editor() const {
  if (!Ok(mode_ != Mode::Canvas, "\" Get_Mesh_Caps_Game_Editor: ", cond::kNotCanvas)) return nullptr;
  return &capsMesh_;
}

// The count goes to 0 together with the buffers; were it left standing, Resize_Caps would take the
// emptied buffers for ones of the right size.
void Stroke::Reset_Caps() {
  segmentsCaps_ = 0;
  startCap_.clear();
  endCap_.clear();
  caps_ = Buffers{};
  capsMesh_ = Mesh{};
  capsMesh_.name = nameCaps_;
  capsNormals_.clear();
  capsTangents_.clear();
}

void Stroke::Resize_Caps(size_t n) {
  if (n == segmentsCaps_) return;
  Resize_Quads(caps_, n);
  segmentsCaps_ = n;
  // All four arrays were zeroed or resized, so all four count as changed.
  pendingCaps_ |= kTriangles | kVertices | kUV | kColors;
}

void Stroke::Assemble_Caps() {
  capsMesh_.name = nameCaps_;
  capsMesh_.vertices = caps_.vertices;
  capsMesh_.triangles = caps_.triangles;
  capsMesh_.uv = caps_.uv;
  capsMesh_.colors = caps_.colors;
  Finish_Mesh(capsMesh_, pendingCaps_, capsNormals_, capsTangents_);
}

// ---- static helpers ----

std::vector<glm::vec3> Drawing::ToVector3(std::span<const glm::vec2> points) {
  std::vector<glm::vec3> out(points.size());
  for (size_t i = 0; i < points.size(); ++i) out[i] = glm::vec3(points[i], 0.0f);
  return out;
}

void Drawing::Math_Normals(std::span<const glm::vec3> vertices, std::span<const std::uint32_t> triangles,
                           std::vector<glm::vec3>& normals) {
  normals.assign(vertices.size(), glm::vec3(0.0f));
  const size_t n = vertices.size();
  // The bound skips an incomplete triple at the end. Triangles with an index outside the vertices
  // are passed over below without affecting the others.
  for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
    const std::uint32_t i0 = triangles[t], i1 = triangles[t + 1], i2 = triangles[t + 2];
    if (i0 >= n || i1 >= n || i2 >= n) continue;
    // Unnormalised cross product: larger triangles weigh more.
    const glm::vec3 face = glm::cross(vertices[i1] - vertices[i0], vertices[i2] - vertices[i0]);
    normals[i0] += face;
    normals[i1] += face;
    normals[i2] += face;
  }
  for (glm::vec3& v : normals) v = Safe_Normalize(v);
}

// Sums for each vertex the directions in which u and v grow across its triangles, then makes the u
// direction perpendicular to the normal. The w component tells whether the uv are mirrored.
void Drawing::Math_Tangents(std::span<const glm::vec3> vertices, std::span<const std::uint32_t> triangles,
                            std::span<const glm::vec2> uv, std::span<const glm::vec3> normals,
                            std::vector<glm::vec4>& tangents) {
  const size_t n = vertices.size();
  // Scratch space that keeps its capacity between calls; one pair per thread, so meshes can be
  // processed in parallel.
  thread_local std::vector<glm::vec3> sdir, tdir;
  sdir.assign(n, glm::vec3(0.0f));
  tdir.assign(n, glm::vec3(0.0f));
  const bool haveUV = uv.size() >= n;
  for (size_t t = 0; haveUV && t + 2 < triangles.size(); t += 3) {
    const std::uint32_t i1 = triangles[t], i2 = triangles[t + 1], i3 = triangles[t + 2];
    if (i1 >= n || i2 >= n || i3 >= n) continue;
    const glm::vec3 e1 = vertices[i2] - vertices[i1], e2 = vertices[i3] - vertices[i1];
    const float s1 = uv[i2].x - uv[i1].x, s2 = uv[i3].x - uv[i1].x;
    const float t1 = uv[i2].y - uv[i1].y, t2 = uv[i3].y - uv[i1].y;
    const float det = s1 * t2 - s2 * t1;
    // The determinant is twice the signed uv area. A triangle without uv area has no u or v
    // direction, and dividing by zero would spoil the sums of its three vertices.
    if (det == 0.0f || !std::isfinite(det)) continue;
    const float r = 1.0f / det;
    // With edges (2,0,0) and (0,3,0) and uv steps (1,0) and (0,1), det is 1, sd is (2,0,0) and td
    // is (0,3,0).
    const glm::vec3 sd = (e1 * t2 - e2 * t1) * r;
    const glm::vec3 td = (e2 * s1 - e1 * s2) * r;
    sdir[i1] += sd;
    sdir[i2] += sd;
    sdir[i3] += sd;
    tdir[i1] += td;
    tdir[i2] += td;
    tdir[i3] += td;
  }
  tangents.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const glm::vec3 nrm = i < normals.size() ? normals[i] : glm::vec3(0.0f);
    const glm::vec3 t = Safe_Normalize(sdir[i] - nrm * glm::dot(nrm, sdir[i]));
    // For that triangle and normal (0,0,1), t is (1,0,0), the cross product is (0,1,0) and the dot
    // product 3, so w is 1. With u mirrored, t is (-1,0,0), the dot product is -3 and w is -1.
    const float w = glm::dot(glm::cross(nrm, t), tdir[i]) >= 0.0f ? 1.0f : -1.0f;
    tangents[i] = glm::vec4(t, w);
  }
}

}  // namespace VellumPaint
