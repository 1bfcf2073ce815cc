// Counts heap allocations made through operator new (linked into the game and the benchmarks that report
// allocations per frame).
#pragma once

#include <cstdint>

namespace app {

// Allocations made so far by the calling thread. Worker threads (background scene loads, audio streaming)
// keep their own counts, so a frame's figure is the main thread's own.
uint64_t AllocationCount();
// C allocations (malloc and its family, outside operator new) made so far by the calling thread: the C
// libraries' own (the GL driver, the audio mixer and decoders, the physics library). Always 0 in sanitizer
// builds, which keep their own malloc.
uint64_t MallocCount();
bool CountsMallocs();

// With TIDEWING_ALLOCATION_STACKS set in the environment, every allocation of the calling thread while
// tracing is on prints its call stack to stderr: the way to find what still allocates in steady play. With the
// value "all" the C allocations are traced too ("-- allocation (C)").
void TraceAllocations(bool on);
// Writes a line to the trace (a frame boundary), when tracing.
void TraceNote(const char* text);

}  // namespace app
