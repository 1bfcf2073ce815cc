// The tidewing executable as a player starts it: options it must refuse, and its saves when it is killed at
// random moments or started twice on one data folder.
#include <algorithm>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/io/io.h"
#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

// A running game with its stderr collected.
class GameProcess {
 public:
  explicit GameProcess(std::vector<std::string> args) {
    int err[2];
    if (::pipe2(err, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(err[1], 2);
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      std::vector<char*> argv;
      static std::string exe = TIDEWING_EXE;
      argv.push_back(exe.data());
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(exe.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(err[1]);
    err_ = err[0];
    ::fcntl(err_, F_SETFL, O_NONBLOCK);
  }
  ~GameProcess() {
    if (pid_ > 0 && !done_) Kill();
    if (err_ >= 0) ::close(err_);
  }

  // The exit code, or -1 when it was still running after `limit` (it is then killed).
  int Wait(std::chrono::milliseconds limit) {
    auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      Drain();
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        done_ = true;
        Drain();
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Kill();
    return -1;
  }
  void Kill() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    done_ = true;
    Drain();
  }
  const std::string& stderrText() const { return stderr_; }

 private:
  void Drain() {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(err_, buffer, sizeof buffer)) > 0) stderr_.append(buffer, static_cast<size_t>(n));
  }
  pid_t pid_ = -1;
  int err_ = -1;
  bool done_ = false;
  std::string stderr_;
};

std::vector<std::filesystem::path> Listing(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename());
  return out;
}

struct BadOption {
  const char* name;
  std::vector<std::string> args;
  const char* message;
};

// Each of these used to run for ever without a word, or to be taken as something else.
TEST(CommandLine, ValuesThatMakeNoSenseAreRefusedWithAMessage) {
  test::TempDir dir;
  std::string nested = (dir / "no" / "such" / "shot.png").string();
  std::vector<BadOption> cases = {
      {"NegativeSeconds", {"--seconds", "-1"}, "--seconds wants a positive number"},
      {"NanSeconds", {"--seconds", "nan"}, "--seconds wants a positive number"},
      {"ZeroSeconds", {"--seconds", "0"}, "--seconds wants a positive number"},
      {"InfiniteSeconds", {"--seconds", "inf"}, "--seconds wants a positive number"},
      {"SizeWithJunk", {"--windowed", "1280x720junk"}, "--windowed wants a size like 1280x720"},
      {"SizeWithoutHeight", {"--windowed", "1280x"}, "--windowed wants a size like 1280x720"},
      {"SizeWithSign", {"--windowed", "1280x-720"}, "--windowed wants a size like 1280x720"},
      {"ScreenshotInAMissingFolder", {"--screenshot", nested}, "does not exist"},
  };
  for (BadOption& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--headless", "--fixed-dt", "--data-dir", (dir / "data").string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    GameProcess game(args);
    EXPECT_EQ(game.Wait(std::chrono::seconds(20)), 2);
    EXPECT_NE(game.stderrText().find(c.message), std::string::npos) << game.stderrText();
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "no"));

  // The sane forms still run.
  GameProcess game({"--headless", "--fixed-dt", "--seconds", "0.5", "--windowed", "640x360", "--data-dir",
                    (dir / "data").string()});
  EXPECT_EQ(game.Wait(std::chrono::seconds(60)), 0) << game.stderrText();
}

// The real game, killed at random moments while it plays and saves, never leaves a file it cannot load, and
// never goes back on progress it has saved.
TEST(GameProcess, KilledAtRandomMomentsItLosesNothing) {
  test::TempDir dir;
  std::filesystem::path prefs = dir / engine::Preferences::kFileName;
  std::mt19937 rng(24);
  std::uniform_int_distribution<int> delayMs(500, 2500);
  int lastPlays = 0;
  int killed = 0;
  for (int round = 0; round < 5; ++round) {
    GameProcess game({"--headless", "--autoplay", "--fixed-dt", "--seconds", "600", "--seed",
                      std::to_string(round + 1), "--data-dir", dir.path().string()});
    if (game.Wait(std::chrono::milliseconds(delayMs(rng))) == -1) ++killed;

    engine::LogCapture log;
    engine::PreferenceStore store(prefs);
    ASSERT_EQ(log.CountLevel(engine::LogLevel::Warning), 0) << "round " << round << ": " << log.Texts()[0];
    int plays = store.GetInt("PlayCount", 0);
    EXPECT_GE(plays, lastPlays) << "round " << round;
    lastPlays = plays;
    if (std::filesystem::exists(prefs)) {
      EXPECT_EQ(store.GetInt("PlanePurchasedPlane_0", 0), 1) << "round " << round;
    }
    for (const auto& name : Listing(dir.path())) {
      EXPECT_EQ(name.string().find("damaged"), std::string::npos) << name;
    }
  }
  EXPECT_GT(killed, 0);
  std::printf("%d of 5 rounds killed; %d finished runs saved\n", killed, lastPlays);
}

// A second copy on the same data folder plays, says why it saves nothing, and leaves the first one's saves
// alone.
TEST(GameProcess, ASecondCopyOnTheSameDataFolderSavesNothing) {
  test::TempDir dir;
  GameProcess first({"--headless", "--autoplay", "--fixed-dt", "--seconds", "60", "--data-dir",
                     dir.path().string()});
  std::filesystem::path prefs = dir / engine::Preferences::kFileName;
  for (auto end = Clock::now() + std::chrono::seconds(20); !std::filesystem::exists(prefs) && Clock::now() < end;)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  GameProcess second({"--headless", "--autoplay", "--fixed-dt", "--seconds", "30", "--seed", "9",
                      "--data-dir", dir.path().string()});
  EXPECT_EQ(second.Wait(std::chrono::seconds(120)), 0) << second.stderrText();
  EXPECT_NE(second.stderrText().find("is in use by another running Tidewing"), std::string::npos)
      << second.stderrText();
  EXPECT_EQ(first.Wait(std::chrono::seconds(120)), 0) << first.stderrText();
  EXPECT_EQ(first.stderrText().find("could not be saved"), std::string::npos) << first.stderrText();

  engine::LogCapture log;
  engine::PreferenceStore store(prefs);
  EXPECT_EQ(log.Lines().size(), 0u);
  EXPECT_EQ(store.GetInt("PlanePurchasedPlane_0", 0), 1);  // the first copy's own save
  // The first copy's preferences and its leaderboard, nothing else (no stray temporary, nothing set aside).
  // (the leaderboard only once a run has ended in the time given).
  for (const std::filesystem::path& name : Listing(dir.path())) {
    EXPECT_TRUE(name == engine::Preferences::kFileName || name == "leaderboard.json") << name;
  }
  EXPECT_TRUE(std::filesystem::exists(prefs));
}

}  // namespace
