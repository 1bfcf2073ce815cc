// Counts heap allocations made through operator new (linked into the game and the benchmarks that report
// allocations per frame).
#pragma once

#include <cstdint>

namespace app {

uint64_t AllocationCount();

}  // namespace app
