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
  void EndFrame();

  long long frames() const { return frames_; }
  double MeanMs() const;
  double PercentileMs(double p) const;
  double MaxMs() const;
  double AllocationsPerFrame() const;
  static double PeakRssMb();

 private:
  long long warmup_;
  long long frames_ = 0;
  double startCpu_ = 0;
  std::vector<float> samplesMs_;
  uint64_t allocAtWarmup_ = 0;
  long long framesAfterWarmup_ = 0;
};

}  // namespace app
