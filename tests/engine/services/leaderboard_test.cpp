#include "engine/services/local_leaderboard.h"

#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/io/io.h"
#include "tests/support/temp_dir.h"

namespace engine::services {
namespace {

constexpr const char* kBoard = "leaderboard_high_scores";

std::vector<std::filesystem::path> Aside(const test::TempDir& dir) {
  std::vector<std::filesystem::path> out;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    if (e.path().filename().string().starts_with("leaderboard.json.damaged-")) out.push_back(e.path());
  }
  return out;
}

TEST(LocalLeaderboardTest, KeepsTheBestHundredBestFirstAcrossReloads) {
  test::TempDir dir;
  {
    LocalLeaderboard board(dir / "leaderboard.json");
    for (int i = 0; i < 130; ++i) {
      // Scores in a scrambled order, with ties: 0..129 written as (i * 37) % 130.
      int64_t score = (i * 37) % 130;
      ASSERT_TRUE(board.Submit(kBoard, {"p" + std::to_string(i), score, "2026-12-25T10:00:00Z"}));
    }
    ASSERT_TRUE(board.Submit(kBoard, {"late", 129, "2026-12-25T11:00:00Z"}));  // ties the best
  }
  LocalLeaderboard again(dir / "leaderboard.json");
  std::vector<LeaderboardEntry> top = again.Top(kBoard);
  ASSERT_EQ(top.size(), LocalLeaderboard::kMaxEntries);
  EXPECT_EQ(top[0].score, 129);
  EXPECT_NE(top[0].player, "late");  // an equal score ranks below the older one
  EXPECT_EQ(top[1].player, "late");
  for (size_t i = 1; i < top.size(); ++i) EXPECT_GE(top[i - 1].score, top[i].score);
  EXPECT_EQ(top.back().score, 31);  // 130 + 1 entries: the 31 lowest dropped (0..30)
  EXPECT_EQ(again.Top(kBoard, 3).size(), 3u);
  EXPECT_TRUE(again.Top("another_board").empty());
}

TEST(LocalLeaderboardTest, ADamagedFileIsSetAsideWithOneWarningAndTheBoardStartsEmpty) {
  const char* damaged[] = {
      "{\"boards\": {\"leaderboard_high_scores\": [",                        // cut short
      "[1, 2, 3]",                                                           // not an object
      "{\"boards\": {\"leaderboard_high_scores\": [{\"player\": \"a\"}]}}",  // an entry without a score
      "{\"boards\": {\"leaderboard_high_scores\": [{\"player\": \"a\", \"score\": \"12\", \"time\": \"\"}]}}",
  };
  for (const char* text : damaged) {
    SCOPED_TRACE(text);
    test::TempDir dir;
    { std::ofstream(dir / "leaderboard.json") << text; }
    LogCapture log;
    LocalLeaderboard board(dir / "leaderboard.json");
    EXPECT_TRUE(board.Top(kBoard).empty());
    EXPECT_EQ(log.CountLevel(LogLevel::Warning), 1);
    ASSERT_EQ(Aside(dir).size(), 1u);
    EXPECT_EQ(ReadFile(Aside(dir)[0]).value_or(""), text);  // kept as it was
    // The board works on, in a new file.
    EXPECT_TRUE(board.Submit(kBoard, {"me", 5, LocalLeaderboard::UtcNow()}));
    EXPECT_EQ(LocalLeaderboard(dir / "leaderboard.json").Top(kBoard).size(), 1u);
  }
}

TEST(LocalLeaderboardTest, AFailedWriteIsAFailedSubmissionAndChangesNothing) {
  test::TempDir dir;
  LocalLeaderboard board(dir / "leaderboard.json");
  ASSERT_TRUE(board.Submit(kBoard, {"me", 10, "2026-12-25T10:00:00Z"}));
  // A folder that is not empty where the file was: the atomic replace cannot rename over it.
  std::filesystem::remove(dir / "leaderboard.json");
  std::filesystem::create_directories(dir / "leaderboard.json" / "in-the-way");
  std::string error;
  EXPECT_FALSE(board.Submit(kBoard, {"me", 20, "2026-12-25T10:01:00Z"}, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(board.Submit("new_board", {"me", 1, "2026-12-25T10:01:00Z"}));
  ASSERT_EQ(board.Top(kBoard).size(), 1u);
  EXPECT_EQ(board.Top(kBoard)[0].score, 10);
  EXPECT_TRUE(board.Top("new_board").empty());
}

// On a full board a failed write must also give back the entry that fell off.
TEST(LocalLeaderboardTest, AFailedWriteOnAFullBoardChangesNothing) {
  test::TempDir dir;
  LocalLeaderboard board(dir / "leaderboard.json");
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(board.Submit(kBoard, {"p" + std::to_string(i), i, "t"}));
  std::vector<LeaderboardEntry> before = board.Top(kBoard);
  std::filesystem::remove(dir / "leaderboard.json");
  std::filesystem::create_directories(dir / "leaderboard.json" / "in-the-way");
  for (int64_t score : {200, 50, -1}) {
    LeaderboardEntry entry{"new", score, "2026-12-25T10:01:00Z"};
    EXPECT_FALSE(board.SubmitReusing(kBoard, entry));
    EXPECT_EQ(entry, (LeaderboardEntry{"new", score, "2026-12-25T10:01:00Z"}));
    EXPECT_EQ(board.Top(kBoard), before);
  }
  std::filesystem::remove_all(dir / "leaderboard.json");
  LeaderboardEntry entry{"new", 50, "2026-12-25T10:01:00Z"};
  ASSERT_TRUE(board.SubmitReusing(kBoard, entry));
  EXPECT_EQ(entry.player, "p0");  // the lowest fell off and comes back for the next submission
  EXPECT_EQ(board.Top(kBoard).size(), 100u);
}

// Written by hand (a submission must not allocate), the file is the JSON library's layout of itself.
TEST(LocalLeaderboardTest, TheFileIsWhatTheJsonLibraryWrites) {
  test::TempDir dir;
  LocalLeaderboard board(dir / "leaderboard.json");
  ASSERT_TRUE(board.Submit(kBoard, {"me", 10, "2026-12-25T10:00:00Z"}));
  ASSERT_TRUE(board.Submit(kBoard, {"\"quoted\" \\ 飛\n", -5, "2026-12-25T10:00:01Z"}));
  ASSERT_TRUE(board.Submit("another", {"you", INT64_MAX, "2026-12-25T10:00:02Z"}));
  std::string text = ReadFile(dir / "leaderboard.json").value_or("");
  EXPECT_EQ(text, nlohmann::json::parse(text).dump(2) + "\n");
  EXPECT_EQ(nlohmann::json::parse(text)["version"], 1);
  ASSERT_TRUE(board.Submit(kBoard, {"bad \xff", 1, "t"}));  // not UTF-8: the library replaces it
  text = ReadFile(dir / "leaderboard.json").value_or("");
  EXPECT_NE(text.find("bad \xef\xbf\xbd"), std::string::npos);
}

TEST(LocalLeaderboardTest, UtcTimeHasTheEntriesFormat) {
  std::string now = LocalLeaderboard::UtcNow();
  ASSERT_EQ(now.size(), 20u);
  EXPECT_EQ(now[10], 'T');
  EXPECT_EQ(now.back(), 'Z');
}

}  // namespace
}  // namespace engine::services
