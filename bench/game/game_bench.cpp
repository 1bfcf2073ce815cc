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
#include "engine/core/core.h"
#include "engine/input/input.h"
#include "engine/io/io.h"
#include "engine/ui/ui.h"
#include "game/autopilot/autopilot.h"
#include "game/core/data_manager.h"
#include "game/core/game_manager.h"
#include "game/game.h"


namespace {

double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

// One launch of the game with the autopilot, in a data folder of its own.
class Session {
 public:
  Session() {
    std::random_device rd;
    dataDir_ = std::filesystem::temp_directory_path() / ("tidewing-bench-" + std::to_string(rd()));
    std::filesystem::create_directories(dataDir_);
    engine::DataFolder::Set(dataDir_);
    engine::Log::SetEchoToStderr(false);
    engine::EngineOptions options;
    options.fixedFrameTime = true;
    options.frameTime = 1.0 / 60.0;
    options.seed = 1;
    engine_ = std::make_unique<engine::Engine>(options);
    engine_->GetSubsystem<engine::InputSystem>();
    engine_->GetSubsystem<engine::ui::UISystem>();
    ok_ = tidewing::Launch(*engine_, {"Level1", true});
    tidewing::InstallAutopilot();
  }
  ~Session() {
    engine_.reset();
    engine::Preferences::Close();
    engine::DataFolder::Reset();
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
  }
  bool ok() const { return ok_; }
  engine::Engine& engine() { return *engine_; }

 private:
  std::filesystem::path dataDir_;
  std::unique_ptr<engine::Engine> engine_;
  bool ok_ = false;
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
