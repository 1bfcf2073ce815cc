// Effect sprites, the ocean and sand tiles, the building façades, the game logo and the boot backdrop.
#include <stb_truetype.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>

#include <fmt/format.h>

#include "tools/assetgen/image.h"
#include "tools/assetgen/jobs.h"
#include "tools/assetgen/rng.h"

namespace assetgen {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Sprite coordinates: centre (0, 0), edges at ±1, y up.
glm::vec2 Centred(const Image& img, glm::vec2 px) {
  return {(px.x / float(img.Width())) * 2.0f - 1.0f, 1.0f - (px.y / float(img.Height())) * 2.0f};
}

// Fades a soft sprite's alpha to zero before the square's edge, whatever the noise did near it.
float EdgeWindow(glm::vec2 c) {
  return 1.0f - Smoothstep(0.82f, 0.99f, glm::length(c));
}

// Colour ramp through evenly spaced stops, t in 0..1.
Rgba Ramp(std::initializer_list<Rgba> stops, float t) {
  std::vector<Rgba> s(stops);
  t = Clamp01(t) * float(s.size() - 1);
  size_t i = std::min(size_t(t), s.size() - 2);
  return Mix(s[i], s[i + 1], t - float(i));
}

Image MuzzleFlash() {
  Image img(128, 128);
  img.Render(2, [&](glm::vec2 px) {
    glm::vec2 c = Centred(img, px);
    float r = glm::length(c), ang = std::atan2(c.y, c.x);
    // Five long petals and five short ones in between, with a ragged rim.
    float petals = std::pow(std::abs(std::cos(ang * 2.5f)), 10.0f);
    float minor = 0.5f * std::pow(std::abs(std::sin(ang * 2.5f)), 14.0f);
    float rim = 0.28f + 0.62f * petals + 0.3f * minor + 0.06f * Noise(glm::vec2(ang * 3.0f, 0.5f), 6, 1, 11u);
    float body = std::pow(Clamp01(1.0f - r / rim), 1.3f);
    float core = std::exp(-std::pow(r / 0.2f, 2.0f));
    float heat = Clamp01(body * 0.9f + core);
    Rgba col = Ramp({Hex(0xff6a10), Hex(0xffb02e), Hex(0xffe27a), Hex(0xfffbe8)}, heat);
    return WithAlpha(col, Clamp01(body * 1.3f + core) * EdgeWindow(c));
  });
  return img;
}

Image Smoke() {
  Image img(128, 128);
  img.Render(1, [&](glm::vec2 px) {
    glm::vec2 c = Centred(img, px);
    float n = Fbm(c * 2.2f + glm::vec2(3.1f, 7.7f), 4, 21u);
    float d = glm::length(c) + 0.24f * n;
    float body = 1.0f - Smoothstep(0.38f, 0.92f, d);
    float detail = 0.72f + 0.28f * (0.5f + 0.5f * Fbm(c * 5.0f, 3, 22u));
    // Lit from the upper left: brighter where the puff faces the light.
    float light = Clamp01(0.72f + 0.3f * glm::dot(c, glm::normalize(glm::vec2(-0.6f, 0.8f))) - 0.15f * n);
    Rgba col = Scale(Hex(0xf2f2f2), light * (0.9f + 0.1f * detail));
    return WithAlpha(col, 0.9f * body * detail * EdgeWindow(c));
  });
  return img;
}

Image Fire() {
  Image img(128, 128);
  img.Render(1, [&](glm::vec2 px) {
    glm::vec2 c = Centred(img, px);
    // Slightly taller than wide, licking upwards.
    glm::vec2 s(c.x * (1.0f + 0.25f * c.y), c.y * 0.85f);
    float n = Fbm(c * 2.8f + glm::vec2(0.0f, 1.7f), 4, 31u);
    float d = glm::length(s) + 0.28f * n + 0.08f * c.y;
    float heat = Clamp01(1.0f - d / 0.9f);
    Rgba col =
        Ramp({Hex(0x9e1606), Hex(0xe2430c), Hex(0xff8a1e), Hex(0xffd25a), Hex(0xfff6d8)}, heat * 1.15f);
    return WithAlpha(col, Smoothstep(0.0f, 0.3f, heat) * EdgeWindow(c));
  });
  return img;
}

Image Explosion() {
  Image img(256, 256);
  img.Render(1, [&](glm::vec2 px) {
    glm::vec2 c = Centred(img, px);
    float billow = Fbm(c * 2.6f + glm::vec2(5.3f, 1.9f), 5, 41u);
    float cells = Cells(c * 3.0f + glm::vec2(10.0f), 1 << 12, 1 << 12, 42u);
    float d = glm::length(c) + 0.30f * billow + 0.12f * cells;
    float heat = Clamp01(1.05f - d);
    float core = std::exp(-std::pow(glm::length(c) / 0.28f, 2.0f));
    float t = Clamp01(heat * 1.25f + 0.35f * core);
    Rgba col =
        Ramp({Hex(0x2e2420), Hex(0x6a2412), Hex(0xc43510), Hex(0xff7c1a), Hex(0xffc94a), Hex(0xfff3cc)}, t);
    float alpha = Smoothstep(0.0f, 0.22f, heat) * (0.85f + 0.15f * t);
    return WithAlpha(col, alpha * EdgeWindow(c));
  });
  return img;
}

Image Spark() {
  Image img(64, 64);
  img.Render(2, [&](glm::vec2 px) {
    glm::vec2 c = Centred(img, px);
    float r = glm::length(c);
    float core = std::exp(-std::pow(r / 0.13f, 2.0f));
    auto streak = [](glm::vec2 p, float len, float w) {
      return std::exp(-std::pow(p.y / w, 2.0f)) * std::exp(-std::pow(p.x / len, 2.0f));
    };
    float rays = streak(c, 0.85f, 0.045f) + streak({c.y, c.x}, 0.85f, 0.045f) +
                 0.45f * streak(sdf::Rotate(c, kPi / 4.0f), 0.5f, 0.035f) +
                 0.45f * streak(sdf::Rotate(c, -kPi / 4.0f), 0.5f, 0.035f);
    float glow = 0.35f * std::exp(-std::pow(r / 0.45f, 2.0f));
    float i = Clamp01(core + 0.8f * rays + glow);
    Rgba col = Mix(Hex(0xffd98a), Hex(0xffffff), Clamp01(core * 1.4f + rays * 0.5f));
    return WithAlpha(col, i * (1.0f - Smoothstep(0.85f, 1.0f, r)));
  });
  return img;
}

Image BulletTracer() {
  Image img(32, 128);
  img.Render(2, [&](glm::vec2 px) {
    glm::vec2 c = Centred(img, px);
    float along = std::abs(c.y);
    float width = 0.25f + 0.75f * (1.0f - along * along);
    float x = c.x / width;
    float core = std::exp(-std::pow(x / 0.22f, 2.0f));
    float glow = 0.55f * std::exp(-std::pow(x / 0.5f, 2.0f));
    float ends = (1.0f - Smoothstep(0.55f, 1.0f, along)) * (1.0f - Smoothstep(0.8f, 1.0f, std::abs(c.x)));
    Rgba col = Mix(Hex(0xffb347), Hex(0xfffbe6), core);
    return WithAlpha(col, Clamp01((core + glow) * ends));
  });
  return img;
}

// A wing-tip trail: white, brightest along the middle of V and soft to nothing at both edges; constant along U,
// so it stretches over a ribbon of any length.
Image Trail() {
  Image img(16, 64);
  img.Render(2, [&](glm::vec2 px) {
    float across = std::abs(Centred(img, px).y);
    float core = std::exp(-std::pow(across / 0.45f, 2.0f));
    return Rgba{1.0f, 1.0f, 1.0f, Clamp01(core * (1.0f - Smoothstep(0.8f, 1.0f, across)))};
  });
  return img;
}

// The solid core of a tracer, drawn alpha-blended and tinted by the gun: white in the middle, a dark rim
// around it, so the streak keeps its edge over the brightest water. `head` widens the front into a bolt.
// `radius` is the core's half width at its widest (before the head), as a fraction of the sprite's half width:
// the core fills its quad, so the quad spends no pixels on empty margins.
Image TracerCore(int width, int height, float head, float radius0) {
  Image img(width, height);
  img.Render(2, [&](glm::vec2 px) {
    glm::vec2 c = Centred(img, px);
    float t = 0.5f + 0.5f * c.y;  // 0 tail, 1 nose
    float radius = radius0 * (0.35f + 0.65f * std::pow(t, 0.6f)) * (1.0f + head * Smoothstep(0.55f, 0.9f, t));
    radius *= 1.0f - Smoothstep(0.8f, 0.97f, t) * 0.6f;  // a rounded nose
    float x = std::abs(c.x) / std::max(radius, 1e-3f);
    float inside = 1.0f - Smoothstep(0.85f, 1.0f, x);
    float hot = 1.0f - Smoothstep(0.0f, 0.55f, x);
    Rgba col = Mix(Hex(0x140804), Hex(0xffffff), Clamp01(hot * 1.6f));
    float ends = Smoothstep(0.0f, 0.35f, t) * (1.0f - Smoothstep(0.86f, 0.97f, t));
    return WithAlpha(col, Clamp01(inside * ends));
  });
  return img;
}
Image PlayerTracerCore() { return TracerCore(16, 128, 0.0f, 0.8f); }
Image EnemyTracerCore() { return TracerCore(32, 64, 0.9f, 0.45f); }

// A soft dark disc: the shadow a plane throws on the sea.
Image ShadowBlob() {
  Image img(64, 64);
  img.Render(1, [&](glm::vec2 px) {
    float r = glm::length(Centred(img, px));
    return WithAlpha(Hex(0x000000), std::exp(-std::pow(r / 0.55f, 2.0f)) * (1.0f - Smoothstep(0.85f, 1.0f, r)));
  });
  return img;
}

// A flat-bottomed fair-weather cloud, white, lit from above.
Image Cloud() {
  Image img(256, 128);
  img.Render(1, [&](glm::vec2 px) {
    glm::vec2 c = Centred(img, px);
    float n = Fbm(c * glm::vec2(3.0f, 2.0f) + glm::vec2(1.3f, 4.1f), 5, 91u);
    float d = glm::length(c * glm::vec2(1.0f, 1.5f) + glm::vec2(0.0f, 0.2f)) + 0.35f * n;
    float body = (1.0f - Smoothstep(0.45f, 0.9f, d)) * Smoothstep(-0.75f, -0.45f, c.y);
    float light = Clamp01(0.78f + 0.3f * c.y - 0.1f * n);
    return WithAlpha(Scale(Hex(0xffffff), light), body * EdgeWindow(c));
  });
  return img;
}

// Two dashes per 256-pixel period along U, a bright core with a soft glow across V; tiles along U.
Image DashedGlow() {
  Image img(256, 64);
  img.Render(2, [&](glm::vec2 px) {
    float lx = std::fmod(px.x, 128.0f) - 64.0f;
    float ly = px.y - 32.0f;
    float d = sdf::Capsule({lx, ly}, {-36.0f, 0.0f}, {36.0f, 0.0f}, 4.5f);
    float core = Cover(d, 1.5f);
    float glow = 0.65f * std::exp(-std::pow(std::max(d, 0.0f) / 8.0f, 2.0f));
    float haze = 0.18f * std::exp(-std::pow(ly / 9.0f, 2.0f));  // faint glow joining the dashes
    return Rgba{1.0f, 1.0f, 1.0f, Clamp01(std::max(core, glow) + haze)};
  });
  return img;
}

Image Ocean() {
  constexpr int kSize = 512;
  Image img(kSize, kSize);
  struct Wave {
    int kx, ky;
    float amp, phase;
  };
  // Wind-driven swell: directions cluster around one heading. Integer cycles per tile keep it seamless.
  const Wave waves[] = {{2, 5, 0.30f, 0.3f},  {3, 4, 0.22f, 1.7f}, {1, 6, 0.18f, 4.1f}, {4, 7, 0.10f, 2.2f},
                        {-2, 9, 0.08f, 5.0f}, {6, 9, 0.07f, 0.9f}, {-5, 3, 0.05f, 3.3f}};
  img.Render(1, [&](glm::vec2 px) {
    glm::vec2 uv = px / float(kSize);
    // Domain warp from tiling noise so crests wander and break instead of forming a lattice.
    glm::vec2 warp(Fbm(uv * 3.0f, 4, 3, 3, 51u), Fbm(uv * 3.0f + glm::vec2(1.3f, 2.9f), 4, 3, 3, 52u));
    glm::vec2 p = uv + warp * 0.09f;
    float h = 0.0f;
    for (const Wave& w : waves) {
      float s = std::sin(2.0f * kPi * (float(w.kx) * p.x + float(w.ky) * p.y) + w.phase);
      h += w.amp * std::pow(1.0f - std::abs(s), 1.6f);  // sharp crests, wide troughs
    }
    h = h / 1.0f;
    float swell = Fbm(uv * 2.0f, 4, 2, 2, 53u);
    float ripple = Fbm(uv * 16.0f, 3, 16, 16, 54u);
    Rgba deep = Hex(0x0a3563), mid = Hex(0x12569a), light = Hex(0x2c83c4);
    Rgba col = Mix(deep, mid, Clamp01(0.5f + 0.6f * swell + 0.35f * h));
    col = Mix(col, light, Clamp01(h * 0.9f + 0.3f * ripple - 0.1f) * 0.6f);
    // Whitecaps on the highest crests, only in the windier patches, broken up by fine noise.
    float gust = Smoothstep(0.0f, 0.35f, Fbm(uv * 4.0f + glm::vec2(7.0f), 3, 4, 4, 56u));
    float foamNoise = Fbm(uv * 32.0f, 3, 32, 32, 55u);
    float foam = Smoothstep(0.52f, 0.72f, h + 0.35f * foamNoise) * gust;
    col = Mix(col, Hex(0xe6f2fc), foam * 0.9f);
    col.a = 1.0f;
    return col;
  });
  return img;
}

Image Sand() {
  constexpr int kSize = 256;
  Image img(kSize, kSize);
  img.Render(1, [&](glm::vec2 px) {
    glm::vec2 uv = px / float(kSize);
    float patches = Fbm(uv * 4.0f, 4, 4, 4, 61u);
    float warp = Fbm(uv * 3.0f, 2, 3, 3, 62u);
    float ripple = std::sin(2.0f * kPi * (uv.x * 5.0f + uv.y * 9.0f + warp * 0.8f));
    int ix = int(px.x) & (kSize - 1), iy = int(px.y) & (kSize - 1);
    float grain = HashUnit(ix, iy, 63u) - 0.5f;
    float speck = Cells(uv * 48.0f, 48, 48, 64u);
    Rgba col = Hex(0xe0cc98);
    col = Scale(col, 1.0f + 0.06f * patches + 0.035f * ripple + 0.07f * grain);
    if (speck < 0.12f) col = Mix(col, Hex(0x9c8356), 0.5f);
    col.a = 1.0f;
    return col;
  });
  return img;
}

// ---- Building atlas (see models.cpp for the regions the buildings use) ----------------------------------

// The façade atlas. At `dusk` the walls sit in shadow and most windows are lit, warm against the blue hour.
Image Building(bool dusk) {
  constexpr int kSize = 256;
  Image img(kSize, kSize);
  img.Render(2, [&](glm::vec2 px) {
    int region = (px.y < 128.0f ? 0 : 2) + (px.x < 128.0f ? 0 : 1);
    glm::vec2 local(std::fmod(px.x, 128.0f), std::fmod(px.y, 128.0f));
    float grime = Fbm(px / 40.0f, 3, 71u + uint32_t(region));
    Rgba col;
    if (region == 0) {
      // Tower façade: a grid of 4 × 6 glass windows in light concrete.
      col = Scale(Hex(0xbdb7ab), 1.0f + 0.06f * grime);
      glm::vec2 cell(std::fmod(local.x, 32.0f), std::fmod(local.y, 21.333f));
      if (cell.x > 5.0f && cell.x < 27.0f && cell.y > 4.0f && cell.y < 17.0f) {
        float lit = HashUnit(int(local.x / 32.0f), int(local.y / 21.333f), 72u);
        col = Mix(Hex(0x24405e), Hex(0x5d86ad), (17.0f - cell.y) / 13.0f * 0.6f);
        if (lit > (dusk ? 0.35f : 0.8f)) col = dusk ? Mix(Hex(0xffc86a), Hex(0xfff0c0), lit) : Hex(0xf4d98a);
        if (std::abs(cell.x - 16.0f) < 0.8f) col = Hex(0x8c8b86);
      }
    } else if (region == 1) {
      // Block façade: plaster with three floors of framed windows and a door in the ground floor.
      col = Scale(Hex(0xcf9a72), 1.0f + 0.07f * grime);
      glm::vec2 cell(std::fmod(local.x, 42.667f), local.y);
      int column = int(local.x / 42.667f);
      bool door = column == 1 && local.y > 92.0f && cell.x > 12.0f && cell.x < 31.0f;
      float row = std::fmod(local.y, 32.0f);
      bool window = local.y < 90.0f && cell.x > 10.0f && cell.x < 33.0f && row > 9.0f && row < 27.0f;
      if (window) {
        bool frame =
            cell.x < 12.0f || cell.x > 31.0f || row < 11.0f || row > 25.0f || std::abs(cell.x - 21.5f) < 0.8f;
        col = frame ? Hex(0xf2efe8) : Mix(Hex(0x2b3f52), Hex(0x6f8ea8), (27.0f - row) / 18.0f * 0.5f);
        float lit = HashUnit(column, int(local.y / 32.0f), 75u);
        if (dusk && !frame && lit > 0.3f) col = Mix(Hex(0xffb85a), Hex(0xffe7a8), lit);
      }
      if (door) col = local.y < 95.0f ? Hex(0xf2efe8) : Hex(0x5a3b26);
      if (local.y > 122.0f) col = Scale(col, 0.7f);  // plinth
    } else if (region == 2) {
      if (local.y < 64.0f) {
        // Flat roof: gravel with a raised rim and a vent box.
        col =
            Scale(Hex(0x6a6d70), 1.0f + 0.12f * (HashUnit(int(px.x), int(px.y), 73u) - 0.5f) + 0.05f * grime);
        if (local.x < 4.0f || local.x > 124.0f || local.y < 4.0f || local.y > 60.0f) col = Hex(0x9a9a96);
        if (sdf::Box(local - glm::vec2(88.0f, 30.0f), {12.0f, 9.0f}) < 0.0f) col = Hex(0x8d9196);
      } else {
        // Roof tiles: staggered rows of terracotta.
        float row = std::floor((local.y - 64.0f) / 8.0f);
        float x = local.x + (int(row) % 2) * 8.0f;
        float inTile = std::fmod(local.y - 64.0f, 8.0f);
        col = Scale(Hex(0xb5543c), 0.85f + 0.25f * (inTile / 8.0f) +
                                       0.1f * (HashUnit(int(x / 16.0f), int(row), 74u) - 0.5f));
        if (std::fmod(x, 16.0f) < 1.0f || inTile < 0.8f) col = Hex(0x6e2e20);
      }
    } else {
      // Corrugated metal; the upper half carries the hangar door.
      float rib = 0.5f + 0.5f * std::cos(local.x * kPi / 3.0f);
      col = Scale(Hex(0x9aa3a8), 0.86f + 0.14f * rib + 0.05f * grime);
      if (local.y < 64.0f) {
        col = Scale(Hex(0x7d8a80), 0.86f + 0.14f * rib + 0.05f * grime);
        bool frame = sdf::Box(local - glm::vec2(64.0f, 36.0f), {52.0f, 28.0f}) > -3.0f &&
                     sdf::Box(local - glm::vec2(64.0f, 36.0f), {52.0f, 28.0f}) < 0.0f;
        if (frame) col = Hex(0x3b4040);
        if (std::abs(local.x - 64.0f) < 1.0f && local.y > 8.0f) col = Hex(0x3b4040);
        if (local.y > 58.0f) col = (int((local.x + local.y) / 6.0f) % 2) ? Hex(0xf0c419) : Hex(0x202020);
      }
    }
    const bool litWindow = col.r > 0.95f && col.b < 0.8f && col.g > 0.65f;
    if (dusk && !litWindow) col = Scale(col, 0.55f);
    col.a = 1.0f;
    return col;
  });
  return img;
}

// ---- Logo ------------------------------------------------------------------------------------------------

// Signed distance field of a line of text (positive inside), in image pixels.
class TextField {
 public:
  TextField(int w, int h) : w_(w), h_(h), d_(size_t(w) * size_t(h), -kPad) {}

