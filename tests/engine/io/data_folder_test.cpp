/*
 * Checks where the data folder ends up and which file names it accepts, by steering the choice
 * through a set path or environment variables and reading the resulting paths back. The choice is
 * static state shared by the whole process, so the fixture resets it after each test, and the test
 * of the defaults also resets it after each change of environment. Folders are made under a
 * temporary directory, so the checks can look at the real disk.
 */
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/io/io.h"
#include "tests/support/temp_dir.h"

namespace {

using engine::DataFolder;
using engine::LogCapture;
using engine::LogLevel;

// Sets an environment variable for the length of a test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  // Empty means the variable was unset before, which the destructor restores differently from a
  // variable set to an empty string.
  std::optional<std::string> old_;
};

class DataFolderTest : public ::testing::Test {
 protected:
  void TearDown() override { DataFolder::Reset(); }
  test::TempDir dir_;
};

TEST_F(DataFolderTest, TheChosenFolderWinsOverTheEnvironment) {
  ScopedEnv xdg("XDG_DATA_HOME", (dir_ / "xdg").c_str());
  DataFolder::Set(dir_ / "chosen" / "deeper");
  EXPECT_EQ(DataFolder::Path(), dir_ / "chosen" / "deeper");
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "chosen" / "deeper"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "xdg"));
}

TEST_F(DataFolderTest, DefaultsFollowXdgThenHome) {
  {
    ScopedEnv xdg("XDG_DATA_HOME", (dir_ / "xdg").c_str());
    DataFolder::Reset();
    EXPECT_EQ(DataFolder::Path(), dir_ / "xdg" / "tidewing");
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / "xdg" / "tidewing"));
  }
  // Unset, empty and relative values must all be passed over in favour of HOME.
  for (const char* xdgValue : {static_cast<const char*>(nullptr), "", "relative/path"}) {
    ScopedEnv xdg("XDG_DATA_HOME", xdgValue);
    ScopedEnv home("HOME", (dir_ / "home").c_str());
    DataFolder::Reset();
    EXPECT_EQ(DataFolder::Path(), dir_ / "home" / ".local" / "share" / "tidewing")
        << (xdgValue ? xdgValue : "unset");
  }
}

TEST_F(DataFolderTest, ARelativeChoiceIsFixedWhenSet) {
  std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
  DataFolder::Set("relative");
  // Going back before Path() is called shows that the relative name was resolved in Set(), not on
  // first use.
  std::filesystem::current_path(cwd);
  EXPECT_EQ(DataFolder::Path(), dir_ / "relative");
}

TEST_F(DataFolderTest, AFolderThatCannotBeCreatedGivesEmptyPathsAndOneError) {
  std::ofstream(dir_ / "file") << "x";
  // A regular file stands where a parent folder is needed, so creating "sub" must fail.
  DataFolder::Set(dir_ / "file" / "sub");
  LogCapture log;
  EXPECT_TRUE(DataFolder::Path().empty());
  EXPECT_TRUE(DataFolder::PathFor("prefs.json").empty());
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 1);
}

TEST_F(DataFolderTest, NamesFromOutsideAreChecked) {
  DataFolder::Set(dir_.path());
  for (const char* good :
       {"prefs.json", "leaderboard.json", "Screenshot 2024-01-01 12.00.00.png", ".hidden", "a.b"}) {
    LogCapture log;
    EXPECT_EQ(DataFolder::PathFor(good), dir_ / good) << good;
    EXPECT_EQ(log.Lines().size(), 0u) << good;
  }
  for (std::string bad : {std::string(""), std::string("."), std::string(".."), std::string("../prefs.json"),
                          std::string("a/b"), std::string("/etc/passwd"), std::string("a\\b"),
                          std::string("x..y"), std::string("line\nbreak"), std::string("nul\0x", 5)}) {
    LogCapture log;
    EXPECT_TRUE(DataFolder::PathFor(bad).empty()) << bad;
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 1) << bad;
    // The refused name is logged without its control characters.
    for (const auto& line : log.Texts()) EXPECT_EQ(line.find('\n'), std::string::npos);
  }
}

}  // namespace
