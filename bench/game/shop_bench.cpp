// The menu's plane shop with all ten planes, headless: the carousel swiped back and forth by an injected
// mouse (every element moving, the centred plane changing, the readouts refreshing), stepped by the arrow
// keys, left for the main menu and opened again, once every 4 s.
//
// BM_ShopFrame: one iteration is one frame at 1/60 s. Counters: mean_ms, p99_ms, max_ms (thread CPU time of
// the whole engine frame: input, carousel, elements, canvas); steady_max_ms leaves out the first 4 s cycle.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "bench/game/bench_session.h"
#include "engine/core/core.h"
#include "engine/input/input.h"
#include "engine/io/io.h"
#include "engine/ui/ui.h"
#include "game/game.h"
#include "game/menu/menu_gui_manager.h"
#include "game/menu/shop_manager.h"

namespace {

using bench::ThreadCpuMs;

void BM_ShopFrame(benchmark::State& state) {
  tidewing::LaunchOptions options;
  options.shopPlane = 0;
  {
    bench::GameSession session("shop", options);
    engine::Engine* engine = &session.engine();
    if (!session.ok()) {
      state.SkipWithError("the game did not launch");
      return;
    }
    for (int i = 0; i < 120; ++i) engine->Frame();
    tidewing::ShopManager* shop = tidewing::ShopManager::instance();
    tidewing::MenuGUIManager* menu = tidewing::MenuGUIManager::instance();
    if (!shop || !shop->itemsScrolling || shop->itemsScrolling->ListItems().size() != 10 || !menu ||
        !menu->shopObj || !menu->shopObj->activeInHierarchy()) {
      state.SkipWithError("the shop is not up with ten planes");
      return;
    }
    engine::InputState& in = engine::Input::state();
    std::vector<double> samples;
    samples.reserve(static_cast<size_t>(state.max_iterations));
    long long frame = 0;
    for (auto _ : state) {
      // A 4 s cycle: a drag across the row, a release with momentum, a glide, key steps back.
      int phase = static_cast<int>(frame % 240);
      float x = 1000.0f - static_cast<float>(phase) * 6.0f;
      if (phase == 0) in.InjectMouseButton(engine::kMouseLeft, true, {x, 360.0f});
      if (phase > 0 && phase < 90) in.InjectMouseMove({x, 360.0f});
      if (phase == 90) in.InjectMouseButton(engine::kMouseLeft, false, {x, 360.0f});
      if (phase >= 150 && phase % 10 == 0) in.InjectKey(engine::KeyCode::LeftArrow, (phase / 10) % 2 == 1);
      double start = ThreadCpuMs();
      // Every cycle ends on the main menu and opens the shop again: the opening frame counts too.
      if (phase == 239) menu->ShowGUI(tidewing::GUIState::MainMenu);
      if (phase == 0 && frame > 0) menu->ShowGUI(tidewing::GUIState::Shop);
      engine->Frame();
      samples.push_back(ThreadCpuMs() - start);
      ++frame;
    }
    state.counters["centred"] = static_cast<double>(shop->itemsScrolling->prevSelectedItemIndex);
    std::vector<double> sorted = samples;
    std::sort(sorted.begin(), sorted.end());
    double n = static_cast<double>(std::max<size_t>(samples.size(), 1));
    state.counters["mean_ms"] = std::accumulate(samples.begin(), samples.end(), 0.0) / n;
    state.counters["p99_ms"] = sorted.empty() ? 0.0 : sorted[static_cast<size_t>(0.99 * (n - 1.0))];
    state.counters["max_ms"] = sorted.empty() ? 0.0 : sorted.back();
    state.counters["steady_max_ms"] =
        samples.size() > 240 ? *std::max_element(samples.begin() + 240, samples.end()) : 0.0;
  }
}

}  // namespace

BENCHMARK(BM_ShopFrame)->Iterations(3600)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
