/*
 * Runs the services manager, the data manager and the leaderboard screen through engine frames,
 * over recording back ends or the desktop ones. Placing the managers starts a connection, whose
 * result arrives on a later frame. A score then passes from DataManager through
 * GameServicesManager to the back end, and one that could not be sent stays flagged in
 * DataManager, across launches too, until a submission succeeds. Back ends and desktop options
 * therefore have to be set before the managers are placed, and results are checked only after
 * further frames.
 */
#include "game/services/game_services_manager.h"

#include "../game_fixture.h"
#include "../recording_services.h"
#include "engine/input/input.h"
#include "game/core/data_manager.h"
#include "game/core/script_utility.h"
#include "game/core/static_config.h"
#include "game/game.h"
#include "game/menu/menu_gui_manager.h"
#include "game/services/leaderboard_screen.h"
#include "game/services/services.h"

namespace tidewing {
namespace {

namespace services = engine::services;

class GameServicesTest : public testing::GameFixture {
 protected:
  // The managers as the menu places them; `recorders` false keeps the desktop back ends.
  void Place(bool recorders = true) {
    // A test that scripts the recorders, for instance to refuse the connection, installs them
    // itself and then passes false here; a second installation would put fresh recorders in place
    // of the scripted ones.
    if (recorders) rec = testing::InstallRecorders();
    engine::GameObject::Create("_GameServicesManager").AddComponent<GameServicesManager>();
    engine::GameObject::Create("_DataManager").AddComponent<DataManager>();
    engine::GameObject::Create("_AdmobManager").AddComponent<AdmobManager>();
    engine->Frame();
  }
  // Plays closing the game and opening it again. The options go in between the relaunch and the
  // placing, since the managers connect as soon as they start.
  void RelaunchAndPlace(bool recorders, services::DesktopOptions options = {}) {
    Relaunch();
    services::Services::Get().Configure(options);
    Place(recorders);
  }
  // Both accessors dereference the current instance, so they are valid only after Place or a full
  // launch, and must be called anew after a relaunch instead of keeping the reference.
  GameServicesManager& gs() { return *GameServicesManager::instance; }
  DataManager& data() { return *DataManager::instance; }
  static services::DesktopOptions Offline() {
    services::DesktopOptions o;
    o.offline = true;
    return o;
  }
  testing::Recorders rec;
};

TEST(LeaderboardScoreTest, SecondsBecomeMillisecondsInSinglePrecisionWithTiesToEven) {
  struct Case {
    float seconds;
    int64_t expected;
  };
  // 60.0005f times 1000 in single precision is exactly 60000.5, a tie that goes down to the even
  // 60000, while 10003.5 goes up to the even 10004. In double precision the float's own error
  // would survive the product and push these off the tie.
  for (Case c : {Case{12.3456f, 12346}, Case{10.0035f, 10004}, Case{60.0005f, 60000}, Case{0.0015f, 2},
                 Case{0.0f, 0}, Case{73.41f, 73410}, Case{3600.25f, 3600250}}) {
    EXPECT_EQ(GameServicesManager::LeaderboardScore(c.seconds), c.expected) << c.seconds;
  }
}

TEST_F(GameServicesTest, TheLogLinesOfConnectionsAndSubmissions) {
  struct Case {
    bool connect;
    bool submit;
    std::vector<std::string> lines;
  };
  // The texts are compared letter for letter with what is logged. In the last case submitting
  // would succeed, so the lack of a score line shows that it was not tried without a connection.
  for (const Case& c : {Case{true, true, {"Connected!", "Score submited!"}},
                        Case{true, false, {"Connected!", "Score submit failed!"}},
                        Case{false, true, {"Cnnection failed with code: NETWORK_ERROR"}}}) {
    // The capture opens before the relaunch so that it also holds the line logged by the
    // connection at start-up.
    engine::LogCapture log;
    Relaunch();
    rec = testing::InstallRecorders();
    rec.games->connectSucceeds = c.connect;
    rec.games->submitSucceeds = c.submit;
    Place(false);
    engine->Frame();  // the connection result
    gs().SubmitScore(20.0f);
    engine->RunFrames(2);
    std::vector<std::string> lines;
    for (const std::string& t : log.Texts()) {
      // Only the lines about connections and scores are kept: other logging cannot break the test,
      // but the order of these lines still counts.
      if (t.starts_with("Connected") || t.starts_with("Cnnection") || t.starts_with("Score"))
        lines.push_back(t);
    }
    EXPECT_EQ(lines, c.lines);
    // Not connected: the score is not sent and waits; a failed submission waits too.
    EXPECT_EQ(data().needToSubmitScore, !(c.connect && c.submit));
    EXPECT_EQ(rec.games->submissions.size(), c.connect ? 1u : 0u);
  }
}

TEST_F(GameServicesTest, AScoreMadeOfflineIsWrittenToTheBoardAtTheNextLaunchOnline) {
  services::Services::Get().Configure(Offline());
  Place(false);
  engine->Frame();
  // 42.125 has an exact binary form, so the board must later hold 42125 without any rounding.
  data().levelScore = 42.125f;
  data().GameOver(500);
  engine->RunFrames(2);
  EXPECT_TRUE(data().needToSubmitScore);
  // The board's file is first created by a successful submission, so its absence shows that
  // nothing was written offline.
  EXPECT_FALSE(std::filesystem::exists(dataDir / "leaderboard.json"));

  RelaunchAndPlace(false, Offline());  // still offline: it stays pending
  engine->RunFrames(2);
  EXPECT_TRUE(data().needToSubmitScore);

  engine::LogCapture log;
  RelaunchAndPlace(false);
  engine->RunFrames(2);
  EXPECT_TRUE(log.Contains("Score submited!"));
  EXPECT_FALSE(data().needToSubmitScore);
  // The saved copy of the flag has to be cleared as well as the one in memory, or the score would
  // still count as pending at the next launch.
  EXPECT_FALSE(ScriptUtility::GetBool("NeedToSubmitScore"));
  std::vector<services::LeaderboardEntry> top =
      services::LocalLeaderboard(dataDir / "leaderboard.json").Top(StaticConfig::LEADERBOARD_NAME);
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0].score, 42125);
  EXPECT_EQ(top[0].player, services::DesktopPlayerName());
}

