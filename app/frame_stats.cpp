/*
 * Times a thread's frames in CPU time and counts their heap allocations, then derives averages,
 * percentiles and maxima. BeginFrame takes readings and EndFrame the differences, so they must be
 * called in pairs on one thread: the clock and the counters are per thread. Load frames enter the
 * time samples but stay out of the steady-play figures.
 */
#include "frame_stats.h"

#include <sys/resource.h>
#include <time.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>

namespace app {
namespace {

// Time spent asleep or blocked is not included.
double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace

void FrameStats::BeginFrame() {
  if (frames_ == warmup_) TraceAllocations(true);
  // Read after TraceAllocations, so that its own work stays out of the frame's figures.
  startCpu_ = ThreadCpuSeconds();
  allocAtStart_ = AllocationCount();
  mallocAtStart_ = MallocCount();
}

void FrameStats::EndFrame(bool load) {
  const double ms = (ThreadCpuSeconds() - startCpu_) * 1000.0;
  const uint64_t made = AllocationCount() - allocAtStart_;
  const uint64_t mallocs = MallocCount() - mallocAtStart_;
  if (samplesMs_.capacity() == samplesMs_.size()) {
    // The statistics' own storage, outside the frame's count: kept out of the trace too.
    TraceAllocations(false);
    // Grown ahead of push_back, which then need not allocate: room for 4096 samples, then 12288.
    samplesMs_.reserve(samplesMs_.size() * 2 + 4096);
    TraceAllocations(frames_ >= warmup_);
  }
  samplesMs_.push_back(static_cast<float>(ms));
  ++frames_;
  TraceNote(load ? "-- end of load frame\n" : "-- end of frame\n");
  if (load) {
    ++loadFrames_;
    loadAllocations_ += made;
    return;
  }
  // Warm-up frames count here, unlike in the averages below.
  longestSteadyMs_ = std::max(longestSteadyMs_, ms);
  // frames_ already includes this frame: with a warm-up of 600, the 601st is the first counted,
  // the same one BeginFrame starts tracing at.
  if (frames_ > warmup_) {
    ++framesAfterWarmup_;
    steadyAllocations_ += made;
    steadyMallocs_ += mallocs;
  }
}

double FrameStats::MeanMs() const {
  if (samplesMs_.empty()) return 0.0;
  return std::accumulate(samplesMs_.begin(), samplesMs_.end(), 0.0) / static_cast<double>(samplesMs_.size());
}

double FrameStats::PercentileMs(double p) const {
  if (samplesMs_.empty()) return 0.0;
  std::vector<float> sorted = samplesMs_;
  std::sort(sorted.begin(), sorted.end());
  // Rounds to the nearest rank: 4 samples at 0.5 give 0.5 * 3 + 0.5 = 2, the third smallest.
  size_t i = static_cast<size_t>(std::clamp(p, 0.0, 1.0) * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[i];
}

double FrameStats::MaxMs() const {
  return samplesMs_.empty() ? 0.0 : *std::max_element(samplesMs_.begin(), samplesMs_.end());
}

double FrameStats::AllocationsPerFrame() const {
  if (framesAfterWarmup_ == 0) return 0.0;
  return static_cast<double>(steadyAllocations_) / static_cast<double>(framesAfterWarmup_);
}

double FrameStats::MallocsPerFrame() const {
  if (framesAfterWarmup_ == 0) return 0.0;
  return static_cast<double>(steadyMallocs_) / static_cast<double>(framesAfterWarmup_);
}

double FrameStats::PeakRssMb() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  // Linux reports ru_maxrss in kilobytes.
  return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

double FrameStats::SecondsSinceProcessStart() {
  // Field 22 of /proc/self/stat is the start time in clock ticks after boot; the process name (field 2) may
  // hold spaces, so fields are counted from its closing parenthesis.
  std::ifstream in("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1.0;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  // The text now starts at field 3; skipping 3 to 21 leaves 22 next.
  for (int i = 3; i < 22 && fields >> field; ++i) {
  }
  unsigned long long startTicks = 0;
  if (!(fields >> startTicks)) return -1.0;
  timespec now{};
  if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1.0;
  long ticks = sysconf(_SC_CLK_TCK);
  if (ticks <= 0) return -1.0;
  double uptime = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
  // At 100 ticks a second, 12345 ticks means 123.45 s after boot.
  return uptime - static_cast<double>(startTicks) / static_cast<double>(ticks);
}

}  // namespace app
