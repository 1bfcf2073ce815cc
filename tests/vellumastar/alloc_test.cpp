// Allocation counts: a grid is one block of nodes, and once it has been searched a search allocates nothing
// (with the caller's path vector reused).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <optional>
#include <vector>

#include "tests/vellumastar/support.h"
#include "vellumastar/vellumastar.h"

namespace {
// Both `operator new` replacements below add to this count. They replace the global operators for
// the whole program, so allocations made by the library and by standard containers are counted as
// well. Relaxed order is enough because only the number is read.
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  // `malloc(0)` may return null, which would look like a failure here, so an empty request asks
  // for one byte.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t align) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  const auto alignment = static_cast<std::size_t>(align);
  // `aligned_alloc` is given a size rounded up to a multiple of the alignment: 100 bytes at
  // alignment 64 become 163 / 64 * 64 = 128.
  if (void* p = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}

namespace {

using VellumAStar::Cell;
using VellumAStar::Grid;

// The `std::function` is built by the caller before the first reading, so its own storage never
// enters the difference.
long AllocationsDuring(const std::function<void()>& work) {
  const long before = allocations.load();
  work();
  return allocations.load() - before;
}

TEST(VellumAStarGridAllocations, GridIsOneBlockAndShortLayerListsLiveInTheNodes) {
  std::optional<Grid> grid;
  // The optional holds the grid in place, so constructing it inside the measured call counts only
  // what the grid itself allocates.
  EXPECT_EQ(AllocationsDuring([&] { grid.emplace(100, 100); }), 1);
  EXPECT_EQ(AllocationsDuring([&] {
              for (VellumAStar::Node& node : grid->nodes()) node.layers = {1, 2};
            }),
            0);
}

TEST(VellumAStarGridAllocations, SearchesAfterTheFirstAllocateNothing) {
  vellumastar_test::Random random(7);
  Grid grid(64, 64);
  for (VellumAStar::Node& node : grid.nodes()) {
    node.cost = random.Chance(0.3f) ? vellumastar_test::kWall : 1.0f + random.Unit();
    if (random.Chance(0.1f)) node.layers = {0, 1, 2};  // longer lists are set up before searching
  }
  std::vector<Cell> path;
  // A path enters no node twice, so one slot per node is enough and the vector never grows while
  // counting.
  path.reserve(grid.nodes().size());
  ASSERT_TRUE(grid.PathInto(path, {0, 0}, {0, 0}, false, false));  // the first search is tiny

  int found = 0;
  const long count = AllocationsDuring([&] {
    for (int i = 0; i < 200; ++i) {
      const Cell start{random.Below(64), random.Below(64)}, end{random.Below(64), random.Below(64)};
      int max = 0;
      // The remainders of `i` by 2 and 3 run through all four combinations of the two flags.
      found += grid.PathInto(path, max, start, end, i % 2 == 0, i % 3 == 0, 10.0f) ? 1 : 0;
    }
  });
  EXPECT_EQ(count, 0);
  EXPECT_GT(found, 50);  // found, unreachable and closest searches all took part
  EXPECT_LT(found, 200);
}

}  // namespace
