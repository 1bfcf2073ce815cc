// Runs the game headless with the autopilot: the same seed gives the same runs, and a recorded run replays to
// the same report.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/temp_dir.h"

namespace {

// Runs the game with `args`; returns its exit code and leaves its error output in `errors`.
int RunGame(const std::string& args, std::string* errors = nullptr, const test::TempDir* scratch = nullptr) {
  std::string log = scratch ? (scratch->path() / "stderr.txt").string() : "/dev/null";
  std::string command = std::string(TIDEWING_EXE) + " --headless " + args + " 2>" + log + " >/dev/null";
  int status = std::system(command.c_str());
  if (errors && scratch) {
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    *errors = text.str();
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

nlohmann::json Report(const std::filesystem::path& file) {
  std::ifstream in(file);
  return nlohmann::json::parse(in, nullptr, false);
}

// What a run decides, without what the machine measured while it ran.
nlohmann::json Decided(nlohmann::json report) {
  for (const char* measured :
       {"frameMs", "allocationsPerFrame", "peakRssMb", "longestFrameMs", "loadFrames", "firstFrameSeconds"})
    report.erase(measured);
  return report;
}

// Straight into a level (no boot, no menu) for a short stretch of play: the run still in play is reported too,
// so there is something to compare without waiting for a death.
constexpr const char* kAutoplay = "--autoplay --fixed-dt --level Level1 --seconds 25 --seed 7";

TEST(Replay, SameSeedGivesTheSameRunsAndARecordingReplaysThem) {
  test::TempDir dir;
  std::string first = "--data-dir " + (dir / "a").string() + " --report " + (dir / "a.json").string();
  std::string second = "--data-dir " + (dir / "b").string() + " --report " + (dir / "b.json").string() +
                       " --record " + (dir / "run.replay").string();
  ASSERT_EQ(RunGame(std::string(kAutoplay) + " " + first), 0);
  ASSERT_EQ(RunGame(std::string(kAutoplay) + " " + second), 0);
  nlohmann::json a = Decided(Report(dir / "a.json"));
  ASSERT_TRUE(a.is_object());
  ASSERT_FALSE(a["runs"].empty()) << "no run was played";
  EXPECT_GT(a["runs"][0]["seconds"].get<double>(), 10.0);
  // The level's scene load is counted apart from steady play.
  const nlohmann::json measured = Report(dir / "a.json");
  EXPECT_GT(measured["loadFrames"]["frames"].get<long long>(), 0);
  EXPECT_GT(measured["loadFrames"]["allocations"].get<long long>(), 0);
  EXPECT_LE(measured["longestFrameMs"].get<double>(), measured["frameMs"]["max"].get<double>() + 0.01);
  EXPECT_EQ(a, Decided(Report(dir / "b.json")));

  // The replay reads nothing of the player's folder and writes nothing there.
  std::string replay = "--replay " + (dir / "run.replay").string() + " --report " + (dir / "c.json").string() +
                       " --data-dir " + (dir / "untouched").string();
  ASSERT_EQ(RunGame(replay), 0);
  EXPECT_EQ(a, Decided(Report(dir / "c.json")));
  EXPECT_FALSE(std::filesystem::exists(dir / "untouched" / "prefs.json"));
}

TEST(Replay, ADamagedOrForeignRecordingIsRefusedWithOneClearLine) {
  test::TempDir dir;
  ASSERT_EQ(RunGame("--autoplay --fixed-dt --seconds 2 --seed 1 --data-dir " + (dir / "d").string() +
                    " --record " + (dir / "run.replay").string()),
            0);
  std::ifstream in(dir / "run.replay");
  std::stringstream text;
  text << in.rdbuf();
  std::string whole = text.str();
  ASSERT_NE(whole.find("\nend "), std::string::npos);

  struct Case {
    const char* name;
    std::string contents;
    const char* says;
  };
  std::string cut = whole.substr(0, whole.find("\nend ") + 1);
  std::string foreign = whole;
  foreign.replace(foreign.find("build tidewing-"), 15, "build elsewhere-");
  std::string garbled = whole;
  garbled.insert(garbled.find("frames\n") + 7, "0x1p-6 d:99:0:0:0:0:0:0\n");
  const Case cases[] = {
      {"cut short", cut, "cut short"},
      {"another build", foreign, "another version"},
      {"unknown event", garbled, "damaged at line"},
      {"newer format", "tidewing-replay 2\nframes\nend 0\n", "format version 2"},
      {"not a replay", "hello\n", "not a replay"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(dir / "bad.replay", std::ios::trunc) << c.contents;
    std::string errors;
    EXPECT_EQ(RunGame("--replay " + (dir / "bad.replay").string(), &errors, &dir), 2);
    EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
  }
}

}  // namespace