TEST_F(GameServicesTest, ASlowSignInLeavesItPendingUntilTheNextHighScoreSubmits) {
  Place();
  data().NoteToSubmitScore(true);
  data().levelScore = 10.0f;
  data().GameOver(0);
  Relaunch();
  rec = testing::InstallRecorders();
  // Set before Place, because the connection is attempted while the managers start.
  rec.games->connectAtOnce = false;  // not connected yet when DataManager starts
  Place(false);
  engine->Frame();
  EXPECT_TRUE(rec.games->submissions.empty());
  EXPECT_TRUE(data().needToSubmitScore);
  // 11 seconds beats the 10 saved before the relaunch, which makes it a high score; it reaches the
  // board as 11000 milliseconds.
  data().levelScore = 11.0f;  // a new high score submits itself and clears the flag
  data().GameOver(0);
  engine->RunFrames(2);
  ASSERT_EQ(rec.games->submissions.size(), 1u);
  EXPECT_EQ(rec.games->submissions[0].second, 11000);
  EXPECT_FALSE(data().needToSubmitScore);
}

TEST_F(GameServicesTest, TheLeaderboardButtonOnlyConnectsWhileNotConnected) {
  rec = testing::InstallRecorders();
  rec.games->connectSucceeds = false;
  Place(false);
  engine->Frame();
  // The rest of the test means something only if the first attempt, made at start-up, has failed.
  ASSERT_FALSE(gs().IsConnected());
  rec.games->connectSucceeds = true;
  gs().ShowLeaderBoard();
  // One call came from the start-up and one from the button. That press does not go on to open the
  // board, even though the connection will succeed.
  EXPECT_EQ(rec.games->connectCalls, 2);
  EXPECT_TRUE(rec.games->shownLeaderboards.empty());
  // The result of the second attempt arrives in this frame, so the next press finds a connection
  // and shows the board without a third call.
  engine->Frame();
  gs().ShowLeaderBoard();
  EXPECT_EQ(rec.games->connectCalls, 2);
  EXPECT_EQ(rec.games->shownLeaderboards, std::vector<std::string>{StaticConfig::LEADERBOARD_ID});
}

