/*
 * Drives the desktop games service, whose leaderboard is a local JSON file, through connecting,
 * submitting scores and showing the board. Tests make a call, check that no callback has run yet,
 * then run a frame and read what the fixture's subscriptions collected. An accepted score is
 * written during the call, and only its report waits for the frame. The player name is checked on
 * its own, without an engine.
 */
#include <gtest/gtest.h>

#include "engine/core/core.h"
#include "engine/io/io.h"
#include "engine/services/services.h"
#include "tests/support/temp_dir.h"

namespace engine::services {
namespace {

constexpr const char* kBoard = "leaderboard_high_scores";

class DesktopGamesTest : public ::testing::Test {
 protected:
  DesktopGamesService& Make(bool offline) {
    auto games = std::make_unique<DesktopGamesService>(dir / "leaderboard.json", "ace", offline);
    // Services takes ownership below, so the reference is taken before the pointer is moved away.
    // It stays usable while Services holds this object.
    DesktopGamesService& ref = *games;
    Services::Get().SetGames(std::move(games));
    ref.SubscribeConnectionResult([this](const ConnectionResult& r) { connections.push_back(r); });
    ref.SubscribeScoreSubmitted([this](const ScoreResult& r) { scores.push_back(r); });
    return ref;
  }
  // Declared before the engine, so the directory is destroyed after it.
  test::TempDir dir;
  Engine engine;
  std::vector<ConnectionResult> connections;
  std::vector<ScoreResult> scores;
};

TEST_F(DesktopGamesTest, ResultsArriveOnALaterFrameNeverInsideTheCall) {
  DesktopGamesService& games = Make(false);
  engine.Frame();
  games.Connect();
  EXPECT_TRUE(games.connected());  // the local board needs no sign-in
  EXPECT_TRUE(connections.empty());
  engine.Frame();
  ASSERT_EQ(connections.size(), 1u);
  EXPECT_TRUE(connections[0].succeeded);

  games.SubmitScore(kBoard, 12346);
  EXPECT_TRUE(scores.empty());
  EXPECT_EQ(games.leaderboard().Top(kBoard).size(), 1u);  // written at once
  engine.Frame();
  ASSERT_EQ(scores.size(), 1u);
  EXPECT_TRUE(scores[0].succeeded);
  EXPECT_EQ(scores[0].score, 12346);
  // A second LocalLeaderboard reads the file afresh, which proves the score reached the disk. The
  // time is copied from the live board because the test cannot predict it.
  EXPECT_EQ(LocalLeaderboard(dir / "leaderboard.json").Top(kBoard)[0],
            (LeaderboardEntry{"ace", 12346, games.leaderboard().Top(kBoard)[0].time}));
}

// Being offline is reported like any other result: the state stays Connecting until the frame
// delivers the failure. The refused score must not even create the file.
TEST_F(DesktopGamesTest, OfflineEveryConnectionFailsWithTheNetworkErrorAndNothingIsWritten) {
  DesktopGamesService& games = Make(true);
  games.Connect();
  EXPECT_EQ(games.state(), ConnectionState::Connecting);
  engine.Frame();
  ASSERT_EQ(connections.size(), 1u);
  EXPECT_FALSE(connections[0].succeeded);
  EXPECT_STREQ(ResultCodeName(connections[0].code), "NETWORK_ERROR");
  EXPECT_EQ(games.state(), ConnectionState::Disconnected);
  games.SubmitScore(kBoard, 5000);
  engine.Frame();
  ASSERT_EQ(scores.size(), 1u);
  EXPECT_FALSE(scores[0].succeeded);
  EXPECT_FALSE(std::filesystem::exists(dir / "leaderboard.json"));
}

TEST_F(DesktopGamesTest, TheLeaderboardGoesToTheViewWithThePlayersBestMarked) {
  DesktopGamesService& games = Make(false);
  games.MapLeaderboard("CgkI0123456789ABCD", kBoard);
  games.leaderboard().Submit(kBoard, {"rival", 90000, "2026-12-24T09:00:00Z"});
  games.leaderboard().Submit(kBoard, {"ace", 45000, "2026-12-24T10:00:00Z"});
  games.leaderboard().Submit(kBoard, {"ace", 30000, "2026-12-24T11:00:00Z"});
  std::vector<LeaderboardPage> shown;
  games.SetLeaderboardView([&](const LeaderboardPage& page) { shown.push_back(page); });
  games.ShowLeaderboard("CgkI0123456789ABCD");
  EXPECT_TRUE(shown.empty());
  engine.Frame();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].entries.size(), 3u);
  // Entries rank by score, 90000, 45000, 30000, and playerBest is a zero-based index. The better
  // of ace's two scores is second, hence 1.
  EXPECT_EQ(shown[0].playerBest, 1);
  EXPECT_EQ(shown[0].player, "ace");

  LogCapture log;
  // An id that was never mapped logs one warning and leaves the view uncalled, so the count of
  // pages stays at 1.
  games.ShowLeaderboard("no-such-board");
  engine.Frame();
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 1);
}

TEST(DesktopPlayerNameTest, IsPrintableAndShort) {
  std::string name = DesktopPlayerName();
  EXPECT_FALSE(name.empty());
  EXPECT_LE(name.size(), 24u);
  // Without the cast, bytes above 0x7F would be negative where char is signed, and a name with
  // UTF-8 letters would fail.
  for (char c : name) EXPECT_GE(static_cast<unsigned char>(c), 0x20);
}

}  // namespace
}  // namespace engine::services
