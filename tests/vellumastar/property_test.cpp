// Seeded random grids: the library against the plain oracle (every path, every node, every reset list,
// across chains of searches on one grid), path validity, optimality against Dijkstra where the heuristic is
// admissible, and reuse of a grid against a fresh one.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <queue>
#include <string>
#include <vector>

#include "tests/vellumastar/reference.h"
#include "tests/vellumastar/support.h"
#include "vellumastar/vellumastar.h"

namespace {

using VellumAStar::Cell;
using VellumAStar::Grid;
using namespace vellumastar_test;

// Seeds per test. The tests start at 0, 1000 and 5000, so their seed ranges stay apart while this
// is at most 1000.
constexpr int kGrids = 300;

struct Query {
  Cell start, end;
  bool diagonals, closest;
  std::string Describe() const {
    return vellumastar_test::Describe(start) + " -> " + vellumastar_test::Describe(end) +
           (diagonals ? " diagonals" : "") + (closest ? " closest" : "");
  }
};

// Braced initialisers are evaluated left to right, so the random draws come in a fixed order and a
// seed always reproduces the same query.
Query RandomQuery(Random& random, const Scene& scene) {
  return {random.AnyCell(scene), random.AnyCell(scene), random.Chance(0.5f), random.Chance(0.5f)};
}

// Compares every pair without using the library's `Layers`, so the Dijkstra check stays
// independent of it. An empty list shares nothing, not even with another empty list.
bool SharesLayer(const std::vector<int>& a, const std::vector<int>& b) {
  for (int x : a) {
    for (int y : b) {
      if (x == y) return true;
    }
  }
  return false;
}

// Cheapest cost from `start` to every cell over the same moves a search may make (straight only).
std::vector<double> Dijkstra(const Scene& scene, Cell start) {
  const auto index = [&](Cell c) { return static_cast<std::size_t>(c.row * scene.columns + c.column); };
  // Infinity marks a cell not reached yet, and stays for those that never are.
  std::vector<double> distance(scene.costs.size(), std::numeric_limits<double>::infinity());
  using Entry = std::pair<double, int>;
  // `std::greater` turns the queue into a min-heap, so the cheapest entry comes out first, with
  // the lower index first among equals.
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
  distance[index(start)] = 0;
  open.push({0.0, static_cast<int>(index(start))});
  while (!open.empty()) {
    const auto [d, i] = open.top();
    open.pop();
    // The queue cannot lower an entry's cost, so an improved cell is pushed again. Its older,
    // dearer entry is recognised here and dropped.
    if (d > distance[static_cast<std::size_t>(i)]) continue;
    const Cell cell{i / scene.columns, i % scene.columns};
    for (const Cell step : {Cell{-1, 0}, Cell{0, 1}, Cell{1, 0}, Cell{0, -1}}) {
      const Cell next{cell.row + step.row, cell.column + step.column};
      if (next.row < 0 || next.row >= scene.rows || next.column < 0 || next.column >= scene.columns) continue;
      const std::size_t j = index(next);
      if (std::isinf(scene.costs[j]) ||
          !SharesLayer(scene.layers[static_cast<std::size_t>(i)], scene.layers[j])) {
        continue;
      }
      // The cost belongs to the cell being entered, so the start's own cost is never charged.
      if (d + scene.costs[j] < distance[j]) {
        distance[j] = d + scene.costs[j];
        open.push({distance[j], static_cast<int>(j)});
      }
    }
  }
  return distance;
}

// Consecutive cells are neighbours, share a layer and are not walls, and g grows by exactly each step's cost.
void ExpectValidPath(const Grid& grid, const Scene& scene, const Query& query,
                     const std::vector<Cell>& path) {
  // A failed ASSERT leaves only this helper, and the calling test goes on. It is needed here
  // because `front()` requires an element.
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), query.start);
  EXPECT_EQ(grid.At(path.front()).g, 0.0f);
  for (std::size_t i = 1; i < path.size(); ++i) {
    const Cell a = path[i - 1], b = path[i];
    const int dr = std::abs(a.row - b.row), dc = std::abs(a.column - b.column);
    const bool diagonal = dr == 1 && dc == 1;
    // A sum of 1 is a straight step. This also rejects a repeated cell (0) and jumps.
    ASSERT_TRUE((dr + dc == 1) || (query.diagonals && diagonal)) << "step " << i;
    ASSERT_TRUE(grid.InRange(b.row, b.column));
    const VellumAStar::Node& node = grid.At(b);
    // Written as less-than so that a NaN cost fails as well as an infinite one.
    EXPECT_TRUE(node.cost < kWall) << "step " << i;
    EXPECT_TRUE(grid.InLayer(grid.At(a).layers, b.row, b.column)) << "step " << i;
    // Parents and `g` describe the latest search, so this helper must run before the grid is
    // searched again.
    EXPECT_EQ(node.parentNode, &grid.At(a));
    // The sum is formed in float from the parent's `g`, and the comparison below is exact.
    // Entering a cell of cost 2 diagonally adds 2 * sqrt2, about 2.83.
    const float expected = grid.At(a).g + (diagonal ? node.cost * Grid::sqrt2 : node.cost);
    EXPECT_EQ(node.g, expected) << "step " << i;
  }
  // With `closest` the path may rightly end elsewhere, so its last cell is left to the calling
  // test.
  if (!query.closest) {
    EXPECT_EQ(path.back(), query.end);
  }
  (void)scene;
}

