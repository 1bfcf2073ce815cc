// A deliberately plain A* used as the oracle for VellumAStar: separate node objects, a heap that swaps entry
// by entry and finds a cell to lower by linear search, a fresh heap per search, the path built by appending
// parents and reversing. Nothing here is tuned; it only has to be obviously right.
#pragma once

#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "vellumastar/vellumastar.h"

namespace reference {

using VellumAStar::Cell;

struct Node {
  float f = 0, g = 0, h = 0, cost = 0;
  bool visited = false, closed = false;
  Cell parentPosition;
  Node* parentNode = nullptr;
  std::vector<int> layers{0};

  // Clears what a search writes and leaves cost and layers, which describe the map, as they are.
  // parentPosition also keeps its old value, so only parentNode tells whether a node has a parent.
  void Reset() {
    f = g = h = 0;
    visited = closed = false;
    parentNode = nullptr;
  }
};

// A binary min-heap in two parallel arrays: positions[i] belongs to scores[i], so every operation
// has to move both together.
struct Heap {
  std::vector<Cell> positions;
  std::vector<float> scores;

  int Size() const { return static_cast<int>(scores.size()); }
  void Swap(int a, int b) {
    std::swap(positions[a], positions[b]);
    std::swap(scores[a], scores[b]);
  }
  void Push(Cell position, float score) {
    positions.push_back(position);
    scores.push_back(score);
    BubbleUp(Size() - 1);
  }
  // Needs at least one entry, which Path checks first. The last entry takes the root's place and
  // sinks; when it was the only one, nothing is left to sink.
  Cell Pop() {
    const Cell result = positions[0];
    positions[0] = positions.back();
    scores[0] = scores.back();
    positions.pop_back();
    scores.pop_back();
    if (Size() > 0) SinkDown(0);
    return result;
  }
  // The new score must not be higher than the old one, because the entry is only moved up. A
  // position that is not in the heap changes nothing.
  void Dicrease(Cell position, float score) {
    for (int i = 0; i < Size(); ++i) {
      if (positions[i] == position) {
        scores[i] = score;
        BubbleUp(i);
        return;
      }
    }
  }
  void BubbleUp(int n) {
    while (n > 0) {
      // For n of 1 and 2 this gives 0, for 5 it gives 2, the same as (n - 1) / 2.
      const int parent = (n + 1) / 2 - 1;
      if (scores[n] < scores[parent]) {
        Swap(n, parent);
        n = parent;
      } else {
        break;
      }
    }
  }
  void SinkDown(int n) {
    for (;;) {
      const float score = scores[n];
      const int left = 2 * n + 1, right = 2 * n + 2;
      int swap = -1;
      if (left < Size() && scores[left] < score) swap = left;
      // The right child has to be strictly smaller than a left child that already qualifies, so
      // with a score of 5 above 3 and 3 the left one rises. Ties like this decide the order in
      // which cells are popped.
      if (right < Size() && scores[right] < (swap == -1 ? score : scores[left])) swap = right;
      if (swap == -1) return;
      Swap(n, swap);
      n = swap;
    }
  }
};

// With diagonals on this can exceed the real cost: from (0, 0) to (1, 1) it gives 2, while one
// diagonal step onto a cell of cost 1 costs about 1.41.
inline float Manhattan(Cell a, Cell b) {
  return static_cast<float>(std::abs(a.row - b.row) + std::abs(a.column - b.column));
}

struct Grid {
  static constexpr float sqrt2 = 1.4142135f;
  int rows, columns;
  // Each node has its own allocation, so the raw pointers in resetList and parentNode stay valid
  // for the life of the grid.
  std::vector<std::vector<std::unique_ptr<Node>>> nodes;
  std::vector<Node*> resetList;

  Grid(int rows, int columns) : rows(rows), columns(columns), nodes(rows) {
    for (auto& row : nodes) {
      for (int c = 0; c < columns; ++c) row.push_back(std::make_unique<Node>());
    }
  }
  Node& At(Cell cell) { return *nodes[cell.row][cell.column]; }
  bool InRange(int row, int column) const {
    return row >= 0 && row < rows && column >= 0 && column < columns;
  }
  // One common layer is enough. A cell with an empty list shares none and can never be entered or
  // left.
  bool InLayer(const std::vector<int>& current, int row, int column) {
    for (int layer : current) {
      for (int other : nodes[row][column]->layers) {
        if (layer == other) return true;
      }
    }
    return false;
  }

  // Returns the cells from start to end inclusive, and the search state stays in the nodes until
  // the next call. Both cells must lie in the grid, and the start's own cost and layers do not
  // keep it from being expanded.
  std::optional<std::vector<Cell>> Path(Cell start, Cell end, bool diagonals, bool closest) {
    for (Node* node : resetList) node->Reset();
    resetList.clear();
    Heap heap;
    Node* startNode = &At(start);
    startNode->h = startNode->f = Manhattan(start, end);
    heap.Push(start, startNode->h);
    resetList.push_back(startNode);
    Node* best = startNode;
    Cell bestCell = start;
    Node* finish = nullptr;
    Cell finishCell{};
    for (;;) {
      if (heap.Size() == 0) {
        if (!closest) return std::nullopt;
        finish = best;
        finishCell = bestCell;
        break;
      }
      const Cell current = heap.Pop();
      Node* node = &At(current);
      if (current == end) {
        finish = node;
        finishCell = current;
        break;
      }
      // The start is never marked visited; being closed here is what keeps its neighbours from
      // entering it again.
      node->closed = true;
      std::vector<std::pair<Cell, bool>> neighbours;
      const Cell straight[4] = {{current.row - 1, current.column},
                                {current.row, current.column + 1},
                                {current.row + 1, current.column},
                                {current.row, current.column - 1}};
      const Cell diagonal[4] = {{current.row - 1, current.column - 1},
                                {current.row + 1, current.column - 1},
                                {current.row + 1, current.column + 1},
                                {current.row - 1, current.column + 1}};
      for (Cell cell : straight) {
        if (InRange(cell.row, cell.column) && InLayer(node->layers, cell.row, cell.column)) {
          neighbours.push_back({cell, false});
        }
      }
      if (diagonals) {
        for (Cell cell : diagonal) {
          if (InRange(cell.row, cell.column) && InLayer(node->layers, cell.row, cell.column)) {
            neighbours.push_back({cell, true});
          }
        }
      }
      for (auto [cell, isDiagonal] : neighbours) {
        Node* next = &At(cell);
        if (next->closed || next->cost == std::numeric_limits<float>::infinity()) continue;
        const float g = node->g + (isDiagonal ? next->cost * sqrt2 : next->cost);
        // An equal g does not replace the parent, so the first of several equally cheap routes is
        // kept.
        if (next->visited && !(g < next->g)) continue;
        next->parentPosition = current;
        next->parentNode = node;
        next->g = g;
        if (!next->visited) next->h = Manhattan(cell, end);
        next->f = g + next->h;
        if (closest && (next->h < best->h || (next->h == best->h && g < best->g))) {
          best = next;
          bestCell = cell;
        }
        if (next->visited) {
          // A visited node that is not closed is still in the heap, and its f can only have
          // fallen, since g fell and h is fixed.
          heap.Dicrease(cell, next->f);
        } else {
          next->visited = true;
          heap.Push(cell, next->f);
          resetList.push_back(next);
        }
      }
    }
    std::vector<Cell> path{finishCell};
    for (Node* node = finish; node->parentNode != nullptr; node = node->parentNode) {
      path.push_back(node->parentPosition);
    }
    return std::vector<Cell>(path.rbegin(), path.rend());
  }
};

}  // namespace reference
