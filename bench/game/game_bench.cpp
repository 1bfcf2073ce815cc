// The whole game loop without rendering, as `tidewing --headless --autoplay --fixed-dt --seed 1` runs it:
// Launch, the autopilot, then frames at 1/60 s through runs, summaries, restarts and menu visits.
//
// BM_AutoplayFrame: one iteration is one frame (10 minutes of play after a 10 s warm-up). Counters:
//   mean_ms, p99_ms      thread CPU time per frame, all frames
//   allocs_per_frame     heap allocations per frame, all frames (scene loads included)
//   steady_allocs        heap allocations per frame while a run is in play (from 2 s into the run, no scene
//                        change in that frame): the figure that should be 0
//   runs, kills          what the autopilot got through (every run ends in a death); each run is also
//                        printed with its seconds, kills and credits
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "app/alloc_counter.h"
#include "bench/game/bench_session.h"
#include "engine/core/core.h"
#include "engine/input/input.h"
#include "engine/io/io.h"
#include "engine/ui/ui.h"
#include "game/autopilot/autopilot.h"
#include "game/core/data_manager.h"
#include "game/core/game_manager.h"
#include "game/game.h"


namespace {

using bench::ThreadCpuMs;

// One launch of the game with the autopilot, in a data folder of its own.
class Session : public bench::GameSession {
 public:
  Session() : GameSession("bench", {"Level1", true}, Options()) { tidewing::InstallAutopilot(); }

 private:
  static engine::EngineOptions Options() {
    engine::EngineOptions options;
    options.fixedFrameTime = true;
    options.frameTime = 1.0 / 60.0;
    options.seed = 1;
    return options;
  }
};

void BM_AutoplayFrame(benchmark::State& state) {
  Session session;
  if (!session.ok()) {
    state.SkipWithError("the game did not launch");
    return;
  }
  engine::Engine& engine = session.engine();
  engine.RunFrames(600);

  std::vector<float> samples;
  samples.reserve(static_cast<size_t>(state.max_iterations));
  uint64_t allocations = 0, steadyAllocations = 0;
  long long steadyFrames = 0, playingFrames = 0;
  for (auto _ : state) {
    tidewing::GameManager* gm = tidewing::GameManager::instance.get();
    bool playing =
        gm && gm->CurrentGameState() == tidewing::GameState::Playing && engine::Time::timeScale() > 0.0f;
    playingFrames = playing ? playingFrames + 1 : 0;
    const engine::Scene* scene = &engine.activeScene();
    uint64_t a = app::AllocationCount();
    double t = ThreadCpuMs();
    engine.Frame();
    samples.push_back(static_cast<float>(ThreadCpuMs() - t));
    uint64_t made = app::AllocationCount() - a;
    allocations += made;
    if (playingFrames > 120 && scene == &engine.activeScene()) {
      ++steadyFrames;
      steadyAllocations += made;
    }
  }

  std::vector<float> sorted = samples;
  std::sort(sorted.begin(), sorted.end());
  double frames = static_cast<double>(samples.size());
  state.counters["mean_ms"] = std::accumulate(samples.begin(), samples.end(), 0.0) / std::max(frames, 1.0);
  state.counters["p99_ms"] = sorted.empty() ? 0.0 : sorted[static_cast<size_t>(0.99 * (frames - 1.0))];
  state.counters["max_ms"] = sorted.empty() ? 0.0 : sorted.back();
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / std::max(frames, 1.0);
  state.counters["steady_allocs"] =
      static_cast<double>(steadyAllocations) / std::max(static_cast<double>(steadyFrames), 1.0);
  state.counters["steady_frames"] = static_cast<double>(steadyFrames);
  int kills = 0;
  for (const tidewing::RunRecord& r : tidewing::FinishedRuns()) kills += r.kills;
  state.counters["runs"] = static_cast<double>(tidewing::FinishedRuns().size());
  state.counters["kills"] = kills;
  for (const tidewing::RunRecord& r : tidewing::FinishedRuns()) {
    std::fprintf(stderr, "run %s: %.2f s, %d kills, %d credits\n", r.level.c_str(), r.seconds, r.kills,
                 r.credits);
  }
}
BENCHMARK(BM_AutoplayFrame)->Iterations(36000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