  bool Add(const stbtt_fontinfo& font, const std::string& text, float pixelHeight, float centreX,
           float baseline, float tracking) {
    float scale = stbtt_ScaleForPixelHeight(&font, pixelHeight);
    // Measure first so the line can be centred.
    float width = 0.0f;
    for (size_t i = 0; i < text.size(); ++i) {
      int adv = 0, lsb = 0;
      stbtt_GetCodepointHMetrics(&font, text[i], &adv, &lsb);
      width += float(adv) * scale + (i + 1 < text.size() ? tracking : 0.0f);
      if (i + 1 < text.size())
        width += float(stbtt_GetCodepointKernAdvance(&font, text[i], text[i + 1])) * scale;
    }
    float pen = centreX - width * 0.5f;
    for (size_t i = 0; i < text.size(); ++i) {
      int gw = 0, gh = 0, xoff = 0, yoff = 0;
      unsigned char* sdf =
          stbtt_GetCodepointSDF(&font, scale, text[i], int(kPad), 128, 128.0f / kPad, &gw, &gh, &xoff, &yoff);
      if (sdf) {
        int ox = int(std::lround(pen)) + xoff, oy = int(std::lround(baseline)) + yoff;
        for (int y = 0; y < gh; ++y) {
          for (int x = 0; x < gw; ++x) {
            int ix = ox + x, iy = oy + y;
            if (ix < 0 || iy < 0 || ix >= w_ || iy >= h_) continue;
            float d = (float(sdf[y * gw + x]) - 128.0f) / (128.0f / kPad);
            float& cell = d_[size_t(iy) * size_t(w_) + size_t(ix)];
            cell = std::max(cell, d);
          }
        }
        stbtt_FreeSDF(sdf, nullptr);
      } else if (text[i] != ' ') {
        return false;
      }
      int adv = 0, lsb = 0;
      stbtt_GetCodepointHMetrics(&font, text[i], &adv, &lsb);
      pen += float(adv) * scale + tracking;
      if (i + 1 < text.size())
        pen += float(stbtt_GetCodepointKernAdvance(&font, text[i], text[i + 1])) * scale;
    }
    return true;
  }

