// Per-frame cost of the component update loop.
#include <benchmark/benchmark.h>

#include "engine/core/core.h"

namespace {

struct Empty : engine::Component {
  void Update() override {}
};

void BM_EmptyUpdates(benchmark::State& state) {
  engine::Log::SetEchoToStderr(false);
  engine::Engine engine;
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) engine::GameObject::Create().AddComponent<Empty>();
  engine.Frame();
  for (auto _ : state) engine.Frame();
  // Reported as seconds per component update ("s" counters print with SI prefixes: 4.6n = 4.6 ns).
  state.counters["per_component"] = benchmark::Counter(
      static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EmptyUpdates)->Arg(10000);

// Tearing down one parent with N children (a level file's list of spawn points): linear, not quadratic.
void BM_DestroyParentWithChildren(benchmark::State& state) {
  engine::Log::SetEchoToStderr(false);
  engine::Engine engine;
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    engine::GameObject& parent = engine::GameObject::Create("parent");
    for (int i = 0; i < count; ++i) engine::GameObject::Create().transform().SetParent(&parent.transform(), false);
    state.ResumeTiming();
    engine::Destroy(parent);
    engine.Frame();
  }
  state.SetComplexityN(count);
}
BENCHMARK(BM_DestroyParentWithChildren)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity();

}  // namespace

BENCHMARK_MAIN();
