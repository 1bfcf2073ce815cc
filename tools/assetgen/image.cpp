/*
 * Implements the colour arithmetic, PNG export, tileable noise and distance shapes that the
 * texture painters combine. Colours stay straight-alpha floats until ToRgba8 clamps and rounds
 * them, so intermediate values may leave 0..1. The noise functions hash wrapped lattice
 * coordinates together with a seed, which is what makes opposite edges of a texture meet. The
 * shapes are pure functions of a point, and the more complex ones are built from Segment, Box and
 * Polygon.
 */
#include "tools/assetgen/image.h"

#include <stb_image_write.h>

#include <numbers>

#include "tools/assetgen/rng.h"

namespace assetgen {

Rgba Hex(uint32_t rgb, float alpha) {
  return {float((rgb >> 16) & 255u) / 255.0f, float((rgb >> 8) & 255u) / 255.0f, float(rgb & 255u) / 255.0f,
          alpha};
}

Rgba Mix(const Rgba& a, const Rgba& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Rgba WithAlpha(Rgba c, float alpha) {
  c.a = alpha;
  return c;
}

Rgba Scale(Rgba c, float k) {
  return {c.r * k, c.g * k, c.b * k, c.a};
}

Rgba Over(const Rgba& dst, const Rgba& src) {
  float a = src.a + dst.a * (1.0f - src.a);
  // Avoids dividing by a vanishing alpha, and keeps the source colour for the transparent pixel.
  if (a <= 1e-6f) return {src.r, src.g, src.b, 0.0f};
  // Weighting by alpha and dividing by the total keeps the result straight: red at 0.5 over black
  // at 0.5 gives alpha 0.75 and red 0.5 / 0.75 = 0.67.
  float kd = dst.a * (1.0f - src.a);
  return {(src.r * src.a + dst.r * kd) / a, (src.g * src.a + dst.g * kd) / a,
          (src.b * src.a + dst.b * kd) / a, a};
}

Image::Image(int width, int height, Rgba fill)
    : width_(width), height_(height), px_(size_t(width) * size_t(height), fill) {}

void Image::Blend(int x, int y, Rgba c, float k) {
  // Pixels outside the image are skipped, so shapes may run over the border; At itself has no
  // bounds check.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  c.a *= k;
  At(x, y) = Over(At(x, y), c);
}

std::vector<uint8_t> Image::ToRgba8() const {
  std::vector<uint8_t> out(px_.size() * 4);
  auto q = [](float v) { return uint8_t(std::lround(Clamp01(v) * 255.0f)); };
  for (size_t i = 0; i < px_.size(); ++i) {
    out[i * 4 + 0] = q(px_[i].r);
    out[i * 4 + 1] = q(px_[i].g);
    out[i * 4 + 2] = q(px_[i].b);
    out[i * 4 + 3] = q(px_[i].a);
  }
  return out;
}

bool Image::WritePng(const std::filesystem::path& path, std::string* error) const {
  std::vector<uint8_t> bytes = ToRgba8();
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (stbi_write_png(path.string().c_str(), width_, height_, 4, bytes.data(), width_ * 4) == 0) {
    if (error) *error = "cannot write " + path.string();
    return false;
  }
  return true;
}

namespace {

int Wrap(int i, int period) {
  int m = i % period;
  // The % operator keeps the sign of `i`: -1 % 4 is -1, which becomes 3. The period must be
  // positive.
  return m < 0 ? m + period : m;
}

float Fade(float t) {
  // Slope and curvature are zero at 0 and 1, so neighbouring noise cells join without visible
  // creases.
  return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

float GradDot(int ix, int iy, float fx, float fy, uint32_t seed) {
  float angle = HashUnit(ix, iy, seed) * 2.0f * std::numbers::pi_v<float>;
  return std::cos(angle) * fx + std::sin(angle) * fy;
}

}  // namespace

float Noise(glm::vec2 p, int periodX, int periodY, uint32_t seed) {
  // Floor is needed because a plain int cast rounds towards zero: -0.25 belongs to cell -1 with
  // fraction 0.75.
  float fx0 = std::floor(p.x), fy0 = std::floor(p.y);
  int x0 = int(fx0), y0 = int(fy0);
  float fx = p.x - fx0, fy = p.y - fy0;
  int xa = Wrap(x0, periodX), xb = Wrap(x0 + 1, periodX);
  int ya = Wrap(y0, periodY), yb = Wrap(y0 + 1, periodY);
  float n00 = GradDot(xa, ya, fx, fy, seed);
  float n10 = GradDot(xb, ya, fx - 1.0f, fy, seed);
  float n01 = GradDot(xa, yb, fx, fy - 1.0f, seed);
  float n11 = GradDot(xb, yb, fx - 1.0f, fy - 1.0f, seed);
  float u = Fade(fx), v = Fade(fy);
  float nx0 = n00 + (n10 - n00) * u;
  float nx1 = n01 + (n11 - n01) * u;
  // With unit gradients the raw value peaks at sqrt(0.5), in the middle of a cell; sqrt(2)
  // stretches that to 1.
  return (nx0 + (nx1 - nx0) * v) * 1.41421356f;
}

float Fbm(glm::vec2 p, int octaves, int periodX, int periodY, uint32_t seed, float gain) {
  float sum = 0.0f, amp = 1.0f, norm = 0.0f;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * Noise(p, periodX, periodY, seed + uint32_t(o) * 7919u);
    norm += amp;
    amp *= gain;
    p *= 2.0f;
    periodX *= 2;
    periodY *= 2;
  }
  // Dividing by the summed amplitudes keeps the range of a single layer: three octaves at gain 0.5
  // divide by 1.75. At least one octave is required, or this is 0 / 0.
  return sum / norm;
}

float Cells(glm::vec2 p, int periodX, int periodY, uint32_t seed) {
  int cx = int(std::floor(p.x)), cy = int(std::floor(p.y));
  float best = 10.0f;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      int ix = cx + dx, iy = cy + dy;
      int wx = Wrap(ix, periodX), wy = Wrap(iy, periodY);
      // The hash takes the wrapped cell but the position the unwrapped one, so distances stay
      // correct across the seam.
      glm::vec2 f(float(ix) + HashUnit(wx, wy, seed), float(iy) + HashUnit(wx, wy, seed ^ 0x9e3779b9u));
      best = std::min(best, glm::length(f - p));
    }
  }
  return best;
}

