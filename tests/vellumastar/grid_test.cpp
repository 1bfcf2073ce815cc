// Grid searches on small hand-made grids: tie order, diagonals, walls, layers, the closest fallback, the
// movement budget, bad input, and copies.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "tests/vellumastar/support.h"
#include "vellumastar/vellumastar.h"

namespace {

using VellumAStar::Cell;
using VellumAStar::Grid;
using vellumastar_test::kWall;
using Path = std::vector<Cell>;

Grid Open(int rows, int columns, float cost = 1.0f) {
  Grid grid(rows, columns);
  for (VellumAStar::Node& node : grid.nodes()) node.cost = cost;
  return grid;
}

// Rows of text: '.' costs 1, '#' is a wall, a digit is that cost.
Grid FromText(const std::vector<std::string>& rows) {
  Grid grid(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()));
  for (int r = 0; r < grid.rows(); ++r) {
    for (int c = 0; c < grid.columns(); ++c) {
      const char ch = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      grid.At(r, c).cost = ch == '#' ? kWall : ch == '.' ? 1.0f : static_cast<float>(ch - '0');
    }
  }
  return grid;
}

TEST(VellumAStarGridPath, OpenThreeByThreeFollowsHeapAndNeighbourOrder) {
  Grid grid = Open(3, 3);
  EXPECT_EQ(grid.Path({0, 0}, {2, 2}, false, false), (Path{{0, 0}, {0, 1}, {1, 1}, {2, 1}, {2, 2}}));
  EXPECT_EQ(grid.At(2, 2).g, 4.0f);

  EXPECT_EQ(grid.Path({0, 0}, {2, 2}, true, false), (Path{{0, 0}, {1, 1}, {2, 2}}));
  EXPECT_EQ(grid.At(1, 1).g, Grid::sqrt2);
  EXPECT_EQ(grid.At(2, 2).g, 2.0f * 1.4142135f);
  EXPECT_EQ(grid.At(2, 2).parentNode, &grid.At(1, 1));
  EXPECT_EQ(grid.At(0, 0).parentNode, nullptr);
}

TEST(VellumAStarGridPath, StartEqualToEndIsOneCellPath) {
  Grid grid = Open(2, 2);
  grid.At(1, 1).cost = kWall;  // the start's own cost never matters
  for (bool closest : {false, true}) {
    EXPECT_EQ(grid.Path({1, 1}, {1, 1}, false, closest), (Path{{1, 1}}));
  }
  int max = -1;
  EXPECT_EQ(grid.Path(max, {0, 0}, {0, 0}, true, false, 0.0f), (Path{{0, 0}}));
  EXPECT_EQ(max, 0);
}

TEST(VellumAStarGridPath, EnclosedGoalGivesNoPathOrTheNearestReachedCell) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    bool diagonals;
    Cell start;
    std::optional<Path> expected;  // with closest; nullopt = the goal is reachable after all
  };
  const std::vector<Case> cases = {
      // (0, 2), (1, 1) and (2, 0) are all at distance 2 and cost 2 to reach: (0, 2) is found first.
      {"straight moves",
       {".....", "..#..", ".#.#.", "..#..", "....."},
       false,
       {0, 0},
       Path{{0, 0}, {0, 1}, {0, 2}}},
      // Diagonal moves pass the ring's corners, so only a full ring of eight encloses the goal.
      {"diagonal through corners", {".....", "..#..", ".#.#.", "..#..", "....."}, true, {0, 0}, std::nullopt},
      {"full ring",
       {".....", ".###.", ".#.#.", ".###.", "....."},
       true,
       {0, 0},
       Path{{0, 0}, {0, 1}, {0, 2}}},
      // The start itself is nearest: the answer is the one-cell path.
      {"start is nearest", {"...", "##.", ".#."}, false, {0, 0}, Path{{0, 0}}},
  };
  const Cell goalOf[] = {{2, 2}, {2, 2}, {2, 2}, {2, 0}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    Grid grid = FromText(cases[i].rows);
    const Cell goal = goalOf[i];
    const auto found = grid.Path(cases[i].start, goal, cases[i].diagonals, false);
    if (!cases[i].expected) {
      ASSERT_TRUE(found.has_value());
      EXPECT_EQ(found->back(), goal);
      continue;
    }
    EXPECT_FALSE(found.has_value());
    EXPECT_EQ(grid.Path(cases[i].start, goal, cases[i].diagonals, true), cases[i].expected);
  }
}

