// Frame-time statistics and heap-allocation counts for the run report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "alloc_counter.h"

namespace app {

class FrameStats {
 public:
  // Frames before `warmup` are left out of the allocation average: caches and pools fill there.
  explicit FrameStats(long long warmupFrames = 600) : warmup_(warmupFrames) {}
  void BeginFrame();
  // `load`: the frame activated a scene or ran the first frame of one; it is counted apart from steady play.
  void EndFrame(bool load = false);

  long long frames() const { return frames_; }
  double MeanMs() const;
  double PercentileMs(double p) const;
  double MaxMs() const;
  // Steady play only: main-thread allocations per frame after the warm-up, and the longest frame.
  double AllocationsPerFrame() const;
  double LongestFrameMs() const { return longestSteadyMs_; }
  long long LoadFrames() const { return loadFrames_; }
  uint64_t LoadAllocations() const { return loadAllocations_; }
  // The C libraries' allocations on the main thread in steady play, per frame (see MallocCount).
  double MallocsPerFrame() const;
  static double PeakRssMb();
  // Seconds since the process was started by the kernel (its start time is kept in 10 ms ticks); -1 when it
  // cannot be read.
  static double SecondsSinceProcessStart();

 private:
  long long warmup_;
  long long frames_ = 0;
  double startCpu_ = 0;
  uint64_t allocAtStart_ = 0;
  uint64_t mallocAtStart_ = 0;
  uint64_t steadyMallocs_ = 0;
  std::vector<float> samplesMs_;
  long long framesAfterWarmup_ = 0;
  uint64_t steadyAllocations_ = 0;
  double longestSteadyMs_ = 0;
  long long loadFrames_ = 0;
  uint64_t loadAllocations_ = 0;
};

}  // namespace app
