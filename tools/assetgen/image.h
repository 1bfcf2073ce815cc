// RGBA float images, 2D signed distance shapes and tileable noise for the texture generators.
// Colours are straight (not premultiplied) sRGB values in 0..1; PNG output is RGBA8.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "tools/assetgen/assetgen.h"

namespace assetgen {

struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};

// 0xRRGGBB to a colour.
Rgba Hex(uint32_t rgb, float alpha = 1.0f);
Rgba Mix(const Rgba& a, const Rgba& b, float t);
Rgba WithAlpha(Rgba c, float alpha);
Rgba Scale(Rgba c, float k);  // scales rgb, keeps alpha
// Source over destination, straight alpha.
Rgba Over(const Rgba& dst, const Rgba& src);

inline float Clamp01(float x) {
  return std::clamp(x, 0.0f, 1.0f);
}
inline float Smoothstep(float e0, float e1, float x) {
  float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3.0f - 2.0f * t);
}
// Anti-aliased coverage of a signed distance (negative inside) for a filter `width` wide.
inline float Cover(float d, float width) {
  return Clamp01(0.5f - d / width);
}

class Image {
 public:
  Image(int width, int height, Rgba fill = {});
  int Width() const { return width_; }
  int Height() const { return height_; }
  Rgba& At(int x, int y) { return px_[size_t(y) * size_t(width_) + size_t(x)]; }
  const Rgba& At(int x, int y) const { return px_[size_t(y) * size_t(width_) + size_t(x)]; }
  // Blends `c` over the pixel with extra coverage `k`.
  void Blend(int x, int y, Rgba c, float k = 1.0f);

  // Fills every pixel from f(pixel centre), averaging ss×ss samples in premultiplied space.
  template <class F>
  void Render(int ss, F&& f) {
    const float inv = 1.0f / float(ss * ss);
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        float r = 0, g = 0, b = 0, a = 0;
        for (int sy = 0; sy < ss; ++sy) {
          for (int sx = 0; sx < ss; ++sx) {
            glm::vec2 p(float(x) + (float(sx) + 0.5f) / float(ss), float(y) + (float(sy) + 0.5f) / float(ss));
            Rgba c = f(p);
            r += c.r * c.a;
            g += c.g * c.a;
            b += c.b * c.a;
            a += c.a;
          }
        }
        Rgba& out = At(x, y);
        if (a > 1e-6f) {
          out = {r / a, g / a, b / a, a * inv};
        } else {
          // Fully transparent: keep the colour of the first sample so filtering shows no dark fringe.
          Rgba c = f(glm::vec2(float(x) + 0.5f, float(y) + 0.5f));
          out = {c.r, c.g, c.b, 0.0f};
        }
      }
    }
  }

  // Writes an RGBA8 PNG. Returns false and fills `error` on failure.
  bool WritePng(const std::filesystem::path& path, std::string* error) const;
  // RGBA8 bytes, rows top first.
  std::vector<uint8_t> ToRgba8() const;

 private:
  int width_, height_;
  std::vector<Rgba> px_;
};

// Gradient noise in about [-1, 1] on a lattice that repeats every (periodX, periodY) cells.
float Noise(glm::vec2 p, int periodX, int periodY, uint32_t seed);
// Fractal sum of `octaves` noise layers; each layer doubles frequency and period, so the sum tiles too.
float Fbm(glm::vec2 p, int octaves, int periodX, int periodY, uint32_t seed, float gain = 0.5f);
// Non-repeating variants for textures that need not tile.
inline float Noise(glm::vec2 p, uint32_t seed) {
  return Noise(p, 1 << 16, 1 << 16, seed);
}
inline float Fbm(glm::vec2 p, int octaves, uint32_t seed, float gain = 0.5f) {
  return Fbm(p, octaves, 1 << 16, 1 << 16, seed, gain);
}
// Distance to the nearest feature point of a repeating cell grid (Worley), 0..~1.
float Cells(glm::vec2 p, int periodX, int periodY, uint32_t seed);

// Signed distance shapes, negative inside.
namespace sdf {
float Circle(glm::vec2 p, float r);
float Box(glm::vec2 p, glm::vec2 half);
float RoundBox(glm::vec2 p, glm::vec2 half, float radius);
float Segment(glm::vec2 p, glm::vec2 a, glm::vec2 b);  // distance to the segment (unsigned)
float Capsule(glm::vec2 p, glm::vec2 a, glm::vec2 b, float r);
float Polygon(glm::vec2 p, const std::vector<glm::vec2>& v);  // any simple polygon
float Triangle(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c);
float Star(glm::vec2 p, float outer, float inner, int points, float rotation = 0.0f);
// Ring arc: centre radius r, half thickness t, open around the angle `gapCentre` by `gapHalf` radians.
float Arc(glm::vec2 p, float r, float t, float gapCentre, float gapHalf);
inline float Union(float a, float b) {
  return std::min(a, b);
}
inline float Subtract(float a, float b) {
  return std::max(a, -b);
}
inline float Intersect(float a, float b) {
  return std::max(a, b);
}
inline float Annulus(float d, float t) {
  return std::abs(d) - t;
}
glm::vec2 Rotate(glm::vec2 p, float radians);
}  // namespace sdf

// A job that writes the image `make` draws to <resource>.png.
inline AssetJob PngJob(std::string resource, float cost, std::function<Image()> make) {
  AssetJob job;
  job.resource = resource;
  job.file = resource + ".png";
  job.cost = cost;
  job.run = [file = job.file, make = std::move(make)](const Context& ctx, std::string* error) {
    return make().WritePng(ctx.File(file), error);
  };
  return job;
}

}  // namespace assetgen
