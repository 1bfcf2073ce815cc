// Painting demo: a soft brush follows a scripted path across a 512 x 512 canvas, then the canvas is saved as
// PNG.
//   vellumpaint_paint_demo [out.png]
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <stb_image_write.h>
#include <glm/common.hpp>

#include "vellumpaint/vellumpaint.h"

using VellumPaint::Image;
using VellumPaint::Points;

namespace {

constexpr int kSize = 512;

// A round brush whose alpha falls smoothly from 1 in the middle to 0 at the rim.
std::shared_ptr<Image> Soft_Brush(int side) {
  auto brush = std::make_shared<Image>(side, side);
  const float c = (static_cast<float>(side) - 1.0f) / 2.0f;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const float d = std::hypot(static_cast<float>(x) - c, static_cast<float>(y) - c) / c;
      const float t = std::clamp(1.0f - d, 0.0f, 1.0f);
      brush->Set_Pixel(x, y, glm::vec4(1, 1, 1, t * t * (3.0f - 2.0f * t)));
    }
  }
  return brush;
}

glm::vec4 Rainbow(float t) {
  const float k = 6.2831855f;
  return glm::vec4(0.5f + 0.5f * std::cos(k * t), 0.5f + 0.5f * std::cos(k * (t - 0.33f)),
                   0.5f + 0.5f * std::cos(k * (t - 0.67f)), 1.0f);
}

bool Save_Png(const Image& image, const char* path) {
  const int w = image.Width(), h = image.Height();
  std::vector<std::uint8_t> bytes(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const glm::vec4 c = glm::clamp(image.Get_Pixel(x, y), 0.0f, 1.0f);
      // Row 0 of the image is the bottom one; a PNG starts at the top.
      std::uint8_t* p = &bytes[(static_cast<size_t>(h - 1 - y) * w + x) * 4];
      for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(std::lround(c[i] * 255.0f));
    }
  }
  return stbi_write_png(path, w, h, 4, bytes.data(), w * 4) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* out = argc > 1 ? argv[1] : "paint_demo.png";
  Image canvas(kSize, kSize, glm::vec4(0.96f, 0.94f, 0.88f, 1.0f));

  std::unique_ptr<Points> stroke;
  Points::Create_Texture(stroke, "demo");
  stroke->Change_Brush_Texture(Soft_Brush(64));

  // Shape 0: a wavy stroke through scripted control points, with rainbow colour and a swelling width.
  const std::vector<glm::vec2> path = {{40, 80}, {140, 420}, {260, 120}, {380, 430}, {470, 90}};
  const int dots = 600;
  stroke->Positions_CatmullRom(0, path, dots, false);
  for (int i = 0; i < dots; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(dots - 1);
    stroke->Change_Color_Positions(0, i, Rainbow(t));
    stroke->Change_Width_Positions(0, i, 14.0f + 26.0f * std::sin(3.14159265f * t));
  }
  stroke->Change_Opacity_Texture(0, 0.35f);

  // Shape 1: a ring of dots around the middle, half transparent dark blue, fading out along the ring.
  const int ring = 48;
  stroke->Positions_Ellipse(1, glm::vec2(156, 156), 200.0f, ring);
  stroke->Change_Color(1, glm::vec4(0.1f, 0.15f, 0.45f, 1.0f));
  stroke->Change_Width(1, 18.0f);
  for (int i = 0; i < ring; ++i)
    stroke->Change_Opacity_Positions_Texture(1, i, 1.0f - static_cast<float>(i) / static_cast<float>(ring));

  stroke->Draw_Texture(&canvas);
  if (!Save_Png(canvas, out)) {
    std::fprintf(stderr, "could not write %s\n", out);
    return 1;
  }
  std::printf("wrote %s (%d x %d)\n", out, kSize, kSize);
  return 0;
}
