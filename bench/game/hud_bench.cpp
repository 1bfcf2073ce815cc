// The HUD's threat arrows in a busy Level2 (the spawner's five enemies, the level's turrets and their
// missiles, the autopilot flying an unbreakable plane), headless: the cost of one frame's placement of every
// arrow.
//
// BM_ThreatArrows: one iteration is one LateUpdate of ThreatArrows, measured alone (manual time) between whole
// engine frames at 1/60 s. Counters: enemies and missiles seen in the last frame, arrows shown.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "bench/game/bench_session.h"
#include "engine/core/core.h"
#include "engine/input/input.h"
#include "engine/io/io.h"
#include "engine/ui/ui.h"
#include "game/combat/player_damage_manager.h"
#include "game/combat/plane_controller.h"
#include "game/core/data_manager.h"
#include "game/core/game_manager.h"
#include "game/fx/threat_arrows.h"
#include "game/game.h"
#include "game/weapons/homing_missile.h"

namespace {

void BM_ThreatArrows(benchmark::State& state) {
  tidewing::LaunchOptions options;
  options.startLevel = "Level2";
  options.autoplay = true;  // someone must fly, or the plane meets the edge within seconds
  {
    bench::GameSession session("hud", options);
    engine::Engine* engine = &session.engine();
    if (!session.ok()) {
      state.SkipWithError("the game did not launch");
      return;
    }
    engine->RunFrames(2);
    if (auto* data = tidewing::DataManager::instance.get()) data->SetShowTutorial(true);
    tidewing::ThreatArrows* arrows = nullptr;
    // Into the level and the fight: five enemies up and the player's plane kept alive.
    for (int i = 0; i < 60 * 20; ++i) {
      engine->Frame();
      if (auto* plane = tidewing::PlaneController::instance()) {
        if (auto* dm = plane->DamageManager()) dm->hp = 1 << 30;
      }
      arrows = engine->FindObjectOfType<tidewing::ThreatArrows>();
      if (arrows && engine->FindGameObjectsWithTag("Enemy").size() >= 5 && i > 60 * 8) break;
    }
    if (!arrows) {
      state.SkipWithError("no level HUD");
      return;
    }
    int mostArrows = 0;
    for (auto _ : state) {
      engine->Frame();
      if (auto* plane = tidewing::PlaneController::instance()) {
        if (auto* dm = plane->DamageManager()) dm->hp = 1 << 30;
      }
      auto start = std::chrono::steady_clock::now();
      arrows->LateUpdate();
      state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      mostArrows = std::max(mostArrows, arrows->shownCount());
    }
    auto* gm = tidewing::GameManager::instance.get();
    state.counters["playing"] = gm && gm->CurrentGameState() == tidewing::GameState::Playing;
    state.counters["most_arrows"] = mostArrows;
    state.counters["enemies"] = static_cast<double>(engine->FindGameObjectsWithTag("Enemy").size());
    state.counters["missiles"] = static_cast<double>(tidewing::HomingMissile::Active().size());
    state.counters["arrows"] = arrows->shownCount();
  }
}
BENCHMARK(BM_ThreatArrows)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace

BENCHMARK_MAIN();