TEST(VellumAStarGridPath, ClosestTiesGoToSmallerGThenToTheFirstFound) {
  // Goal (0, 4) is walled off. (0, 2), (1, 3) and (2, 4) lie at distance 2; (1, 3) is the cheapest to reach.
  Grid grid = FromText({"..9#.", "....#", "....5"});
  const auto path = grid.Path({2, 0}, {0, 4}, false, true);
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(path->back(), (Cell{1, 3}));
  EXPECT_EQ(grid.At(1, 3).g, 4.0f);
  EXPECT_EQ(path->size(), 5u);

  // Equal h and equal g from several starts: the tie order matches the oracle exactly.
  const std::vector<std::string> rows = {".....", ".###.", ".#.#.", ".###.", "....."};
  Grid ring = FromText(rows);
  reference::Grid oracle(5, 5);
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5; ++c) oracle.At({r, c}).cost = ring.At(r, c).cost;
  }
  for (const Cell start : {Cell{4, 4}, Cell{0, 4}, Cell{2, 0}, Cell{4, 1}}) {
    for (bool diagonals : {false, true}) {
      EXPECT_EQ(ring.Path(start, {2, 2}, diagonals, true), oracle.Path(start, {2, 2}, diagonals, true));
    }
  }
}

TEST(VellumAStarGridPath, NeighbourSharingNoLayerIsNeverEntered) {
  Grid grid = Open(3, 3);
  for (int r = 0; r < 3; ++r) grid.At(r, 1).layers = {1};
  EXPECT_FALSE(grid.Path({0, 0}, {0, 2}, true, false).has_value());
  EXPECT_EQ(grid.Path({0, 0}, {0, 2}, true, true), (Path{{0, 0}}));
  for (int r = 0; r < 3; ++r) EXPECT_FALSE(grid.At(r, 1).visited) << r;

  // A cell on both layers bridges the networks; a cell on no layer joins nothing, even as the start.
  grid.At(2, 1).layers = {1, 0};
  EXPECT_EQ(grid.Path({0, 0}, {0, 2}, false, false),
            (Path{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}}));
  grid.At(0, 0).layers = {};
  EXPECT_FALSE(grid.Path({0, 0}, {0, 2}, true, false).has_value());
}

TEST(VellumAStarGridPath, InLayerAndInRange) {
  Grid grid(2, 3);
  grid.At(1, 2).layers = {4, 7, 9};
  const std::vector<int> mine = {3, 9};
  EXPECT_TRUE(grid.InLayer(mine, 1, 2));
  EXPECT_FALSE(grid.InLayer(mine, 0, 0));
  EXPECT_TRUE(grid.InLayer(std::vector<int>{0}, 0, 0));
  EXPECT_FALSE(grid.InLayer(std::vector<int>{}, 0, 0));
  EXPECT_FALSE(grid.InLayer(mine, 2, 2));  // outside
  EXPECT_EQ(&grid[1][2], &grid.At(1, 2));  // nodes[row][column]
  EXPECT_EQ(grid[1].size(), 3u);
  EXPECT_TRUE(grid.InRange(1, 2));
  EXPECT_FALSE(grid.InRange(2, 0));
  EXPECT_FALSE(grid.InRange(0, 3));
  EXPECT_FALSE(grid.InRange(-1, 0));
  EXPECT_EQ(Grid::Manhattan({0, 0}, {-3, 4}), 7.0f);
  EXPECT_EQ(Grid::Manhattan({INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}), 8589934590.0f);  // no overflow
}

