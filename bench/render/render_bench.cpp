// Frame time, CPU time and draw calls of the busy frame: 5 planes, 200 bullets, 20 effects and a level with
// the ocean, rendered off-screen at 1280 x 720 for a fixed 300 frames (run with SDL_VIDEODRIVER=offscreen, or
// under Xvfb; LP_NUM_THREADS sets llvmpipe's rendering threads). cpuMsPerFrame is the whole process's CPU
// time, the software rasteriser's threads included.
#include <time.h>

#include <benchmark/benchmark.h>

#include "app/alloc_counter.h"
#include "app/demo_render.h"
#include "engine/core/core.h"
#include "engine/render/render.h"


namespace {

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void BusyFrame(benchmark::State& state, bool withWindow) {
  engine::Log::SetEchoToStderr(false);
  engine::Engine engine;
  if (withWindow) {
    engine::render::WindowOptions o;
    o.width = 1280;
    o.height = 720;
    o.hidden = true;
    o.vsync = false;
    o.drawToWindow = true;  // as the game draws
    if (!engine::render::OpenWindow(o)) {
      state.SkipWithError("no GL context (set SDL_VIDEODRIVER=offscreen)");
      return;
    }
  }
  engine.RegisterScene("Busy", [] { app::BuildRenderDemoScene(true); });
  engine.LoadScene("Busy");
  engine.RunFrames(30);  // warm up: uploads, bursts under way
  long long before = static_cast<long long>(app::AllocationCount());
  const double cpuBefore = ProcessCpuSeconds();
  for (auto _ : state) engine.Frame();
  const double cpu = ProcessCpuSeconds() - cpuBefore;
  long long allocations = static_cast<long long>(app::AllocationCount()) - before;
  engine::render::FrameStats st = engine::render::GetFrameStats();
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["drawCalls"] = st.drawCalls;
  state.counters["meshBatches"] = st.batches3D;
  state.counters["particleDraws"] = st.particleDraws;
  state.counters["renderers"] = st.renderersVisible;
  state.counters["particles"] = st.particlesDrawn;
  state.counters["triangles"] = static_cast<double>(st.triangles);
  state.counters["cpuMsPerFrame"] =
      state.iterations() ? cpu * 1000.0 / static_cast<double>(state.iterations()) : 0.0;
  state.counters["allocsPerFrame"] =
      state.iterations() ? static_cast<double>(allocations) / static_cast<double>(state.iterations()) : 0.0;
}

void BM_BusyFrameGL(benchmark::State& state) {
  BusyFrame(state, true);
}
// The same frame headless: simulation and particles only, no GL.
void BM_BusyFrameHeadless(benchmark::State& state) {
  BusyFrame(state, false);
}

BENCHMARK(BM_BusyFrameGL)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);
BENCHMARK(BM_BusyFrameHeadless)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
