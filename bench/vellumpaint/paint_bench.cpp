// Painting cost: 1 000 points of width 32 with a soft brush into a 1024 x 1024 image, repainted in full.
#include <algorithm>
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "vellumpaint/vellumpaint.h"

namespace {

using VellumPaint::Image;
using VellumPaint::Points;

void BM_PaintBrush(benchmark::State& state) {
  constexpr int kPoints = 1000, kSide = 1024;
  Image canvas(kSide, kSide, glm::vec4(1.0f));
  auto brush = std::make_shared<Image>(64, 64);
  // Alpha falls linearly with distance from the brush centre at (31.5, 31.5): about 0.98 at pixel
  // (31, 31). The corners lie about 44.5 away, beyond the radius of 32, and the max clamps them to
  // 0 instead of a negative alpha.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      brush->Set_Pixel(x, y,
                       glm::vec4(1, 1, 1, std::max(0.0f, 1.0f - std::hypot(x - 31.5f, y - 31.5f) / 32.0f)));
  std::unique_ptr<Points> points;
  Points::Create_Texture(points, "bench");
  points->Change_Brush_Texture(brush);
  std::vector<glm::vec2> p(kPoints);
  // t stays below 1, and the curve keeps within 62 to 962 on both axes, so even a margin of the
  // full width of 32 fits inside the 1024-pixel canvas.
  for (int i = 0; i < kPoints; ++i) {
    const float t = static_cast<float>(i) / kPoints;
    p[i] = glm::vec2(512.0f + 450.0f * std::cos(12.0f * t), 512.0f + 450.0f * std::sin(7.0f * t));
  }
  points->Positions(0, p);
  points->Change_Width(0, 32.0f);
  points->Change_Opacity_Texture(0, 0.5f);
  glm::vec4 color(1, 0, 0, 1);
  for (auto _ : state) {
    color.g = 1.0f - color.g;
    points->Change_Color(0, color);  // everything is painted again
    points->Draw_Texture(&canvas);
    benchmark::DoNotOptimize(canvas.Pixels().data());
  }
  // 100 iterations in 0.5 s would report 200,000 points per second.
  state.counters["points/s"] = benchmark::Counter(
      static_cast<double>(kPoints) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_PaintBrush)->Unit(benchmark::kMillisecond);

}  // namespace
