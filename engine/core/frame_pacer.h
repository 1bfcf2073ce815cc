// engine/core: holding the frame loop to a target rate (30 saves a phone's battery) by sleeping out what is
// left of each frame.
#pragma once

#include <chrono>

namespace engine {

class FramePacer {
 public:
  // Frames per second to hold to; 0 (or less) runs as fast as the frame allows. Read by every pacer.
  static void SetTargetFrameRate(int framesPerSecond);
  static int targetFrameRate();

  // Call once at the end of every frame: sleeps until the frame's slot is over. A frame that ran long starts
  // the count afresh instead of racing to catch up.
  void Wait();

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point next_{};
  int rate_ = 0;
};

}  // namespace engine
