// Two processes on one data folder: the second one reads it but never writes, so the first one's saves are
// neither undone nor damaged.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/io/io.h"
#include "tests/support/temp_dir.h"

namespace {

using engine::DataFolder;
using engine::Preferences;
using engine::PreferenceStore;

constexpr int kKeys = 50;

std::string TextFor(int n, int k) {
  return std::string(30, static_cast<char>('a' + (n + k) % 26));
}

// Writes saves numbered 1, 2, ... until `stop` reads end of file; exits 0 when every save went through.
[[noreturn]] void FirstWriter(const std::filesystem::path& dir, int ready, int stop) {
  engine::Log::SetEchoToStderr(false);
  DataFolder::Set(dir);
  bool ok = !DataFolder::ReadOnly();
  for (int n = 1;; ++n) {
    Preferences::SetInt("n", n);
    for (int k = 0; k < kKeys; ++k) Preferences::SetString("text" + std::to_string(k), TextFor(n, k));
    ok = Preferences::Save() && ok;
    char byte = 1;
    if (n == 1) ok = ::write(ready, &byte, 1) == 1 && ok;  // the second instance starts after a first save
    char b;
    if (::read(stop, &b, 1) == 0) break;  // the parent closed its end (the pipe is non-blocking otherwise)
  }
  Preferences::Close();
  std::_Exit(ok ? 0 : 1);
}

// Tries to write stale values while it checks every file it reads; exit code 0 when it was kept read-only
// and saw only whole saves of the first writer.
[[noreturn]] void SecondWriter(const std::filesystem::path& dir) {
  engine::Log::SetEchoToStderr(false);
  engine::LogCapture log;
  DataFolder::Set(dir);
  int failures = 0;
  if (!DataFolder::ReadOnly()) failures |= 1;
  if (log.CountContaining("is in use by another running Tidewing") != 1) failures |= 2;
  for (int round = 0; round < 200; ++round) {
    Preferences::SetInt("n", -1);  // what a stale second instance would write back
    if (Preferences::Save()) failures |= 4;
    PreferenceStore seen(dir / Preferences::kFileName);
    int n = seen.GetInt("n", 0);
    if (n <= 0) failures |= 8;
    for (int k = 0; k < kKeys; ++k) {
      if (seen.GetString("text" + std::to_string(k)) != TextFor(n, k)) failures |= 16;
    }
  }
  Preferences::Close();
  std::_Exit(failures);
}

TEST(DataFolderLock, ASecondInstanceReadsTheFolderButNeverWritesIt) {
  test::TempDir dir;
  int ready[2], stop[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe2(stop, O_NONBLOCK), 0);
  pid_t first = ::fork();
  ASSERT_GE(first, 0);
  if (first == 0) {
    ::close(stop[1]);
    FirstWriter(dir.path(), ready[1], stop[0]);
  }
  ::close(stop[0]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);

  pid_t second = ::fork();
  ASSERT_GE(second, 0);
  if (second == 0) SecondWriter(dir.path());
  int status = 0;
  ::waitpid(second, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "failure bits of the second instance";

  ::close(stop[1]);
  ::waitpid(first, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the first instance could not save";

  engine::LogCapture log;
  PreferenceStore last(dir / Preferences::kFileName);
  EXPECT_EQ(log.Lines().size(), 0u);
  EXPECT_GT(last.GetInt("n", 0), 0);
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(e.path().filename(), Preferences::kFileName);
  }
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST(DataFolderLock, TheOwnerRemovesTemporariesThatACrashLeftBehind) {
  test::TempDir dir;
  for (const char* name : {"prefs.json.tmp-a1B2c3", "leaderboard.json.tmp-XyZ789"}) {
    std::ofstream(dir / name) << "{";
  }
  std::ofstream(dir / "notes.tmp-longer-name") << "kept";
  DataFolder::Set(dir.path());
  EXPECT_FALSE(DataFolder::ReadOnly());
  EXPECT_FALSE(std::filesystem::exists(dir / "prefs.json.tmp-a1B2c3"));
  EXPECT_FALSE(std::filesystem::exists(dir / "leaderboard.json.tmp-XyZ789"));
  EXPECT_TRUE(std::filesystem::exists(dir / "notes.tmp-longer-name"));
  DataFolder::Reset();
}

}  // namespace
