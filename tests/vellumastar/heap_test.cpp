// The open list on its own: order and tie rules against the swap-by-swap oracle heap, and calls that the
// heap refuses instead of corrupting itself.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "tests/vellumastar/reference.h"
#include "tests/vellumastar/support.h"
#include "vellumastar/vellumastar.h"

namespace {

using VellumAStar::BinaryHeap;
using VellumAStar::Cell;

void ExpectSameEntries(const BinaryHeap& heap, const reference::Heap& oracle) {
  ASSERT_EQ(heap.Size(), oracle.Size());
  EXPECT_EQ(std::vector<Cell>(heap.positions().begin(), heap.positions().end()), oracle.positions);
  EXPECT_EQ(std::vector<float>(heap.scores().begin(), heap.scores().end()), oracle.scores);
}

TEST(VellumAStarBinaryHeap, MatchesSwapBySwapHeapIncludingTies) {
  for (int seed = 0; seed < 200; ++seed) {
    vellumastar_test::Random random(static_cast<std::uint32_t>(seed));
    BinaryHeap heap;
    reference::Heap oracle;
    int nextCell = 0;
    for (int step = 0; step < 200; ++step) {
      const int op = random.Below(10);
      if (op < 5 || oracle.Size() == 0) {
        // Few distinct scores, so equal scores are common.
        const Cell cell{nextCell++, seed};
        const float score = static_cast<float>(random.Below(6));
        heap.Push(cell, score);
        oracle.Push(cell, score);
      } else if (op < 8) {
        const Cell expected = oracle.Pop();
        EXPECT_EQ(heap.Pop(), expected);
      } else {
        const int index = random.Below(oracle.Size());
        const Cell cell = oracle.positions[static_cast<std::size_t>(index)];
        const float lower =
            oracle.scores[static_cast<std::size_t>(index)] - static_cast<float>(random.Below(3));
        EXPECT_TRUE(heap.Dicrease(cell, lower));
        oracle.Dicrease(cell, lower);
      }
      ExpectSameEntries(heap, oracle);
      if (HasFailure()) return;
    }
  }
}

TEST(VellumAStarBinaryHeap, EqualScoresFollowTheHeapNotPushOrder) {
  // A, B, C share a score and D overtakes them all. Removing D moves the last entry, B, to the top, where it
  // stays because neither child is strictly smaller.
  BinaryHeap heap;
  for (int i = 0; i < 3; ++i) heap.Push({i, 0}, 1.0f);
  heap.Push({9, 9}, 0.5f);
  std::vector<Cell> order;
  while (auto cell = heap.Pop()) order.push_back(*cell);
  EXPECT_EQ(order, (std::vector<Cell>{{9, 9}, {1, 0}, {2, 0}, {0, 0}}));
}

TEST(VellumAStarBinaryHeap, RefusesWhatItCannotDo) {
  BinaryHeap heap;
  EXPECT_EQ(heap.Pop(), std::nullopt);
  EXPECT_FALSE(heap.Dicrease({1, 1}, 0.0f));
  heap.BubbleUp(0);
  heap.SinkDown(-1);
  heap.Push({1, 1}, 3.0f);
  heap.Push({2, 2}, 4.0f);
  heap.BubbleUp(5);
  heap.SinkDown(2);
  EXPECT_FALSE(heap.Dicrease({3, 3}, 0.0f));
  // Raising a score keeps the heap in order instead of leaving a larger entry on top.
  EXPECT_TRUE(heap.Dicrease({1, 1}, 10.0f));
  EXPECT_EQ(heap.Pop(), (Cell{2, 2}));
  EXPECT_EQ(heap.Pop(), (Cell{1, 1}));
  EXPECT_EQ(heap.Size(), 0);
  // NaN scores leave the heap with some order, never out of bounds.
  heap.Push({0, 0}, std::numeric_limits<float>::quiet_NaN());
  heap.Push({0, 1}, 1.0f);
  heap.Push({0, 2}, std::numeric_limits<float>::quiet_NaN());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(heap.Pop().has_value());
  heap.Clear();
  EXPECT_EQ(heap.Size(), 0);
}

}  // namespace