// Grid and oracle run the same searches and receive the same edits, so state left over from one
// search shows up as a difference in a later one.
TEST(VellumAStarGridProperty, IdenticalToTheOracleAcrossChainsOfSearches) {
  const Costs kinds[] = {Costs::kOnes, Costs::kAtLeastOne, Costs::kSmallIntegers, Costs::kFractions};
  for (int seed = 0; seed < kGrids; ++seed) {
    Random random(static_cast<std::uint32_t>(seed));
    const Costs costs = kinds[seed % 4];
    // A few large grids, for open lists many levels deep.
    Scene scene = RandomScene(random, costs, 0.35f * random.Unit(), seed % 3 == 0, seed % 50 == 0 ? 160 : 24);
    Grid grid(scene.rows, scene.columns);
    reference::Grid oracle(scene.rows, scene.columns);
    Apply(scene, grid);
    Apply(scene, oracle);
    for (int search = 0; search < 4; ++search) {
      const Query query = RandomQuery(random, scene);
      const std::string where =
          "seed " + std::to_string(seed) + " search " + std::to_string(search) + " " + query.Describe();
      int max = -1;
      const float points = random.Unit() * 10.0f;
      const auto path = grid.Path(max, query.start, query.end, query.diagonals, query.closest, points);
      const auto expected = oracle.Path(query.start, query.end, query.diagonals, query.closest);
      ASSERT_EQ(path, expected) << where;
      // Both sides have the same search history, so even the parent cells kept by a reset must
      // agree.
      ExpectSameNodes(grid, oracle, true, where);
      if (path) {
        ExpectValidPath(grid, scene, query, *path);
        int expectedMax = 0;
        // Recomputes the budget index by stopping at the first cell dearer than `points`: with g =
        // 0, 1, 3 and 2.9 points the answer is 1.
        for (std::size_t i = 0; i < path->size() && grid.At((*path)[i]).g <= points; ++i) {
          expectedMax = static_cast<int>(i);
        }
        EXPECT_EQ(max, expectedMax) << where;
      }
      // Edit a few costs between searches, as a game would.
      for (int edit = random.Below(4); edit > 0; --edit) {
        const Cell cell = random.AnyCell(scene);
        const float cost = random.Chance(0.3f) ? kWall : RandomCost(random, costs);
        scene.Cost(cell) = cost;
        // Grid and oracle must get the same cost, or the next comparison would fail for no fault
        // of the search.
        grid.At(cell).cost = cost;
        oracle.At(cell).cost = cost;
      }
    }
    if (HasFatalFailure()) return;
  }
}

