// VellumAStar against a breadth-first reachability check: a path exists exactly when the goal is reachable,
// every step of it is a legal move, and with `closest` it ends at a reachable cell nearest to the goal.
#include <cmath>
#include <cstdlib>
#include <deque>
#include <limits>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "vellumastar/vellumastar.h"

using VellumAStar::Cell;
using VellumAStar::Grid;

namespace {

// True when the two lists have at least one layer in common: {1} and {0, 1} share layer 1, {1} and
// {2, 0, 3} share none. An empty list shares with nothing.
bool Shares(const VellumAStar::Layers& a, const VellumAStar::Layers& b) {
  for (int x : a)
    for (int y : b)
      if (x == y) return true;
  return false;
}

// Infinity and NaN both fail this comparison, so either cost makes a cell a wall.
bool Passable(const Grid& g, Cell c) { return g.At(c).cost < std::numeric_limits<float>::infinity(); }

// InRange must come before Passable and the second At, which would otherwise read outside the
// grid. The cost of `from` is not looked at, so a start on a wall can still be left. A diagonal
// step depends on its two end cells alone, not on the cells beside it.
bool Move(const Grid& g, Cell from, Cell to, bool diagonals) {
  int dr = std::abs(from.row - to.row), dc = std::abs(from.column - to.column);
  bool step = (dr + dc == 1) || (diagonals && dr == 1 && dc == 1);
  return step && g.InRange(to) && Passable(g, to) && Shares(g.At(from).layers, g.At(to).layers);
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const int rows = 1 + in.Byte() % 24, columns = 1 + in.Byte() % 24;
  const uint8_t flags = in.Byte();
  const bool diagonals = flags & 1, closest = flags & 2;
  Grid grid(rows, columns);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      // The low three bits choose the cost and the top two the layers; the middle three are
      // ignored. For example 0x86 gives index 6, infinity, and case 2, layers {0, 1}.
      uint8_t b = in.Byte();
      const float costs[8] = {1.0f, 1.0f, 1.0f, 2.0f, 3.5f, 0.5f, inf, nan};
      grid.At(r, c).cost = costs[b & 7];
      switch (b >> 6) {
        case 0: break;  // layer 0
        case 1: grid.At(r, c).layers = {1}; break;
        case 2: grid.At(r, c).layers = {0, 1}; break;
        case 3: grid.At(r, c).layers = {2, 0, 3}; break;
      }
    }
  }
  const Cell start{in.Byte() % rows, in.Byte() % columns}, goal{in.Byte() % rows, in.Byte() % columns};

  // Breadth-first reachability with the same moves.
  std::vector<char> seen(static_cast<size_t>(rows * columns), 0);
  std::deque<Cell> queue{start};
  // The start counts as reached whatever its cost, so start == goal is reachable even on a wall.
  seen[static_cast<size_t>(start.row * columns + start.column)] = 1;
  while (!queue.empty()) {
    Cell c = queue.front();
    queue.pop_front();
    for (int dr = -1; dr <= 1; ++dr) {
      for (int dc = -1; dc <= 1; ++dc) {
        Cell n{c.row + dr, c.column + dc};
        // Move has to run before the `seen` lookup: n may lie at row or column -1, and its range
        // check keeps the index valid.
        if ((dr || dc) && Move(grid, c, n, diagonals) && !seen[static_cast<size_t>(n.row * columns + n.column)]) {
          seen[static_cast<size_t>(n.row * columns + n.column)] = 1;
          queue.push_back(n);
        }
      }
    }
  }
  const bool reachable = seen[static_cast<size_t>(goal.row * columns + goal.column)];

  std::vector<Cell> path;
  const bool found = grid.PathInto(path, start, goal, diagonals, closest);
  // With `closest` a path is expected every time, since the start itself is a reachable cell to
  // end on.
  Check(found == (reachable || closest));
  if (!found) {
    Check(path.empty());
    return 0;
  }
  Check(!path.empty() && path.front() == start);
  for (size_t i = 1; i < path.size(); ++i) Check(Move(grid, path[i - 1], path[i], diagonals));
  if (reachable) {
    Check(path.back() == goal);
  } else {
    // The end is a reachable cell with the smallest Manhattan distance to the goal.
    float best = std::numeric_limits<float>::infinity();
    // `best` ends up finite because the start is in `seen`. Exact float equality works below, as
    // both sides come from the same function; on a tie either cell passes.
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c)
        if (seen[static_cast<size_t>(r * columns + c)]) best = std::min(best, Grid::Manhattan({r, c}, goal));
    Check(Grid::Manhattan(path.back(), goal) == best);
  }
  return 0;
}
