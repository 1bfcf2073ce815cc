// Costs of the kit in steady play: a pool spawn and despawn pair, one frame of tweens, one frame of steering.
#include <benchmark/benchmark.h>

#include "engine/core/core.h"
#include "engine/kit/kit.h"

namespace {

using namespace engine;

struct Payload : Component {
  int spawns = 0;
  void OnSpawned() override { ++spawns; }
};

// Fills the pool with `live` spawned objects first, then times one despawn and one spawn per
// iteration, so the number of live objects is the same after each pass.
void BM_PoolSpawnDespawn(benchmark::State& state) {
  Log::SetEchoToStderr(false);
  Engine engine;
  engine.RegisterTemplate("Bullet", []() -> GameObject& {
    GameObject& g = GameObject::Create("Bullet");
    g.AddComponent<Payload>();
    GameObject& trail = GameObject::Create("Trail");
    trail.transform().SetParent(&g.transform(), false);
    return g;
  });
  const int live = static_cast<int>(state.range(0));
  std::vector<GameObject*> out;
  for (int i = 0; i < live; ++i) out.push_back(Pool::Spawn("Bullet", {}, math::Identity()));
  // Ring index into `out`: the slot just refilled holds the newest object and the one after it the
  // oldest. With 64 live, slot 63 is followed by slot 0. The argument must be at least 1, or
  // `out[next]` and the modulo have nothing to work on.
  size_t next = 0;
  for (auto _ : state) {
    // The oldest goes back, a new one comes out (the reuse path, as a launcher firing steadily).
    Pool::Despawn(out[next]);
    out[next] = Pool::Spawn("Bullet", {1, 2, 3}, math::Identity());
    next = (next + 1) % out.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PoolSpawnDespawn)->Arg(64);

void BM_TweenFrame(benchmark::State& state) {
  Log::SetEchoToStderr(false);
  Engine engine;
  const int count = static_cast<int>(state.range(0));
  // Sized once, before any pointer is taken: the tween lambdas keep raw pointers into this
  // storage, and growing the vector would leave them dangling.
  std::vector<float> values(static_cast<size_t>(count), 0.0f);
  for (int i = 0; i < count; ++i) {
    float* v = &values[static_cast<size_t>(i)];
    Tweens::To([v] { return *v; }, [v](float x) { *v = x; }, 1.0f, 0.5f)
        .SetLoops(-1, LoopType::Yoyo)
        .SetEase(Ease::InOutSine);
  }
  // One untimed frame keeps first-frame work out of the measurement.
  engine.Frame();
  for (auto _ : state) engine.Frame();
  // Inverted rate, time / (iterations * count): with 1000 tweens, a 50 us frame reads as 50 ns. It
  // divides by the starting count, so the figure holds only while every tween is still running.
  state.counters["per_tween"] = benchmark::Counter(
      static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TweenFrame)->Arg(1000);

void BM_SteeringFrame(benchmark::State& state) {
  Log::SetEchoToStderr(false);
  Engine engine;
  GameObject& player = GameObject::Create("Player");
  Vehicle& quarry = player.AddComponent<Vehicle>();
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) {
    GameObject& g = GameObject::Create("Enemy");
    // Rows of 40, 10 units apart; the integer division picks the row, so i = 85 lands at x = 50, z
    // = 20.
    g.transform().SetPosition({static_cast<float>(i % 40) * 10.0f, 0, static_cast<float>(i / 40) * 10.0f});
    auto& v = g.AddComponent<AutonomousVehicle>();
    v.initialSpeed = 20.0f;
    g.AddComponent<PursuitBehaviour>().SetQuarry(&quarry);
    g.AddComponent<EvasionBehaviour>().SetMenace(&quarry);
    // Evasion and point seeking are attached but switched off, leaving pursuit and the two speed
    // behaviours enabled.
    g.GetComponent<EvasionBehaviour>()->SetEnabled(false);
    g.AddComponent<SeekPointBehaviour>().SetEnabled(false);
    g.AddComponent<TargetSpeedBehaviour>();
    g.AddComponent<MinimumSpeedBehaviour>();
  }
  engine.Frame();
  for (auto _ : state) engine.Frame();
  state.counters["per_vehicle"] = benchmark::Counter(
      static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SteeringFrame)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
