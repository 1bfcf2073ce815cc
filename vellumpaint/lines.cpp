// Lines: sets of loose segments, one quad and up to two caps per pair of positions.
#include <cmath>

#include <glm/geometric.hpp>

#include "vellumpaint/internal.h"

namespace VellumPaint {

using namespace detail;

Lines::Lines(std::string header, std::string name, Mode mode, bool /*canvas*/)
    : Stroke(Kind::Lines, std::move(header), std::move(name), mode) {
  // Runs in the body, once Stroke and the members of Lines have been constructed, so it can work
  // on both.
  Initialize();
}

void Lines::Create_Game(std::unique_ptr<Lines>& lines, const char* name) {
  Create(lines, name, Mode::Game, Kind::Lines, "\" Create_Game: ");
}

void Lines::Create_Editor(std::unique_ptr<Lines>& lines, const char* name) {
  Create(lines, name, Mode::Editor, Kind::Lines, "\" Create_Editor: ");
}

// Empties the outer lists, which leaves them without an entry for any shape. Start_Cap, End_Cap
// and the loops in Generate index these lists by shape, so segmentsMainRight must be false at the
// next Generate, whose first stage grows them again.
void Lines::Reset_Kind() {
  Reset_Caps();
  steps_.clear();
  correction_.clear();
  corrections_.clear();
  startCaps_.clear();
  endCaps_.clear();
  uvOffsetY_.clear();
}

// ---- setters ----

void Lines::Change_UV(int shape, float step, bool correction) {
  constexpr std::string_view tag = "\" Change_UV: ";
  // A NaN step fails the first test because comparisons with NaN are false; infinity passes it and
  // needs the second. Zero is a valid step: Generate then stretches the texture once over each
  // segment instead of repeating it by length.
  if (!Ok(step >= 0.0f, tag, cond::kStep) || !Ok(!std::isinf(step), tag, cond::kStepFinite) ||
      !Ok_Shape(shape, tag))
    return;
  const auto s = static_cast<size_t>(shape);
  Set_Shape(step_, steps_, s, step, 0.0f);
  Set_Shape(correction_, corrections_, s, correction, false);
  Initialize_UV();
}

void Lines::Change_UV_Segments(int shape, int segment, float step, bool correction) {
  constexpr std::string_view tag = "\" Change_UV_Segments: ";
  // Ok_Shape stands before Ok_Index so that the segment is only checked against a shape index that
  // has already passed. Nothing is stored unless the whole chain succeeds.
  if (!Ok(step >= 0.0f, tag, cond::kStep) || !Ok(!std::isinf(step), tag, cond::kStepFinite) ||
      !Ok_Shape(shape, tag) || !Ok_Index(shape, segment, tag, cond::kSegment, cond::kSegmentLimit))
    return;
  const auto s = static_cast<size_t>(shape);
  const auto g = static_cast<size_t>(segment);
  // Steps, corrections and caps hold one entry per segment, while colors, widths and offsets hold
  // one per position. Segment 3 therefore writes entry 3 here, but entries 6 and 7 in
  // Change_Color_Segments. Generate reads them back with the same two indexings, s and p = 2 * s.
  Set_Positions(step_, steps_, s, g, 1, step, 0.0f);
  Set_Positions(correction_, corrections_, s, g, 1, correction, false);
  Initialize_UV();
}

void Lines::Change_Caps(int shape, Cap startCap, Cap endCap) {
  if (!Ok_Shape(shape, "\" Change_Caps: ")) return;
  const auto s = static_cast<size_t>(shape);
  Set_Shape(startCap_, startCaps_, s, startCap, Cap::None);
  Set_Shape(endCap_, endCaps_, s, endCap, Cap::None);
  Initialize_Caps();
}

void Lines::Change_Caps_Segments(int shape, int segment, Cap startCap, Cap endCap) {
  constexpr std::string_view tag = "\" Change_Caps_Segments: ";
  if (!Ok_Shape(shape, tag) || !Ok_Index(shape, segment, tag, cond::kSegment, cond::kSegmentLimit)) return;
  const auto s = static_cast<size_t>(shape);
  const auto g = static_cast<size_t>(segment);
  Set_Positions(startCap_, startCaps_, s, g, 1, startCap, Cap::None);
  Set_Positions(endCap_, endCaps_, s, g, 1, endCap, Cap::None);
  Initialize_Caps();
}

void Lines::Change_Color_Segments(int shape, int segment, glm::vec4 color) {
  constexpr std::string_view tag = "\" Change_Color_Segments: ";
  if (!Ok_Shape(shape, tag) || !Ok_Index(shape, segment, tag, cond::kSegment, cond::kSegmentLimit)) return;
  // A segment's value is the value of both its positions.
  Set_Positions(color_, colors_, static_cast<size_t>(shape), 2 * static_cast<size_t>(segment), 2, color,
                glm::vec4(0.0f));
  Initialize_Color();
}

void Lines::Change_Width_Segments(int shape, int segment, float width) {
  constexpr std::string_view tag = "\" Change_Width_Segments: ";
  // The first test turns away zero, negative and NaN widths, and the upper bound turns away
  // infinity.
  if (!Ok(width > 0.0f, tag, cond::kWidth) || !Ok(width <= kMaxMagnitude, tag, cond::kWidthFinite) ||
      !Ok_Shape(shape, tag) ||
      !Ok_Index(shape, segment, tag, cond::kSegment, cond::kSegmentLimit))
    return;
  // Segment 2 covers entries 4 and 5. With the same width at both ends the segment has no taper,
  // so Generate computes an inset of 0 for each end.
  Set_Positions(width_, widths_, static_cast<size_t>(shape), 2 * static_cast<size_t>(segment), 2, width,
                1.0f);
  Initialize_Width();
}

void Lines::Change_Offset_Segments(int shape, int segment, glm::vec3 offset) {
  constexpr std::string_view tag = "\" Change_Offset_Segments: ";
  if (!Ok_Shape(shape, tag) || !Ok_Index(shape, segment, tag, cond::kSegment, cond::kSegmentLimit)) return;
  Set_Positions(offset_, offsets_, static_cast<size_t>(shape), 2 * static_cast<size_t>(segment), 2, offset,
                glm::vec3(0.0f));
  Initialize_Offset();
}

// ---- generators ----

void Lines::Positions_Cross(int shape, glm::vec3 position, float length) {
  constexpr std::string_view tag = "\" Positions_Cross: ";
  if (!Ok_Shape(shape, tag) || !Ok(length > 0.0f, tag, cond::kLength)) return;
  Store(shape, Shape_Cross(position, length, length), tag);
}
void Lines::Positions_Cross(int shape, glm::vec2 position, float length) {
  // The vec2 overloads put the shape at z = 0 and forward to the vec3 ones, which hold the checks.
  Positions_Cross(shape, glm::vec3(position, 0.0f), length);
}
void Lines::Positions_Cross(int shape, glm::vec3 position, float width, float height) {
  constexpr std::string_view tag = "\" Positions_Cross: ";
  if (!Ok_Shape(shape, tag) || !Ok(width > 0.0f, tag, cond::kWidth) ||
      !Ok(height > 0.0f, tag, cond::kHeight))
    return;
  Store(shape, Shape_Cross(position, width, height), tag);
}
void Lines::Positions_Cross(int shape, glm::vec2 position, float width, float height) {
  Positions_Cross(shape, glm::vec3(position, 0.0f), width, height);
}

void Lines::Positions_Parallel(int shape, glm::vec3 position, float length) {
  constexpr std::string_view tag = "\" Positions_Parallel: ";
  if (!Ok_Shape(shape, tag) || !Ok(length > 0.0f, tag, cond::kLength)) return;
  Store(shape, Shape_Parallel(position, length, length), tag);
}
void Lines::Positions_Parallel(int shape, glm::vec2 position, float length) {
  Positions_Parallel(shape, glm::vec3(position, 0.0f), length);
}
void Lines::Positions_Parallel(int shape, glm::vec3 position, float width, float height) {
  constexpr std::string_view tag = "\" Positions_Parallel: ";
  if (!Ok_Shape(shape, tag) || !Ok(width > 0.0f, tag, cond::kWidth) ||
      !Ok(height > 0.0f, tag, cond::kHeight))
    return;
  Store(shape, Shape_Parallel(position, width, height), tag);
}
void Lines::Positions_Parallel(int shape, glm::vec2 position, float width, float height) {
  Positions_Parallel(shape, glm::vec3(position, 0.0f), width, height);
}

namespace {
// Shared by the four vec3 grid overloads, so a failed check reports the same method name whichever
// overload was called.
constexpr std::string_view kGridTag = "\" Positions_Grid: ";
}

void Lines::Positions_Grid(int shape, glm::vec3 position, float length, int counts) {
  if (!Ok_Shape(shape, kGridTag) || !Ok(length > 0.0f, kGridTag, cond::kLength) ||
      !Ok(counts >= 2, kGridTag, cond::kCounts))
    return;
  // One count serves as both rows and columns.
  Store(shape, Shape_Grid(position, length, length, counts, counts), kGridTag);
}
void Lines::Positions_Grid(int shape, glm::vec2 position, float length, int counts) {
  Positions_Grid(shape, glm::vec3(position, 0.0f), length, counts);
}
void Lines::Positions_Grid(int shape, glm::vec3 position, float width, float height, int counts) {
  if (!Ok_Shape(shape, kGridTag) || !Ok(width > 0.0f, kGridTag, cond::kWidth) ||
      !Ok(height > 0.0f, kGridTag, cond::kHeight) || !Ok(counts >= 2, kGridTag, cond::kCounts))
    return;
  Store(shape, Shape_Grid(position, width, height, counts, counts), kGridTag);
}
void Lines::Positions_Grid(int shape, glm::vec2 position, float width, float height, int counts) {
  Positions_Grid(shape, glm::vec3(position, 0.0f), width, height, counts);
}
// The type of the fourth argument selects between this overload and the width and height one. With
// a vec3 p, Positions_Grid(0, p, 10.0f, 5, 3) means 5 rows and 3 columns, whereas 5.0f in fourth
// place means a height of 5 and a count of 3.
void Lines::Positions_Grid(int shape, glm::vec3 position, float length, int rows, int columns) {
  if (!Ok_Shape(shape, kGridTag) || !Ok(length > 0.0f, kGridTag, cond::kLength) ||
      !Ok(rows >= 2, kGridTag, cond::kRows) || !Ok(columns >= 2, kGridTag, cond::kColumns))
    return;
  Store(shape, Shape_Grid(position, length, length, rows, columns), kGridTag);
}
void Lines::Positions_Grid(int shape, glm::vec2 position, float length, int rows, int columns) {
  Positions_Grid(shape, glm::vec3(position, 0.0f), length, rows, columns);
}
void Lines::Positions_Grid(int shape, glm::vec3 position, float width, float height, int rows, int columns) {
  if (!Ok_Shape(shape, kGridTag) || !Ok(width > 0.0f, kGridTag, cond::kWidth) ||
      !Ok(height > 0.0f, kGridTag, cond::kHeight) || !Ok(rows >= 2, kGridTag, cond::kRows) ||
      !Ok(columns >= 2, kGridTag, cond::kColumns))
    return;
  Store(shape, Shape_Grid(position, width, height, rows, columns), kGridTag);
}
void Lines::Positions_Grid(int shape, glm::vec2 position, float width, float height, int rows, int columns) {
  Positions_Grid(shape, glm::vec3(position, 0.0f), width, height, rows, columns);
}

// ---- structure build ----

Cap Lines::Start_Cap(size_t f, size_t s) const {
  // The per-segment list may be shorter than the number of segments. With 3 entries, segments 0 to
  // 2 use their own cap and segment 3 onwards uses the shape's. The outer list must already have
  // an entry for f.
  return s < startCaps_[f].size() ? startCaps_[f][s] : startCap_[f];
}

Cap Lines::End_Cap(size_t f, size_t s) const {
  return s < endCaps_[f].size() ? endCaps_[f][s] : endCap_[f];
}

// Rebuilds the stale parts of the mesh data in stages: sizes, visual positions, cap count, then
// one pass over all segments. Returns false without touching the buffers when structureRight is
// set, and true otherwise. The pass reads billboard_ and viewer_ rather than the parameters, so
// Prepare_Normal has to come first.
bool Lines::Generate(std::string_view /*method*/, bool billboard, glm::vec3 viewer) {
  Prepare_Normal(billboard, viewer);
  Flags& fl = flags_;
  if (fl.structureRight) return false;
  const size_t shapes = real_.size();

  if (!fl.segmentsMainRight) {
    size_t n = 0;
    // Integer division drops a position without a partner: 7 positions give 3 segments.
    for (const auto& r : real_) n += r.size() / 2;
    Resize_Segments(n);
    Grow_Base(shapes);
    Grow(correction_, shapes, false);
    Grow(startCap_, shapes, Cap::None);
    Grow(endCap_, shapes, Cap::None);
    // These lists are only ever enlarged here, so settings made for shapes beyond the current
    // count are kept.
    if (steps_.size() < shapes) steps_.resize(shapes);
    if (corrections_.size() < shapes) corrections_.resize(shapes);
    if (startCaps_.size() < shapes) startCaps_.resize(shapes);
    if (endCaps_.size() < shapes) endCaps_.resize(shapes);
    uvOffsetY_.resize(shapes);
    // One inset per position. The values outlive the pass because a later one that rewrites only
    // UVs still reads them.
    for (size_t f = 0; f < shapes; ++f) Grow(uvOffsetY_[f], real_[f].size(), 0.0f);
    fl.visualRight = fl.mainVerticesRight = fl.mainUVRight = fl.segmentsCapsRight = false;
    fl.segmentsMainRight = true;
  }

  // Must precede the cap count, which takes its number of segments from visual_.
  if (!fl.visualRight) Rebuild_Visual();

  if (!fl.segmentsCapsRight) {
    size_t n = 0;
    for (size_t f = 0; f < shapes; ++f) {
      const size_t segs = visual_[f].size() / 2;
      // Each comparison adds 0 or 1. Four segments with an end cap each, one of them also with a
      // start cap, give n = 5 and so 20 cap vertices. The pass below advances cap by the same
      // expression; the two must agree or writes would run past the buffer.
      for (size_t s = 0; s < segs; ++s) n += (Start_Cap(f, s) != Cap::None) + (End_Cap(f, s) != Cap::None);
    }
    Resize_Caps(n);
    if (n > 0) fl.capsVerticesRight = fl.capsUVRight = fl.capsColorsRight = false;
    fl.segmentsCapsRight = true;
  }

  const bool vertices = !fl.mainVerticesRight, capVertices = !fl.capsVerticesRight;
  const bool colors = !fl.mainColorsRight, uv = !fl.mainUVRight;
  const bool capUV = !fl.capsUVRight, capColors = !fl.capsColorsRight;
  // Bits are added with OR so that work noted by an earlier pass and not yet consumed is not lost.
  if (vertices) pendingStrip_ |= kVertices;
  if (colors) pendingStrip_ |= kColors;
  if (uv) pendingStrip_ |= kUV;
  if (capVertices) pendingCaps_ |= kVertices;
  if (capUV) pendingCaps_ |= kUV;
  if (capColors) pendingCaps_ |= kColors;

  // Both counters run on across shapes, since all shapes share the same buffers. Each segment and
  // each cap takes four consecutive vertices.
  size_t i = 0, cap = 0;
  for (size_t f = 0; f < shapes; ++f) {
    const std::vector<glm::vec3>& vis = visual_[f];
    const size_t segs = vis.size() / 2;
    const std::vector<float>& wPer = widths_[f];
    const std::vector<glm::vec4>& cPer = colors_[f];
    std::vector<float>& inset = uvOffsetY_[f];
    for (size_t s = 0; s < segs; ++s, ++i) {
      const size_t p = 2 * s;
      const glm::vec3 A = vis[p], B = vis[p + 1];
      const Cap sc = Start_Cap(f, s), ec = End_Cap(f, s);
      glm::vec3* quad = main_.vertices.data() + 4 * i;
      if (vertices || capVertices) {
        const float wA = p < wPer.size() ? wPer[p] : width_[f];
        const float wB = p + 1 < wPer.size() ? wPer[p + 1] : width_[f];
        // Gives the unit direction across the line. The flat case turns the direction by 90
        // degrees in the XY plane: A = (0,0,0) and B = (4,0,0) give (0,1,0). The billboard case
        // takes a vector perpendicular to both the line and the view from A; with the viewer at
        // (0,0,-5) the same points also give (0,1,0).
        const glm::vec3 n = billboard_ ? Safe_Normalize(glm::cross(B - A, viewer_ - A))
                                       : Safe_Normalize({A.y - B.y, B.x - A.x, 0.0f});
        const glm::vec3 hA = n * (wA * 0.5f), hB = n * (wB * 0.5f);
        if (vertices) {
          // Corner order is start and end on the normal's side, then end and start on the other.
          // Colors and UVs below rely on it.
          quad[0] = A + hA;
          quad[1] = B + hB;
          quad[2] = B - hB;
          quad[3] = A - hA;
          // The narrower end gets the inset, the other 0. Widths 2 and 6 give (6 - 2) / 12 = 1/3
          // at the start, so with correction v spans 1/3 to 2/3 there and 0 to 1 at the end. That
          // is 1/6 of the texture per unit of width at both ends, which keeps the pattern from
          // being squeezed.
          inset[p] = wB > wA ? (wB - wA) / (2.0f * wB) : 0.0f;
          inset[p + 1] = wA > wB ? (wA - wB) / (2.0f * wA) : 0.0f;
        }
        if (capVertices) {
          const glm::vec3 u = Safe_Normalize(B - A);
          glm::vec3* c = caps_.vertices.data() + 4 * cap;
          if (sc != Cap::None) {
            // A cap reaches outwards by the full line width, which makes it square. With A at the
            // origin, the line along +x and wA = 2, it covers x from -2 to 0 and y from -1 to 1.
            const glm::vec3 e = A - u * wA;
            c[0] = e + hA;
            c[1] = A + hA;
            c[2] = A - hA;
            c[3] = e - hA;
            // Moves on only if a start cap was written, so a lone end cap takes the first slot.
            // The UV and color blocks below follow the same rule to stay aligned with these
            // vertices.
            c += 4;
          }
          if (ec != Cap::None) {
            const glm::vec3 e = B + u * wB;
            c[0] = B + hB;
            c[1] = e + hB;
            c[2] = e - hB;
            c[3] = B - hB;
          }
        }
      }
      glm::vec4* col = main_.colors.data() + 4 * i;
      if (colors) {
        const glm::vec4 cA = p < cPer.size() ? cPer[p] : color_[f];
        const glm::vec4 cB = p + 1 < cPer.size() ? cPer[p + 1] : color_[f];
        col[0] = cA;
        col[1] = cB;
        col[2] = cB;
        col[3] = cA;
      }
      // Looked up outside the UV block because the cap UVs need it too.
      const bool correction = s < corrections_[f].size() ? corrections_[f][s] : correction_[f];
      if (uv) {
        const float step = s < steps_[f].size() ? steps_[f][s] : step_[f];
        // A length of 10 with a step of 4 makes u run from 0 to 2.5. The zero step is caught here
        // before it can divide.
        const float ue = step > 0.0f ? glm::distance(A, B) / step : 1.0f;
        const float iS = correction ? inset[p] : 0.0f, iE = correction ? inset[p + 1] : 0.0f;
        glm::vec2* t = main_.uv.data() + 4 * i;
        t[0] = glm::vec2(0.0f, 1.0f - iS);
        t[1] = glm::vec2(ue, 1.0f - iE);
        t[2] = glm::vec2(ue, iE);
        t[3] = glm::vec2(0.0f, iS);
      }
      if (capUV) {
        glm::vec2* t = caps_.uv.data() + 4 * cap;
        if (sc != Cap::None) {
          // The edge touching the line always sits at u = 0.5, and the outer edge at 1 for
          // Cap::Right or 0 for other caps, so a cap shows one half of its texture. Using the
          // line's own inset makes v match along the shared edge.
          const float uo = sc == Cap::Right ? 1.0f : 0.0f, in = correction ? inset[p] : 0.0f;
          t[0] = glm::vec2(uo, 1.0f - in);
          t[1] = glm::vec2(0.5f, 1.0f - in);
          t[2] = glm::vec2(0.5f, in);
          t[3] = glm::vec2(uo, in);
          t += 4;
        }
        if (ec != Cap::None) {
          const float uo = ec == Cap::Right ? 1.0f : 0.0f, in = correction ? inset[p + 1] : 0.0f;
          t[0] = glm::vec2(0.5f, 1.0f - in);
          t[1] = glm::vec2(uo, 1.0f - in);
          t[2] = glm::vec2(uo, in);
          t[3] = glm::vec2(0.5f, in);
        }
      }
      if (capColors) {
        glm::vec4* c = caps_.colors.data() + 4 * cap;
        if (sc != Cap::None) {
          // A cap takes the flat color of the end it touches, leaving any gradient to the segment.
          // The colors are read back from the main buffer, so they must be written before this
          // block, in this pass or an earlier one.
          c[0] = c[1] = col[0];
          c[2] = c[3] = col[3];
          c += 4;
        }
        if (ec != Cap::None) {
          c[0] = c[1] = col[1];
          c[2] = c[3] = col[2];
        }
      }
      // Advances even when no cap data was written for this segment, so later caps still land in
      // their own slots.
      cap += (sc != Cap::None) + (ec != Cap::None);
    }
  }
  return true;
}

void Lines::Assemble() {
  Assemble_Strip();
  Assemble_Caps();
}

}  // namespace VellumPaint
