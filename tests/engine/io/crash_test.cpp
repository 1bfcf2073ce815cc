// A process killed at any moment while it saves never leaves a preference file that fails to load.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/io/io.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kKeys = 300;

// Every value of one save is derived from the same counter, so a mix of two saves would show.
[[noreturn]] void WriteForever(const std::filesystem::path& file) {
  engine::Log::SetEchoToStderr(false);
  engine::PreferenceStore store(file);
  for (int n = store.GetInt("n", 0) + 1;; ++n) {
    store.SetInt("n", n);
    for (int k = 0; k < kKeys; ++k) {
      store.SetString("text" + std::to_string(k), std::string(40, static_cast<char>('a' + (n + k) % 26)));
    }
    store.SetFloat("half", static_cast<float>(n) * 0.5f);
    store.Save();
  }
}

TEST(PreferenceCrash, KillDuringSavesNeverLeavesADamagedFile) {
  test::TempDir dir;
  std::filesystem::path file = dir / "prefs.json";
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> delayUs(0, 40000);
  int lastN = 0;
  int cutShort = 0;  // rounds in which the kill landed while a save was under way
  for (int round = 0; round < 12; ++round) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) WriteForever(file);
    std::this_thread::sleep_for(std::chrono::microseconds(2000 + delayUs(rng)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      if (e.path().filename().string().rfind("prefs.json.tmp-", 0) == 0) {
        ++cutShort;
        std::filesystem::remove(e.path());  // what the next owner of the data folder does
      }
    }
    engine::LogCapture log;
    engine::PreferenceStore store(file);
    ASSERT_EQ(log.Lines().size(), 0u) << "round " << round << ": " << log.Texts()[0];
    int n = store.GetInt("n", 0);
    EXPECT_GE(n, lastN) << "round " << round;
    lastN = n;
    if (n == 0) continue;  // killed before its first save
    EXPECT_EQ(store.GetFloat("half", -1.0f), static_cast<float>(n) * 0.5f);
    for (int k = 0; k < kKeys; ++k) {
      ASSERT_EQ(store.GetString("text" + std::to_string(k)),
                std::string(40, static_cast<char>('a' + (n + k) % 26)))
          << "round " << round << " key " << k;
    }
  }
  EXPECT_GT(lastN, 0);
  RecordProperty("roundsKilledDuringASave", cutShort);
  std::printf("%d of 12 kills landed during a save; %d saves in all\n", cutShort, lastN);
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(e.path().filename().string().find("damaged"), std::string::npos);
  }
}

}  // namespace
