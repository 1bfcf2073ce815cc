// Shared by the VellumAStar tests: seeded random grids applied alike to the library and to the oracle, and
// comparisons of everything a search leaves behind.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "tests/vellumastar/reference.h"
#include "vellumastar/vellumastar.h"

namespace vellumastar_test {

using VellumAStar::Cell;

constexpr float kWall = std::numeric_limits<float>::infinity();

enum class Costs {
  kOnes,           // every open cell costs 1
  kAtLeastOne,     // integers 1..9: the heuristic is admissible and sums are exact
  kSmallIntegers,  // 0..3: many equal scores, and cells cheaper than the heuristic assumes
  kFractions,      // anything in [0, 3)
};

// What a grid holds, independent of who searches it.
struct Scene {
  int rows = 0;
  int columns = 0;
  std::vector<float> costs;
  std::vector<std::vector<int>> layers;  // empty inner list = no layer at all

  float& Cost(Cell cell) { return costs[static_cast<std::size_t>(cell.row * columns + cell.column)]; }
};

class Random {
 public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}
  // Uniform in [0, n).
  int Below(int n) { return static_cast<int>(engine_() % static_cast<std::uint32_t>(n)); }
  float Unit() { return static_cast<float>(engine_() >> 8) / 16777216.0f; }
  bool Chance(float p) { return Unit() < p; }
  Cell AnyCell(const Scene& scene) { return {Below(scene.rows), Below(scene.columns)}; }

 private:
  std::mt19937 engine_;
};

inline float RandomCost(Random& random, Costs costs) {
  switch (costs) {
    case Costs::kOnes:
      return 1.0f;
    case Costs::kAtLeastOne:
      return static_cast<float>(1 + random.Below(9));
    case Costs::kSmallIntegers:
      return static_cast<float>(random.Below(4));
    case Costs::kFractions:
      return random.Unit() * 3.0f;
  }
  return 1.0f;
}

// A grid of up to `size` x `size` cells; `layered` mixes in cells on other layers, several layers and none.
inline Scene RandomScene(Random& random, Costs costs, float walls, bool layered, int size = 24) {
  Scene scene;
  scene.rows = 1 + random.Below(size);
  scene.columns = 1 + random.Below(size);
  const std::size_t cells = static_cast<std::size_t>(scene.rows * scene.columns);
  static const std::vector<std::vector<int>> kLayerChoices = {{0},       {1},       {0, 1}, {},
                                                              {0, 1, 2}, {2, 0, 3}, {1, 1}};
  for (std::size_t i = 0; i < cells; ++i) {
    scene.costs.push_back(random.Chance(walls) ? kWall : RandomCost(random, costs));
    scene.layers.push_back(layered && random.Chance(0.3f)
                               ? kLayerChoices[static_cast<std::size_t>(random.Below(7))]
                               : std::vector<int>{0});
  }
  return scene;
}

inline void Apply(const Scene& scene, VellumAStar::Grid& grid) {
  for (int r = 0; r < scene.rows; ++r) {
    for (int c = 0; c < scene.columns; ++c) {
      const std::size_t i = static_cast<std::size_t>(r * scene.columns + c);
      grid.At(r, c).cost = scene.costs[i];
      grid.At(r, c).layers.assign(scene.layers[i]);
    }
  }
}

inline void Apply(const Scene& scene, reference::Grid& grid) {
  for (int r = 0; r < scene.rows; ++r) {
    for (int c = 0; c < scene.columns; ++c) {
      const std::size_t i = static_cast<std::size_t>(r * scene.columns + c);
      grid.At({r, c}).cost = scene.costs[i];
      grid.At({r, c}).layers = scene.layers[i];
    }
  }
}

inline std::string Describe(Cell cell) {
  return "(" + std::to_string(cell.row) + ", " + std::to_string(cell.column) + ")";
}

// The cell a library node's parent link points at, or (-1, -1) for none.
inline Cell ParentCell(const VellumAStar::Grid& grid, const VellumAStar::Node& node) {
  if (node.parentNode == nullptr) return {-1, -1};
  const auto index = node.parentNode - grid.nodes().data();
  return {static_cast<int>(index / grid.columns()), static_cast<int>(index % grid.columns())};
}

inline Cell CellOf(const VellumAStar::Grid& grid, const VellumAStar::Node* node) {
  const auto index = node - grid.nodes().data();
  return {static_cast<int>(index / grid.columns()), static_cast<int>(index % grid.columns())};
}

// Every field a search writes, in every node, plus the reset list in order. With `staleParents` false the
// parentPosition of nodes without a parent is skipped (a fresh grid and a reused one differ only there).
inline void ExpectSameNodes(const VellumAStar::Grid& actual, reference::Grid& expected, bool staleParents,
                            const std::string& where) {
  std::unordered_map<const reference::Node*, Cell> cellOf;
  for (int r = 0; r < expected.rows; ++r) {
    for (int c = 0; c < expected.columns; ++c) cellOf[expected.nodes[r][c].get()] = {r, c};
  }
  int mismatches = 0;
  for (int r = 0; r < expected.rows && mismatches < 5; ++r) {
    for (int c = 0; c < expected.columns && mismatches < 5; ++c) {
      const VellumAStar::Node& a = actual.At(r, c);
      const reference::Node& e = expected.At({r, c});
      const Cell parent = e.parentNode != nullptr ? cellOf[e.parentNode] : Cell{-1, -1};
      const bool same = a.f == e.f && a.g == e.g && a.h == e.h && a.visited == e.visited &&
                        a.closed == e.closed && ParentCell(actual, a) == parent &&
                        (!(staleParents || e.parentNode != nullptr) || a.parentPosition == e.parentPosition);
      if (!same) {
        ++mismatches;
        ADD_FAILURE() << where << ": node " << Describe({r, c}) << " f " << a.f << "/" << e.f << " g " << a.g
                      << "/" << e.g << " h " << a.h << "/" << e.h << " visited " << a.visited << "/"
                      << e.visited << " closed " << a.closed << "/" << e.closed << " parent "
                      << Describe(ParentCell(actual, a)) << "/" << Describe(parent);
      }
    }
  }
  std::vector<Cell> actualReset, expectedReset;
  for (const VellumAStar::Node* node : actual.resetList()) actualReset.push_back(CellOf(actual, node));
  for (const reference::Node* node : expected.resetList) expectedReset.push_back(cellOf[node]);
  EXPECT_EQ(actualReset, expectedReset) << where << ": reset list";
}

}  // namespace vellumastar_test

namespace VellumAStar {
// So gtest prints cells and paths readably.
inline void PrintTo(Cell cell, std::ostream* out) {
  *out << "(" << cell.row << ", " << cell.column << ")";
}
}  // namespace VellumAStar
