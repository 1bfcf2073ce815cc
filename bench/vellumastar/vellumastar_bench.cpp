// Grid search speed on seeded random grids: 256², 512² and 1024² cells, 0 %, 20 % and 35 % walls, with and
// without diagonals. Open cells cost 1 to 2. Each iteration is one search between a fixed pair of random
// open cells (16 pairs per grid, taken in turn); counters give nodes expanded per second and per search.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

#include "vellumastar/vellumastar.h"

namespace {

using VellumAStar::Cell;
using VellumAStar::Grid;

struct Setup {
  std::unique_ptr<Grid> grid;
  std::vector<std::pair<Cell, Cell>> queries;
};

Setup MakeSetup(int size, int wallPercent) {
  std::mt19937 random(static_cast<std::uint32_t>(size * 100 + wallPercent));
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  Setup setup{std::make_unique<Grid>(size, size), {}};
  for (VellumAStar::Node& node : setup.grid->nodes()) {
    node.cost = unit(random) * 100.0f < static_cast<float>(wallPercent)
                    ? std::numeric_limits<float>::infinity()
                    : 1.0f + unit(random);
  }
  std::uniform_int_distribution<int> coordinate(0, size - 1);
  while (setup.queries.size() < 16) {
    const Cell start{coordinate(random), coordinate(random)}, end{coordinate(random), coordinate(random)};
    if (setup.grid->At(start).cost < 10.0f && setup.grid->At(end).cost < 10.0f)
      setup.queries.push_back({start, end});
  }
  return setup;
}

Setup& Cached(int size, int wallPercent) {
  static std::map<std::pair<int, int>, Setup> setups;
  auto it = setups.find({size, wallPercent});
  if (it == setups.end())
    it = setups.emplace(std::pair{size, wallPercent}, MakeSetup(size, wallPercent)).first;
  return it->second;
}

// The nodes a search expanded: those it closed.
std::int64_t Expanded(const Grid& grid) {
  std::int64_t count = 0;
  for (const VellumAStar::Node* node : grid.resetList()) count += node->closed ? 1 : 0;
  return count;
}

void BM_Path(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const int walls = static_cast<int>(state.range(1));
  const bool diagonals = state.range(2) != 0;
  Setup& setup = Cached(size, walls);
  Grid& grid = *setup.grid;
  std::vector<Cell> path;
  path.reserve(grid.nodes().size());

  // Searches are deterministic: count each query's expansions once, outside the timing.
  std::vector<std::int64_t> expanded;
  int found = 0;
  for (const auto& [start, end] : setup.queries) {
    found += grid.PathInto(path, start, end, diagonals, false) ? 1 : 0;
    expanded.push_back(Expanded(grid));
  }

  std::int64_t total = 0;
  std::size_t next = 0;
  for (auto _ : state) {
    const auto& [start, end] = setup.queries[next];
    benchmark::DoNotOptimize(grid.PathInto(path, start, end, diagonals, false));
    total += expanded[next];
    next = (next + 1) % setup.queries.size();
  }
  state.counters["expanded/s"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
  state.counters["expanded/search"] =
      benchmark::Counter(static_cast<double>(total), benchmark::Counter::kAvgIterations);
  state.counters["found"] = found;
}

BENCHMARK(BM_Path)
    ->ArgNames({"size", "walls%", "diagonals"})
    ->ArgsProduct({{256, 512, 1024}, {0, 20, 35}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

}  // namespace

BENCHMARK_MAIN();