TEST(VellumAStarGridPath, BudgetIndexIsLastCellWithinPoints) {
  struct Case {
    float points;
    int max;
  };
  // Path costs along (0, 0)..(0, 4): g = 0, 1, 3, 6, 7.
  const Case cases[] = {{0.0f, 0}, {0.5f, 0}, {1.0f, 1}, {2.9f, 1},  {3.0f, 2},
                        {6.5f, 3}, {7.0f, 4}, {1e9f, 4}, {-1.0f, 0}, {std::nanf(""), 0}};
  Grid grid = FromText({"11231"});
  for (const Case& c : cases) {
    int max = -5;
    const auto path = grid.Path(max, {0, 0}, {0, 4}, false, false, c.points);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(max, c.max) << "points " << c.points;
  }

  // The scan stops at the first dearer cell even when a later one is cheaper again.
  grid.At(0, 2).cost = -2.5f;
  int max = -5;
  ASSERT_TRUE(grid.Path(max, {0, 0}, {0, 4}, false, false, 0.5f).has_value());
  EXPECT_EQ(max, 0);  // g = 0, 1, -1.5, 1.5, 2.5

  // No path: max is left alone.
  grid.At(0, 3).cost = kWall;
  max = 42;
  EXPECT_FALSE(grid.Path(max, {0, 0}, {0, 4}, false, false, 100.0f).has_value());
  EXPECT_EQ(max, 42);
}

TEST(VellumAStarGridPath, CostsNeverSetLeaveEveryGAtZero) {
  Grid grid(4, 5);
  const auto path = grid.Path({0, 0}, {3, 4}, false, false);
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(path->size(), 8u);  // the heuristic alone leads straight there
  for (VellumAStar::Node* node : grid.resetList()) EXPECT_EQ(node->g, 0.0f);
  for (const Cell cell : *path) EXPECT_EQ(grid.At(cell).f, grid.At(cell).h);
}

TEST(VellumAStarGridPath, NanCostIsAWall) {
  Grid nan = Open(3, 3);
  Grid inf = Open(3, 3);
  for (int r = 0; r < 2; ++r) {
    nan.At(r, 1).cost = std::numeric_limits<float>::quiet_NaN();
    inf.At(r, 1).cost = kWall;
  }
  for (bool diagonals : {false, true}) {
    const auto path = nan.Path({0, 0}, {0, 2}, diagonals, false);
    EXPECT_EQ(path, inf.Path({0, 0}, {0, 2}, diagonals, false));
    ASSERT_TRUE(path.has_value());
    for (const Cell cell : *path) EXPECT_FALSE(std::isnan(nan.At(cell).g));
  }

  // Minus infinity is a cost like any other, until it meets a g that has overflowed to infinity: that sum
  // is NaN, and such a move is no way through.
  Grid line = Open(1, 4);
  line.At(0, 1).cost = -std::numeric_limits<float>::infinity();
  EXPECT_EQ(line.Path({0, 0}, {0, 3}, false, false)->size(), 4u);
  EXPECT_EQ(line.At(0, 3).g, -std::numeric_limits<float>::infinity());
  line.At(0, 1).cost = 3e38f;
  line.At(0, 2).cost = 3e38f;
  line.At(0, 3).cost = -std::numeric_limits<float>::infinity();
  EXPECT_FALSE(line.Path({0, 0}, {0, 3}, false, false).has_value());
  EXPECT_EQ(line.Path({0, 0}, {0, 3}, false, true), (Path{{0, 0}, {0, 1}, {0, 2}}));
  EXPECT_EQ(line.At(0, 2).g, std::numeric_limits<float>::infinity());
}

TEST(VellumAStarGridPath, EmptyGridsFindNothing) {
  for (auto [rows, columns] : {std::pair{0, 0}, {0, 4}, {4, 0}, {-3, 5}, {5, -3}}) {
    Grid grid(rows, columns);
    EXPECT_TRUE(grid.nodes().empty());
    EXPECT_GE(grid.rows(), 0);
    EXPECT_GE(grid.columns(), 0);
    int max = 7;
    EXPECT_FALSE(grid.Path({0, 0}, {0, 0}, true, true).has_value());
    EXPECT_FALSE(grid.Path(max, {0, 0}, {0, 0}, true, true, 1.0f).has_value());
    EXPECT_EQ(max, 7);
    EXPECT_TRUE(grid.resetList().empty());
  }
  Grid huge(1 << 20, 1 << 20);  // more cells than a heap index can count
  EXPECT_EQ(huge.rows(), 0);
  EXPECT_EQ(huge.columns(), 0);
  EXPECT_FALSE(huge.Path({0, 0}, {1, 1}, false, false).has_value());
}