  // Bilinear sample; outside the field reads as far outside.
  float At(glm::vec2 p) const {
    float fx = p.x - 0.5f, fy = p.y - 0.5f;
    int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    float tx = fx - float(x0), ty = fy - float(y0);
    auto get = [&](int x, int y) {
      if (x < 0 || y < 0 || x >= w_ || y >= h_) return -kPad;
      return d_[size_t(y) * size_t(w_) + size_t(x)];
    };
    float a = get(x0, y0) + (get(x0 + 1, y0) - get(x0, y0)) * tx;
    float b = get(x0, y0 + 1) + (get(x0 + 1, y0 + 1) - get(x0, y0 + 1)) * tx;
    return a + (b - a) * ty;
  }

  static constexpr float kPad = 18.0f;

 private:
  int w_, h_;
  std::vector<float> d_;
};

// Top-view outline of the fighter, nose up, in model units.
std::vector<glm::vec2> FighterOutline() {
  std::vector<glm::vec2> right = {{0.0f, 1.5f},    {0.07f, 1.3f},  {0.14f, 1.0f},  {0.2f, 0.65f},
                                  {0.42f, 0.15f},  {1.6f, -0.52f}, {1.6f, -0.84f}, {0.26f, -0.85f},
                                  {0.22f, -0.98f}, {0.8f, -1.22f}, {0.8f, -1.42f}, {0.17f, -1.42f},
                                  {0.15f, -1.5f}};
  std::vector<glm::vec2> all = right;
  for (size_t i = right.size(); i-- > 0;) {
    if (right[i].x != 0.0f) all.emplace_back(-right[i].x, right[i].y);
  }
  return all;
}

bool Logo(const Context& ctx, const std::string& file, std::string* error) {
  std::filesystem::path fontPath = ctx.fontDir / "DejaVuSans-Bold.ttf";
  std::ifstream in(fontPath, std::ios::binary);
  std::vector<unsigned char> fontData((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  stbtt_fontinfo font;
  if (fontData.empty() ||
      !stbtt_InitFont(&font, fontData.data(), stbtt_GetFontOffsetForIndex(fontData.data(), 0))) {
    *error = "cannot read the font " + fontPath.string();
    return false;
  }
  constexpr int kW = 1024, kH = 512;
  TextField title(kW, kH), subtitle(kW, kH);
  if (!title.Add(font, "TIDEWING", 178.0f, 512.0f, 300.0f, 6.0f) ||
      !subtitle.Add(font, "AIR COMBAT", 74.0f, 512.0f, 410.0f, 16.0f)) {
    *error = "font lacks a glyph";
    return false;
  }
  const std::vector<glm::vec2> jet = FighterOutline();
  const float shear = 0.18f;  // italic lean
  Image img(kW, kH);
  // Every layer is a distance field with its own anti-aliasing, so one sample per pixel is enough.
  img.Render(1, [&](glm::vec2 p) {
    Rgba out{0.06f, 0.13f, 0.25f, 0.0f};
    // Contrail: a curve rising from the lower left to the jet's tail, thickening towards it.
    if (p.x > 120.0f && p.x < 890.0f) {
      float dx = p.x - 330.0f;
      float curve = 305.0f - 0.00058f * dx * std::abs(dx) * (dx > 0.0f ? 1.0f : 0.15f);
      float slope = 0.00116f * std::abs(dx) * (dx > 0.0f ? 1.0f : 0.15f);
      float dist = std::abs(p.y - curve) / std::sqrt(1.0f + slope * slope);
      float width = 2.0f + 11.0f * Clamp01((p.x - 120.0f) / 760.0f);
      float a = Cover(dist - width, 2.0f) * Smoothstep(120.0f, 520.0f, p.x);
      out = Over(out, Rgba{0.8f, 0.93f, 1.0f, 0.8f * a});
    }
    // The jet at the head of the swoosh, banking up and to the right.
    glm::vec2 jp = sdf::Rotate((p - glm::vec2(925.0f, 92.0f)) * glm::vec2(1.0f, -1.0f), 0.8f) / 42.0f;
    float jd = glm::length(jp) < 2.4f ? sdf::Polygon(jp, jet) * 42.0f : 100.0f;
    out = Over(out, Rgba{0.05f, 0.12f, 0.24f, Cover(jd - 4.0f, 1.5f)});
    out = Over(out,
               WithAlpha(Mix(Hex(0xffffff), Hex(0x9cc9ee), Clamp01((jp.y + 1.5f) / 3.0f)), Cover(jd, 1.5f)));
    // Waves under the subtitle.
    for (int i = 0; i < 2; ++i) {
      float y0 = 448.0f + float(i) * 22.0f;
      float wave = p.y - (y0 + 7.0f * std::sin(p.x / 38.0f + float(i) * 1.9f));
      float fade = Smoothstep(150.0f, 330.0f, p.x) * (1.0f - Smoothstep(694.0f, 874.0f, p.x));
      out = Over(
          out, WithAlpha(i == 0 ? Hex(0x38c6e8) : Hex(0x1f8fc9), Cover(std::abs(wave) - 4.0f, 1.5f) * fade));
    }
    // Title: drop shadow, dark outline, gradient fill with a bright top edge.
    auto lean = [&](glm::vec2 s, float baseline) { return glm::vec2(s.x + shear * (s.y - baseline), s.y); };
    float shadow = title.At(lean(p - glm::vec2(6.0f, 8.0f), 300.0f));
    out = Over(out, Rgba{0.0f, 0.03f, 0.08f, 0.55f * Cover(-shadow - 7.0f, 6.0f)});
    float td = title.At(lean(p, 300.0f));
    out = Over(out, WithAlpha(Hex(0x0b1f3d), Cover(-td - 9.0f, 1.5f)));
    float ty = Clamp01((p.y - 160.0f) / 150.0f);
    Rgba fill = Ramp({Hex(0xffffff), Hex(0xc9ecff), Hex(0x5cb8f0), Hex(0x1d6fc2)}, ty);
    fill = Mix(fill, Hex(0xffffff), 0.6f * Clamp01(1.0f - std::abs(td - 5.0f) / 2.0f) * (1.0f - ty));
    out = Over(out, WithAlpha(fill, Cover(-td, 1.5f)));
    // Subtitle in warm gold.
    float sd = subtitle.At(lean(p, 410.0f));
    out = Over(out, WithAlpha(Hex(0x2a1300), Cover(-sd - 6.0f, 1.5f)));
    float sy = Clamp01((p.y - 355.0f) / 58.0f);
    out = Over(out, WithAlpha(Ramp({Hex(0xfff1a8), Hex(0xffc23a), Hex(0xf07d12)}, sy), Cover(-sd, 1.5f)));
    return out;
  });
  return img.WritePng(ctx.File(file), error);
}


// Backdrop of the start and loading screens: a night sky over a calm sea, a glow on the horizon and its
// reflection broken into streaks by the swell. Stretched to any screen shape, so nothing in it is round.
Image Splash() {
  constexpr int kW = 1024, kH = 512;
  constexpr float kHorizon = 0.56f;  // from the top
  Image img(kW, kH);
  img.Render(1, [&](glm::vec2 px) {
    glm::vec2 uv(px.x / float(kW), px.y / float(kH));
    float glowX = std::exp(-std::pow((uv.x - 0.5f) / 0.32f, 2.0f));
    Rgba col;
    if (uv.y < kHorizon) {
      float t = uv.y / kHorizon;  // 0 top, 1 horizon
      col = Ramp({Hex(0x040b1c), Hex(0x0a1c3a), Hex(0x17386a), Hex(0x3f6ea3)}, std::pow(t, 1.6f));
      float glow = std::pow(t, 6.0f) * glowX;
      col = Mix(col, Hex(0xf2b66a), 0.55f * glow);
      // Faint high cloud bands.
      float cloud = Smoothstep(0.15f, 0.6f, Fbm(glm::vec2(uv.x * 3.0f, uv.y * 14.0f), 4, 71u));
      col = Mix(col, Hex(0x6f8fb8), 0.12f * cloud * t);
    } else {
      float t = (uv.y - kHorizon) / (1.0f - kHorizon);  // 0 horizon, 1 bottom
      col = Ramp({Hex(0x2a5282), Hex(0x123663), Hex(0x081d3d), Hex(0x030d20)}, std::pow(t, 0.7f));
      // Swell lines that get wider towards the viewer, and the horizon light broken up on them.
      float rows = 6.0f / (t + 0.05f);
      float swell = Fbm(glm::vec2(uv.x * (8.0f + 10.0f * (1.0f - t)), rows), 3, 72u);
      float streak = Smoothstep(0.05f, 0.45f, swell) * glowX * std::exp(-t * 3.0f);
      col = Mix(col, Hex(0xf6c98a), 0.6f * streak);
      col = Mix(col, Hex(0x5f8fc4), 0.12f * Smoothstep(0.2f, 0.6f, swell) * (1.0f - t));
    }
    // Darker corners keep the eye on the middle.
    glm::vec2 c = uv - glm::vec2(0.5f);
    col = Scale(col, 1.0f - 0.35f * Smoothstep(0.25f, 0.75f, glm::length(c * glm::vec2(1.0f, 1.4f))));
    col.a = 1.0f;
    return col;
  });
  return img;
}

}  // namespace

void AddTextureJobs(std::vector<AssetJob>& jobs) {
  jobs.push_back(PngJob("Textures/MuzzleFlash", 0.3f, MuzzleFlash));
  jobs.push_back(PngJob("Textures/Smoke", 0.3f, Smoke));
  jobs.push_back(PngJob("Textures/Fire", 0.3f, Fire));
  jobs.push_back(PngJob("Textures/Explosion", 1.0f, Explosion));
  jobs.push_back(PngJob("Textures/Spark", 0.1f, Spark));
  jobs.push_back(PngJob("Textures/BulletTracer", 0.1f, BulletTracer));
  jobs.push_back(PngJob("Textures/TracerCore", 0.1f, PlayerTracerCore));
  jobs.push_back(PngJob("Textures/EnemyTracerCore", 0.1f, EnemyTracerCore));
  jobs.push_back(PngJob("Textures/ShadowBlob", 0.1f, ShadowBlob));
  jobs.push_back(PngJob("Textures/Cloud", 0.4f, Cloud));
  jobs.push_back(PngJob("Textures/DashedGlow", 0.2f, DashedGlow));
  jobs.push_back(PngJob("Textures/Trail", 0.05f, Trail));
  jobs.push_back(PngJob("Textures/Ocean", 2.0f, Ocean));
  jobs.push_back(PngJob("Textures/Sand", 0.4f, Sand));
  jobs.push_back(PngJob("Textures/Building", 0.6f, [] { return Building(false); }));
  jobs.push_back(PngJob("Textures/BuildingDusk", 0.6f, [] { return Building(true); }));
  jobs.push_back(PngJob("Textures/Splash", 1.0f, Splash));
  AssetJob logo;
  logo.resource = "Textures/Logo";
  logo.file = "Textures/Logo.png";
  logo.cost = 3.0f;
  logo.run = [file = logo.file](const Context& ctx, std::string* error) { return Logo(ctx, file, error); };
  jobs.push_back(std::move(logo));
}

}  // namespace assetgen
