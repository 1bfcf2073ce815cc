#include "engine/core/frame_pacer.h"

#include <atomic>
#include <thread>

namespace engine {

namespace {
std::atomic<int> g_targetFrameRate{0};
}

void FramePacer::SetTargetFrameRate(int framesPerSecond) { g_targetFrameRate = framesPerSecond > 0 ? framesPerSecond : 0; }
int FramePacer::targetFrameRate() { return g_targetFrameRate.load(); }

void FramePacer::Wait() {
  int rate = targetFrameRate();
  Clock::time_point now = Clock::now();
  if (rate <= 0) {
    rate_ = 0;
    return;
  }
  auto slot = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
  if (rate != rate_ || next_ == Clock::time_point{} || now > next_ + slot) {
    // A new rate, the first frame or a frame that ran more than a slot late: count from now.
    rate_ = rate;
    next_ = now + slot;
  } else {
    next_ += slot;
  }
  if (next_ > now) std::this_thread::sleep_until(next_);
}

}  // namespace engine
