// Cells, their world-position conversions, and layer lists.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_set>
#include <vector>

#include "tests/vellumastar/support.h"
#include "vellumastar/vellumastar.h"

namespace {

using VellumAStar::Cell;
using VellumAStar::Layers;
using VellumAStar::Vector2;

TEST(VellumAStarCell, EqualityAndHash) {
  EXPECT_TRUE((Cell{2, 3}).Equals({2, 3}));
  EXPECT_FALSE((Cell{2, 3}).Equals({3, 2}));
  EXPECT_NE((Cell{2, 3}), (Cell{2, 4}));
  // 5 is 6 xor 3. Swapping row and column gives the same value, so mirrored cells collide, as the
  // next check expects.
  EXPECT_EQ((Cell{6, 3}).HashCode(), 5);
  EXPECT_EQ(std::hash<Cell>()({6, 3}), std::hash<Cell>()({3, 6}));
  // {2, 3} is listed twice, so five entries leave four. {2, 3} and {3, 2} share a hash and are
  // kept apart by equality alone.
  const std::unordered_set<Cell> cells = {{0, 0}, {1, 1}, {2, 3}, {3, 2}, {2, 3}};
  EXPECT_EQ(cells.size(), 4u);
}

TEST(VellumAStarCell, ToCellAndToVector2AreInverseAtCentres) {
  // x selects the column and y the row, so the order flips: x 2.5 is column 2, y 0.5 is row 0.
  EXPECT_EQ(Cell::ToCell({2.5f, 0.5f}, {0, 0}, 1.0f), (Cell{0, 2}));
  EXPECT_EQ(Cell::ToVector2(Cell{0, 2}, {0, 0}, 1.0f), (Vector2{2.5f, 0.5f}));

  // Offset grid with wide cells: centre and corner, and back again from anywhere inside the cell.
  const Vector2 origin{-10.0f, 4.0f};
  const Cell cell{3, -2};
  // Column -2 gives x = -10 + (-2 + 0.5) * 2 = -13, and row 3 gives y = 4 + (3 + 0.5) * 0.5 =
  // 5.75. The corner form below leaves out the added halves.
  EXPECT_EQ(Cell::ToVector2(cell, origin, 2.0f, 0.5f), (Vector2{-13.0f, 5.75f}));
  EXPECT_EQ(Cell::ToVector2(cell, origin, 2.0f, 0.5f, true), (Vector2{-14.0f, 5.5f}));
  // Here `true` must select the corner of a square cell, giving y = 4 + 3 * 2 = 10. Taken as a
  // height of 1 it would give (-13, 7.5).
  EXPECT_EQ(Cell::ToVector2(cell, origin, 2.0f, true), (Vector2{-14.0f, 10.0f}));
  // The lower corner belongs to the cell and the upper one does not. x = -12.01 lies -1.005 cells
  // from the origin and must round down to column -2; truncating towards zero would give -1.
  for (const Vector2 inside : {Vector2{-14.0f, 5.5f}, Vector2{-12.01f, 5.99f}, Vector2{-13.0f, 5.75f}}) {
    EXPECT_EQ(Cell::ToCell(inside, origin, 2.0f, 0.5f), cell);
  }
  EXPECT_EQ(Cell::ToCell({-12.0f, 6.0f}, origin, 2.0f, 0.5f), (Cell{4, -1}));  // the next cell's corner
}

TEST(VellumAStarCell, ArrayConversionsKeepOrderAndPassNoPathThrough) {
  const std::vector<Cell> cells = {{0, 0}, {1, 2}, {-1, 0}};
  const std::vector<Vector2> centres = Cell::ToVector2(cells, {1, 1}, 2.0f);
  // Cell {1, 2} becomes x = 1 + 2.5 * 2 = 6 and y = 1 + 1.5 * 2 = 4.
  EXPECT_EQ(centres, (std::vector<Vector2>{{2, 2}, {6, 4}, {2, 0}}));
  EXPECT_EQ(Cell::ToCell(centres, {1, 1}, 2.0f), cells);
  EXPECT_EQ(Cell::ToCell(centres, {1, 1}, 2.0f, 2.0f), cells);
  EXPECT_EQ(Cell::ToVector2(cells, {0, 0}, 1.0f, 1.0f, true),
            (std::vector<Vector2>{{0, 0}, {2, 1}, {0, -1}}));

  const std::optional<std::vector<Cell>> none;
  EXPECT_EQ(Cell::ToVector2(none, {0, 0}, 1.0f), std::nullopt);
  EXPECT_EQ(Cell::ToVector2(none, {0, 0}, 1.0f, 1.0f), std::nullopt);
  EXPECT_EQ(Cell::ToCell(std::optional<std::vector<Vector2>>{}, {0, 0}, 1.0f), std::nullopt);
  const std::optional<std::vector<Cell>> some = cells;
  EXPECT_EQ(Cell::ToVector2(some, {1, 1}, 2.0f), centres);
  EXPECT_EQ(Cell::ToCell(std::optional(centres), {1, 1}, 2.0f, 2.0f), some);
}

TEST(VellumAStarCell, ToCellSaturatesInsteadOfOverflowing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(Cell::ToCell({1e30f, -1e30f}, {0, 0}, 1.0f), (Cell{INT_MIN, INT_MAX}));
  // NaN, the x value, gives column INT_MIN, while infinity, the y value, gives row INT_MAX.
  EXPECT_EQ(Cell::ToCell({nan, inf}, {0, 0}, 1.0f), (Cell{INT_MAX, INT_MIN}));
  EXPECT_EQ(Cell::ToCell({1.0f, 1.0f}, {0, 0}, 0.0f), (Cell{INT_MAX, INT_MAX}));  // zero-sized cells
  EXPECT_EQ(Cell::ToCell({0.0f, 0.0f}, {0, 0}, 0.0f), (Cell{INT_MIN, INT_MIN}));  // 0 / 0
}

TEST(VellumAStarLayers, StoresAnyListAndComparesByValue) {
  Layers layers;
  EXPECT_EQ(layers.size(), 1);
  EXPECT_EQ(layers[0], 0);
  // One object takes the lists in turn, so each assignment also replaces the contents left by the
  // one before.
  const std::vector<std::vector<int>> lists = {{}, {5}, {1, 2}, {3, 4, 5}, {9, 8, 7, 6, 5, 4, 3}};
  for (const auto& list : lists) {
    layers.assign(list);
    EXPECT_EQ(std::vector<int>(layers.begin(), layers.end()), list);
    const Layers copy = layers;
    EXPECT_EQ(copy, layers);
    // The temporary is elided, so this is a second copy construction; moving is exercised by the
    // assignment from `std::move(layers)` further down.
    Layers moved = Layers(copy);
    EXPECT_EQ(moved, layers);
    const Layers& same = layers;
    layers = same;  // self-assignment keeps the list
    // The source span points into the list being replaced, so `assign` must not lose the old
    // values before it has read them.
    layers.assign(layers.span());
    EXPECT_EQ(std::vector<int>(layers.begin(), layers.end()), list);
  }
  layers = {4, 5, 6};
  Layers other = {7, 6};
  EXPECT_TRUE(layers.SharesWith(other));
  EXPECT_TRUE(layers.Contains(6));
  other = {7};
  EXPECT_FALSE(layers.SharesWith(other));
  // An empty span makes a list with no layers, unlike the default {0}, so it shares nothing in
  // either direction.
  const Layers none(std::span<const int>{});
  EXPECT_FALSE(none.SharesWith(Layers()));
  EXPECT_FALSE(Layers().SharesWith(none));
  other = std::move(layers);
  EXPECT_EQ(other, (Layers{4, 5, 6}));
  other[1] = 0;
  EXPECT_TRUE(other.SharesWith(Layers()));  // a fresh list is {0}
}

}  // namespace
