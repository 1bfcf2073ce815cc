// What the game's benchmarks share: one launch of the game, headless, in a data folder of its own (made fresh
// and removed afterwards), with the input and UI subsystems as the tidewing program sets them up; and the
// thread's CPU clock they time frames with.
#pragma once

#include <time.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "engine/core/core.h"
#include "engine/input/input.h"
#include "engine/io/io.h"
#include "engine/ui/ui.h"
#include "game/game.h"

namespace bench {

inline double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

class GameSession {
 public:
  GameSession(const std::string& name, const tidewing::LaunchOptions& launch,
              engine::EngineOptions options = {}) {
    std::random_device rd;
    dataDir_ = std::filesystem::temp_directory_path() / ("tidewing-" + name + "-" + std::to_string(rd()));
    std::filesystem::create_directories(dataDir_);
    engine::DataFolder::Set(dataDir_);
    engine::Log::SetEchoToStderr(false);
    engine_ = std::make_unique<engine::Engine>(options);
    engine_->GetSubsystem<engine::InputSystem>();
    engine_->GetSubsystem<engine::ui::UISystem>();
    ok_ = tidewing::Launch(*engine_, launch);
  }
  ~GameSession() {
    engine_.reset();
    engine::Preferences::Close();
    engine::DataFolder::Reset();
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
  }
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  bool ok() const { return ok_; }
  engine::Engine& engine() { return *engine_; }

 private:
  std::filesystem::path dataDir_;
  std::unique_ptr<engine::Engine> engine_;
  bool ok_ = false;
};

}  // namespace bench