TEST(VellumAStarGridPath, EndpointOutsideGridGivesNoPathAndTouchesNothing) {
  Grid grid = Open(3, 4);
  ASSERT_TRUE(grid.Path({0, 0}, {2, 3}, false, false).has_value());
  const Cell outside[] = {{-1, 0}, {3, 0}, {0, 4}, {0, -1}, {INT_MIN, INT_MAX}};
  for (const Cell bad : outside) {
#ifdef NDEBUG
    const std::vector<VellumAStar::Node*> touched(grid.resetList().begin(), grid.resetList().end());
    const float g = grid.At(2, 3).g;
    int max = 9;
    EXPECT_FALSE(grid.Path(bad, {1, 1}, true, true).has_value());
    EXPECT_FALSE(grid.Path(max, {1, 1}, bad, true, true, 5.0f).has_value());
    EXPECT_EQ(max, 9);
    EXPECT_EQ(std::vector<VellumAStar::Node*>(grid.resetList().begin(), grid.resetList().end()), touched);
    EXPECT_EQ(grid.At(2, 3).g, g);
#else
    EXPECT_DEATH(grid.Path(bad, {1, 1}, true, true), "inside the grid");
    EXPECT_DEATH(grid.Path({1, 1}, bad, false, false), "inside the grid");
#endif
  }
}

TEST(VellumAStarGridPath, CopiedGridOwnsItsSearchState) {
  Grid grid = Open(4, 4);
  const auto path = grid.Path({0, 0}, {3, 3}, true, false);
  Grid copy = grid;
  for (const VellumAStar::Node& node : copy.nodes()) {
    if (node.parentNode != nullptr) {
      EXPECT_GE(node.parentNode, copy.nodes().data());
      EXPECT_LT(node.parentNode, copy.nodes().data() + copy.nodes().size());
    }
  }
  ASSERT_EQ(copy.resetList().size(), grid.resetList().size());
  EXPECT_EQ(copy.resetList()[0], &copy.At(0, 0));
  EXPECT_EQ(copy.At(3, 3).g, grid.At(3, 3).g);

  // Searching the copy resets the copy's nodes, not the original's.
  copy.At(1, 1).cost = kWall;
  EXPECT_TRUE(copy.Path({3, 3}, {0, 0}, true, false).has_value());
  EXPECT_EQ(grid.At(3, 3).g, 3.0f * Grid::sqrt2);

  Grid moved = std::move(copy);
  EXPECT_EQ(copy.rows(), 0);  // NOLINT(bugprone-use-after-move): a moved-from grid is empty
  EXPECT_TRUE(copy.resetList().empty());
  EXPECT_FALSE(copy.Path({0, 0}, {0, 0}, false, false).has_value());
  EXPECT_EQ(moved.Path({0, 0}, {3, 3}, true, false), moved.Path({0, 0}, {3, 3}, true, false));
  grid = moved;
  EXPECT_EQ(grid.At(1, 1).cost, kWall);
  EXPECT_EQ(grid.Path({0, 0}, {3, 3}, true, false), moved.Path({0, 0}, {3, 3}, true, false));
  EXPECT_NE(path, grid.Path({0, 0}, {3, 3}, true, false));
}

TEST(VellumAStarGridPath, SearchStateWrittenByTheCallerCannotDerailASearch) {
  // Nodes carrying another search's state (assigned in from another grid, or written by hand) are
  // started afresh: the search gives what a clean grid gives and never follows a foreign link.
  Grid donor = Open(6, 6);
  ASSERT_TRUE(donor.Path({5, 5}, {0, 0}, true, false).has_value());
  Grid clean = Open(6, 6);
  Grid dirty = Open(6, 6);
  for (int r = 0; r < 6; ++r) {
    for (int c = 0; c < 6; ++c) {
      if ((r + c) % 2 == 0) dirty.At(r, c) = donor.At(5 - r, c);  // visited, a parent in the donor
    }
  }
  dirty.At(0, 0).g = -100.0f;
  dirty.At(0, 0).parentNode = &donor.At(3, 3);
  dirty.At(0, 0).closed = true;
  for (const auto& [start, end] : {std::pair{Cell{0, 0}, Cell{5, 5}}, {Cell{0, 5}, Cell{5, 0}}}) {
    const auto expected = clean.Path(start, end, false, false);
    EXPECT_EQ(dirty.Path(start, end, false, false), expected);
    EXPECT_EQ(dirty.At(end).g, clean.At(end).g);
  }
}

}  // namespace
