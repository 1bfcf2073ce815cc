// Rebuild cost of a 10 000-point polyline: full rebuilds (positions and colours stale) and colour-only
// changes.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <benchmark/benchmark.h>

#include "vellumpaint/vellumpaint.h"

namespace {

using VellumPaint::Line;

// Zigzag and Report share this count, so the segments reported always match the line built.
constexpr int kPoints = 10000;

// Both y terms are small next to the 0.5 step in x, but the 0.4 alternation makes every interior
// point a corner, so join work arises all along the line. Point 1, for example, lies at about
// (0.5, 0.401, 0).
std::vector<glm::vec3> Zigzag() {
  std::vector<glm::vec3> p(kPoints);
  for (int i = 0; i < kPoints; ++i)
    p[i] = glm::vec3(0.5f * static_cast<float>(i),
                     (i % 2) * 0.4f + 0.1f * std::sin(0.01f * static_cast<float>(i)), 0);
  return p;
}

// Values travel through the benchmark's integer argument and are cast back with state.range(0), so
// they also show up in the result names, as in "miter:0" or "bevel:3".
enum class Joins { Miter, Round, None, Bevel };

// None matches no branch below and so keeps whatever joins Create_Game set up.
std::unique_ptr<Line> Make(Joins joins, const std::vector<glm::vec3>& p) {
  std::unique_ptr<Line> line;
  Line::Create_Game(line, "bench");
  line->Positions(0, p);
  line->Change_Width(0, 0.2f);
  line->Change_UV(0, std::numeric_limits<float>::infinity(), true);
  line->Change_Caps(0, VellumPaint::Cap::Left, VellumPaint::Cap::Right);
  if (joins == Joins::Miter) {
    line->Change_Joins(0, true, 0, false, false, 2.0f, 0.1f, 0.001f);
  } else if (joins == Joins::Round) {
    // Differs from the bevel call only in the third argument, 1 << 30 here against 0 there.
    line->Change_Joins(0, false, 1 << 30, true, false, 2.0f, 0.1f, 0.001f);
  } else if (joins == Joins::Bevel) {
    line->Change_Joins(0, false, 0, true, false, 2.0f, 0.1f, 0.001f);
  }
  line->Draw_Game();  // sizes every buffer once
  return line;
}

// A polyline of n points has n - 1 segments, so each iteration counts 9999; 1000 iterations in 2 s
// would report 4,999,500 per second.
void Report(benchmark::State& state) {
  state.counters["segments/s"] =
      benchmark::Counter(static_cast<double>(kPoints - 1) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

void BM_FullRebuild(benchmark::State& state) {
  const auto p = Zigzag();
  auto line = Make(static_cast<Joins>(state.range(0)), p);
  glm::vec4 color(1, 0, 0, 1);
  for (auto _ : state) {
    line->Positions(0, p);
    // Green flips exactly between 0 and 1, so the colour passed always differs from that of the
    // previous iteration.
    color.g = 1.0f - color.g;
    line->Change_Color(0, color);
    line->Draw_Game();
    benchmark::DoNotOptimize(line->Get_Mesh().vertices.data());
  }
  Report(state);
}

void BM_ColorOnly(benchmark::State& state) {
  const auto p = Zigzag();
  auto line = Make(static_cast<Joins>(state.range(0)), p);
  glm::vec4 color(1, 0, 0, 1);
  for (auto _ : state) {
    // Positions are left alone after Make, so the colour is the only thing that changes between
    // draws.
    color.g = 1.0f - color.g;
    line->Change_Color(0, color);
    line->Draw_Game();
    benchmark::DoNotOptimize(line->Get_Mesh().colors.data());
  }
  Report(state);
}

void BM_NoChange(benchmark::State& state) {
  const auto p = Zigzag();
  auto line = Make(Joins::Miter, p);
  // Make has already drawn once and nothing is set afterwards, so this times a draw with no
  // pending change.
  for (auto _ : state) line->Draw_Game();
  Report(state);
}

// The machine is shared: with --benchmark_repetitions the fastest run is the figure to read. A statistic
// applies to the time and to the rate alike, so the fastest run's time is on the "min" row and its rate on
// the "max" row.
double Min(const std::vector<double>& v) {
  // The iterator is dereferenced unchecked, so v must hold at least one value.
  return *std::min_element(v.begin(), v.end());
}
double Max(const std::vector<double>& v) {
  return *std::max_element(v.begin(), v.end());
}

BENCHMARK(BM_FullRebuild)
    ->Arg(static_cast<int>(Joins::Miter))
    ->ArgName("miter")
    ->ComputeStatistics("min", Min)->ComputeStatistics("max", Max);
BENCHMARK(BM_FullRebuild)
    ->Arg(static_cast<int>(Joins::Round))
    ->ArgName("round")
    ->ComputeStatistics("min", Min)->ComputeStatistics("max", Max);
BENCHMARK(BM_FullRebuild)
    ->Arg(static_cast<int>(Joins::Bevel))
    ->ArgName("bevel")
    ->ComputeStatistics("min", Min)->ComputeStatistics("max", Max);
BENCHMARK(BM_FullRebuild)
    ->Arg(static_cast<int>(Joins::None))
    ->ArgName("plain")
    ->ComputeStatistics("min", Min)->ComputeStatistics("max", Max);
BENCHMARK(BM_ColorOnly)->Arg(static_cast<int>(Joins::Miter))->ArgName("miter")->ComputeStatistics("min", Min)->ComputeStatistics("max", Max);
BENCHMARK(BM_ColorOnly)->Arg(static_cast<int>(Joins::Round))->ArgName("round")->ComputeStatistics("min", Min)->ComputeStatistics("max", Max);
BENCHMARK(BM_NoChange);

}  // namespace

// paint_bench.cpp registers its benchmark without defining main, so it has to be linked with a
// main such as this one.
BENCHMARK_MAIN();