namespace sdf {

float Circle(glm::vec2 p, float r) {
  return glm::length(p) - r;
}

float Box(glm::vec2 p, glm::vec2 half) {
  glm::vec2 d = glm::abs(p) - half;
  // Outside, the first term is the distance to the nearest edge or corner; inside, the second is
  // the negative distance to the closest side. For half (2, 1), point (5, 5) gives 5 and the
  // centre gives -1.
  return glm::length(glm::max(d, glm::vec2(0.0f))) + std::min(std::max(d.x, d.y), 0.0f);
}

float RoundBox(glm::vec2 p, glm::vec2 half, float radius) {
  return Box(p, half - glm::vec2(radius)) - radius;
}

float Segment(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
  glm::vec2 pa = p - a, ba = b - a;
  // The lower bound covers a == b, where the result becomes the distance to that point.
  float h = Clamp01(glm::dot(pa, ba) / std::max(glm::dot(ba, ba), 1e-12f));
  return glm::length(pa - ba * h);
}

float Capsule(glm::vec2 p, glm::vec2 a, glm::vec2 b, float r) {
  return Segment(p, a, b) - r;
}

float Polygon(glm::vec2 p, const std::vector<glm::vec2>& v) {
  float d = glm::dot(p - v[0], p - v[0]);
  float s = 1.0f;
  // `j` trails `i` and starts at the last vertex, so the closing edge is included. The list must
  // not be empty.
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
    glm::vec2 e = v[j] - v[i];
    glm::vec2 w = p - v[i];
    glm::vec2 b = w - e * Clamp01(glm::dot(w, e) / std::max(glm::dot(e, e), 1e-12f));
    d = std::min(d, glm::dot(b, b));
    // Flips the sign for each edge crossed by a horizontal ray. One end of the edge is inclusive
    // and the other exclusive, so a shared vertex isn't counted twice, and either winding works.
    bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

float Triangle(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c) {
  return Polygon(p, {a, b, c});
}

float Star(glm::vec2 p, float outer, float inner, int points, float rotation) {
  std::vector<glm::vec2> v;
  v.reserve(size_t(points) * 2);
  for (int i = 0; i < points * 2; ++i) {
    float ang =
        rotation + std::numbers::pi_v<float> * 0.5f + float(i) * std::numbers::pi_v<float> / float(points);
    float r = (i % 2 == 0) ? outer : inner;
    v.emplace_back(std::cos(ang) * r, std::sin(ang) * r);
  }
  return Polygon(p, v);
}

float Arc(glm::vec2 p, float r, float t, float gapCentre, float gapHalf) {
  float ring = std::abs(glm::length(p) - r) - t;
  // Angular distance from the gap centre; inside the gap the shape is cut away with round ends.
  float ang = std::atan2(p.y, p.x) - gapCentre;
  // Wraps the difference into -pi..pi: an angle of -3.0 against a centre of 3.0 gives -6.0, which
  // becomes 0.28.
  ang = std::remainder(ang, 2.0f * std::numbers::pi_v<float>);
  if (std::abs(ang) >= gapHalf) return ring;
  float e1 = gapCentre + gapHalf, e2 = gapCentre - gapHalf;
  glm::vec2 a(std::cos(e1) * r, std::sin(e1) * r), b(std::cos(e2) * r, std::sin(e2) * r);
  return std::min(glm::length(p - a), glm::length(p - b)) - t;
}

glm::vec2 Rotate(glm::vec2 p, float radians) {
  float c = std::cos(radians), s = std::sin(radians);
  return {c * p.x - s * p.y, s * p.x + c * p.y};
}

}  // namespace sdf

}  // namespace assetgen