// The Manhattan estimate falls by at most 1 per straight step, so it never overestimates as long
// as every step costs at least 1. Diagonals stay off because one costs about 1.41 at cost 1 but
// takes 2 off the estimate.
TEST(VellumAStarGridProperty, CheapestPathWhenTheHeuristicIsAdmissible) {
  for (int seed = 0; seed < kGrids; ++seed) {
    Random random(static_cast<std::uint32_t>(1000 + seed));
    const Scene scene = RandomScene(random, Costs::kAtLeastOne, 0.4f * random.Unit(), seed % 2 == 0);
    Grid grid(scene.rows, scene.columns);
    Apply(scene, grid);
    for (int search = 0; search < 3; ++search) {
      const Query query{random.AnyCell(scene), random.AnyCell(scene), false, random.Chance(0.5f)};
      const std::string where = "seed " + std::to_string(seed) + " " + query.Describe();
      const std::vector<double> distance = Dijkstra(scene, query.start);
      const auto index = [&](Cell c) { return static_cast<std::size_t>(c.row * scene.columns + c.column); };
      const bool reachable = !std::isinf(distance[index(query.end)]);
      const auto path = grid.Path(query.start, query.end, false, query.closest);
      // With `closest` there is always an answer, since the start itself counts as reached.
      ASSERT_EQ(path.has_value(), reachable || query.closest) << where;
      if (!path) continue;
      ExpectValidPath(grid, scene, query, *path);
      if (reachable) {
        EXPECT_EQ(path->back(), query.end) << where;
        // A float is compared exactly with a double sum, which works only for costs that add up in
        // float without rounding.
        EXPECT_EQ(grid.At(query.end).g, distance[index(query.end)]) << where;
        continue;
      }
      // Unreachable: the nearest cell of the start's component, the cheapest among equally near ones.
      double nearest = std::numeric_limits<double>::infinity(), cheapest = nearest;
      for (int r = 0; r < scene.rows; ++r) {
        for (int c = 0; c < scene.columns; ++c) {
          const double d = distance[index({r, c})];
          if (std::isinf(d)) continue;
          const double h = Grid::Manhattan({r, c}, query.end);
          // Distance decides first and cost only breaks ties: of two cells at distance 2 costing 5
          // and 4, the 4 is kept. Several cells may still tie, so the checks below compare
          // distance and cost rather than the cell.
          if (h < nearest || (h == nearest && d < cheapest)) {
            nearest = h;
            cheapest = d;
          }
        }
      }
      EXPECT_EQ(Grid::Manhattan(path->back(), query.end), nearest) << where;
      EXPECT_EQ(grid.At(path->back()).g, cheapest) << where;
    }
  }
}

// `used` goes through three searches and edits before the final query, while `fresh` and the
// oracle are built afterwards from the edited scene. Any difference therefore comes from what the
// earlier searches left behind.
TEST(VellumAStarGridProperty, ReusedGridAnswersLikeAFreshOne) {
  for (int seed = 0; seed < kGrids; ++seed) {
    Random random(static_cast<std::uint32_t>(5000 + seed));
    Scene scene =
        RandomScene(random, seed % 2 ? Costs::kFractions : Costs::kSmallIntegers, 0.3f, seed % 3 == 0);
    Grid used(scene.rows, scene.columns);
    Apply(scene, used);
    // Earlier searches of every kind: found, unreachable, closest fallback, then edited costs.
    for (int search = 0; search < 3; ++search) {
      const Query query = RandomQuery(random, scene);
      (void)used.Path(query.start, query.end, query.diagonals, query.closest);
      const Cell cell = random.AnyCell(scene);
      // The edit must also go into the scene, because the grids built later take their costs from
      // it.
      scene.Cost(cell) = random.Chance(0.5f) ? kWall : RandomCost(random, Costs::kFractions);
      used.At(cell).cost = scene.Cost(cell);
    }
    const Query query = RandomQuery(random, scene);
    Grid fresh(scene.rows, scene.columns);
    Apply(scene, fresh);
    reference::Grid oracle(scene.rows, scene.columns);
    Apply(scene, oracle);
    const std::string where = "seed " + std::to_string(seed) + " " + query.Describe();
    const auto expected = fresh.Path(query.start, query.end, query.diagonals, query.closest);
    ASSERT_EQ(used.Path(query.start, query.end, query.diagonals, query.closest), expected) << where;
    ASSERT_EQ(oracle.Path(query.start, query.end, query.diagonals, query.closest), expected) << where;
    // Both agree with a fresh oracle on every node, apart from the parent cells that a reset keeps.
    ExpectSameNodes(used, oracle, false, where + " (reused)");
    ExpectSameNodes(fresh, oracle, true, where + " (fresh)");
    // Stops at the first seed with any failure, so one fault is not reported again for every later
    // grid.
    if (HasFailure()) return;
  }
}

}  // namespace
