// A headless engine with a fresh data folder, for the game's tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>

#include "engine/core/core.h"
#include "engine/io/io.h"

namespace tidewing::testing {

class GameFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dataDir = std::filesystem::temp_directory_path() / ("tidewing-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dataDir);
    engine::DataFolder::Set(dataDir);
    StartEngine();
  }
  void TearDown() override {
    engine.reset();
    engine::Preferences::Close();
    engine::DataFolder::Reset();
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
  }
  void StartEngine() { engine = std::make_unique<engine::Engine>(); }
  // A new launch of the app: the engine goes, the preferences are saved and read again.
  void Relaunch() {
    engine.reset();
    engine::Preferences::Close();
    StartEngine();
  }

  std::filesystem::path dataDir;
  std::unique_ptr<engine::Engine> engine;
};

}  // namespace tidewing::testing
