// A headless engine with a fresh data folder, for the game's tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "engine/core/core.h"
#include "engine/io/io.h"
#include "game/core/game_manager.h"
#include "tests/support/temp_dir.h"

namespace tidewing::testing {

class GameFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::DataFolder::Set(dataDir.path());
    StartEngine();
  }
  void TearDown() override {
    engine.reset();
    engine::Preferences::Close();
    engine::DataFolder::Reset();
  }
  void StartEngine() { engine = std::make_unique<engine::Engine>(); }
  // A new launch of the app: the engine goes, the preferences are saved and read again.
  void Relaunch() {
    engine.reset();
    engine::Preferences::Close();
    StartEngine();
  }

  // Frames until `done`, for as long as `wallSeconds` of real time: a level loads on a worker thread, which a
  // busy machine slows down by any number of frames. True when `done` came.
  template <class Done>
  bool FramesUntil(Done done, double wallSeconds = 60.0) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      engine->Frame();
    }
    return true;
  }

  // Starts `level` and runs frames until its player is in it (the load runs in the background). A test goes on
  // only when this is true: `ASSERT_TRUE(StartLevel())`, so a level that never came fails the test instead of
  // leaving it to use the level's objects, which are not there.
  [[nodiscard]] bool StartLevel(const char* level = "Level1") {
    GameManager::instance->StartGame(level);
    return FramesUntil(
        [&] { return GameManager::instance->character && engine->activeScene().name() == level; });
  }

  ::test::TempDir dataDir;  // removed when the test ends, after TearDown
  std::unique_ptr<engine::Engine> engine;
};

}  // namespace tidewing::testing