TEST_F(GameServicesTest, TheLeaderboardScreenShowsTheTopTenWithThePlayersBestAndClosesWithEscape) {
  services::DesktopOptions options;
  options.playerName = "me";
  services::Services::Get().Configure(options);
  // Writes the same file that the desktop back end reads, so the board is filled before the
  // managers exist.
  services::LocalLeaderboard board(dataDir / "leaderboard.json");
  // The rivals get 100000 to 113000, submitted from worst to best, so the order on the screen must
  // come from sorting. Six of them, 108000 and up, beat the player's 107500, which puts the player
  // seventh, at row index 6. Of the 15 entries only ten may show.
  for (int i = 0; i < 14; ++i)
    board.Submit(StaticConfig::LEADERBOARD_NAME, {"rival", 100000 + 1000 * i, "2026-12-24T09:00:00Z"});
  board.Submit(StaticConfig::LEADERBOARD_NAME, {"me", 107500, "2026-12-24T10:00:00Z"});
  Place(false);
  engine->Frame();
  gs().ShowLeaderBoard();
  engine->Frame();
  LeaderboardScreen* screen = LeaderboardScreen::Open();
  ASSERT_NE(screen, nullptr);
  std::vector<std::string> rows = screen->RowTexts();
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows[0], "1.  rival  01:53.00");
  EXPECT_EQ(rows[6], "7.  me  01:47.50");
  EXPECT_EQ(screen->highlightedRow, 6);
  EXPECT_EQ(screen->FooterText(), "");
  engine::Input::state().InjectKey(engine::KeyCode::Escape, true);
  engine->Frame();
  // An injected key stays down until it is released, so it is let go before anything else can
  // react to it.
  engine::Input::state().InjectKey(engine::KeyCode::Escape, false);
  EXPECT_EQ(LeaderboardScreen::Open(), nullptr);

  // A best below the top ten is not highlighted in the rows but named under them.
  services::LeaderboardPage page;
  page.player = "me";
  for (int i = 0; i < 15; ++i)
    page.entries.push_back({i == 12 ? "me" : "rival", 90000 - 1000 * i, "2026-12-24T09:00:00Z"});
  // The index counts from zero: entry 12 is shown as #13, and its score of 90000 - 12 x 1000 =
  // 78000 milliseconds reads 01:18.00.
  page.playerBest = 12;
  LeaderboardScreen& again = LeaderboardScreen::Show(gs().gameObject(), page);
  EXPECT_EQ(again.highlightedRow, -1);
  EXPECT_EQ(again.FooterText(), "Your best: #13  01:18.00");
}

TEST_F(GameServicesTest, EscapeClosesTheLeaderboardAndLeavesTheLevelSelectionOpen) {
  // Launches the whole game instead of placing single managers, because the real menu has to be
  // there to compete for the Escape key.
  ASSERT_TRUE(Launch(*engine, {}));
  engine->RunFrames(3);
  MenuGUIManager* menu = MenuGUIManager::instance();
  ASSERT_NE(menu, nullptr);
  menu->ShowGUI(GUIState::LevelSelection);
  gs().ShowLeaderBoard();
  engine->RunFrames(2);
  ASSERT_NE(LeaderboardScreen::Open(), nullptr);
  engine::Input::state().InjectKey(engine::KeyCode::Escape, true);
  engine->Frame();
  engine::Input::state().InjectKey(engine::KeyCode::Escape, false);
  // A further frame after the release gives the menu the chance to react late; it must still be on
  // the level selection, since one press closes only the topmost screen.
  engine->Frame();
  EXPECT_EQ(LeaderboardScreen::Open(), nullptr);
  EXPECT_EQ(menu->CurrentScreen(), GUIState::LevelSelection);
}

TEST_F(GameServicesTest, ThePluginShareEndsOnRealTimeWhileThePauseHoldsTheGame) {
  Place();
  // With the game's time stopped, a wait measured in game time would never end.
  engine::Time::SetTimeScale(0.0f);
  gs().ShareScreehshot();
  EXPECT_TRUE(gs().IsShareLoading());
  gs().ShareScreehshot();  // ignored while the first is prepared
  engine->Frame();
  ASSERT_EQ(rec.share->intents.size(), 1u);
  const services::ShareIntent& intent = rec.share->intents[0];
  EXPECT_EQ(intent.subject, "Tidewing: Air Combat");
  EXPECT_EQ(intent.text, "Nice! New high score!");
  EXPECT_TRUE(intent.packageFilter.empty());
  ASSERT_TRUE(intent.image);
  EXPECT_EQ(rec.ads->Count("banner.hide"), 1);
  // 32 frames at 60 a second are about 0.53 seconds, just past the half second.
  engine->RunFrames(32);  // half a second of real time
  EXPECT_FALSE(gs().IsShareLoading());
  EXPECT_EQ(rec.ads->Count("banner.show"), 0);  // this share does not bring the banner back
  // The time scale is set through a static call and not through this test's objects, so the test
  // puts it back itself.
  engine::Time::SetTimeScale(1.0f);
}

}  // namespace
}  // namespace tidewing
