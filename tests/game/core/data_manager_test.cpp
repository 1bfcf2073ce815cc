/*
 * Checks the saved player data: defaults, credits, high score, play count, ad cadence and plane
 * selection. The fixture places the service objects and the data manager, with recorders behind
 * the game services and ads, so a test calls GameOver and then reads what was stored and what was
 * sent. A relaunch places everything again over the same preferences, which separates values that
 * last for one launch from values that are kept.
 */
#include "game/core/data_manager.h"

#include "../game_fixture.h"
#include "../recording_services.h"
#include "game/core/script_utility.h"
#include "game/services/services.h"

namespace tidewing {
namespace {

class DataManagerTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    PlaceServices();
  }
  // The recorders go in before the managers, so calls made at start-up are recorded too; the retry
  // test relies on this.
  void PlaceServices() {
    rec = testing::InstallRecorders();
    engine::GameObject::Create("_GameServices").AddComponent<GameServicesManager>();
    engine::GameObject::Create("_Admob").AddComponent<AdmobManager>();
    engine::GameObject::Create("_Data").AddComponent<DataManager>();
    engine->RunFrames(2);  // Start, then the connection result
  }
  // The recorders are installed anew, so counts read after a relaunch cover the new launch alone.
  void RelaunchWithServices() {
    Relaunch();
    PlaceServices();
  }
  DataManager& data() { return *DataManager::instance; }
  testing::Recorders rec;
};

TEST_F(DataManagerTest, FreshInstallDefaults) {
  EXPECT_EQ(data().GetSelectedPlane(), "Plane_0");
  EXPECT_EQ(data().GetPlaneCost("Plane_0"), -1);
  EXPECT_EQ(data().GetPlaneCost("Plane_3"), 20000);
  EXPECT_EQ(data().GetPlaneCost("NoSuchPlane"), 20000);
  EXPECT_TRUE(data().IsLevelUnlocked(1));
  EXPECT_FALSE(data().IsLevelUnlocked(2));
  EXPECT_EQ(data().GetTotalCredits(), 0);
  EXPECT_EQ(data().GetHighScore(), 0.0f);
  EXPECT_EQ(engine::Preferences::GetInt("PlayCount", 0), 0);
  EXPECT_FALSE(data().GetShowTutorial());
  EXPECT_FALSE(data().needToSubmitScore);
  EXPECT_TRUE(ScriptUtility::GetBool("AudioOn", true));
  EXPECT_FALSE(ScriptUtility::GetBool("ShowTutorial"));
}

TEST_F(DataManagerTest, CreditsNeverGoBelowZero) {
  data().AdjustTotalCredits(300);
  data().AdjustTotalCredits(-500);
  EXPECT_EQ(data().GetTotalCredits(), 0);
}

TEST_F(DataManagerTest, OnlyAStrictlyHigherScoreIsANewHighScore) {
  // The score is in seconds and the leaderboard takes thousandths, so 30.0 is submitted as 30000.
  // The tie submits nothing but still books its credits: 300 + 300 = 600.
  data().levelScore = 30.0f;
  data().GameOver(300);
  ASSERT_EQ(rec.games->submissions.size(), 1u);
  EXPECT_EQ(rec.games->submissions[0], std::make_pair(std::string("leaderboard_high_scores"), int64_t{30000}));
  data().levelScore = 30.0f;  // a tie
  data().GameOver(300);
  EXPECT_EQ(rec.games->submissions.size(), 1u);
  EXPECT_EQ(data().GetHighScore(), 30.0f);
  EXPECT_EQ(data().GetTotalCredits(), 600);
}

TEST_F(DataManagerTest, FullScreenAdEveryFifthRunOfALaunch) {
  for (int run = 1; run <= 6; ++run) {
    data().GameOver(1);
    // Run 5 shows the full-screen ad in place of the banner, so the banner count stays at 4 there
    // and reaches 5 on run 6.
    EXPECT_EQ(rec.ads->Count("interstitial.start"), run >= 5 ? 1 : 0) << "run " << run;
    EXPECT_EQ(rec.ads->Count("banner.show"), run >= 5 ? run - 1 : run) << "run " << run;
  }
  RelaunchWithServices();
  for (int run = 1; run <= 4; ++run) data().GameOver(1);
  EXPECT_EQ(rec.ads->Count("interstitial.start"), 0);  // the cadence restarts with each launch
  EXPECT_EQ(engine::Preferences::GetInt("PlayCount", 0), 10);  // while the total keeps growing
  EXPECT_EQ(data().GetTotalCredits(), 10);
}

TEST_F(DataManagerTest, ASecondCopyDestroysItselfAndTheFirstKeepsItsState) {
  data().GameOver(0);
  engine::Ref<DataManager> first = DataManager::instance;
  engine::GameObject& copy = engine::GameObject::Create("_DataCopy");
  copy.AddComponent<DataManager>();
  engine::Ref<engine::GameObject> copyRef(copy);
  // The extra copy is gone only after a frame has run, so the checks wait for it.
  engine->Frame();
  EXPECT_FALSE(copyRef);
  EXPECT_EQ(DataManager::instance.get(), first.get());
  EXPECT_EQ(data().currentPlayCount, 1);
}

TEST_F(DataManagerTest, PendingSubmissionIsRetriedAtStartUp) {
  rec.games->submitSucceeds = false;
  data().levelScore = 12.5f;
  data().GameOver(0);
  engine->Frame();
  EXPECT_TRUE(data().needToSubmitScore);  // the submission failed
  // The new recorder accepts submissions, so the retry made during start-up succeeds: 12.5 goes
  // out as 12500 and the stored flag is cleared with the one in memory.
  RelaunchWithServices();
  ASSERT_EQ(rec.games->submissions.size(), 1u);
  EXPECT_EQ(rec.games->submissions[0].second, 12500);
  EXPECT_FALSE(data().needToSubmitScore);  // this time it went through
  EXPECT_FALSE(ScriptUtility::GetBool("NeedToSubmitScore"));
}

TEST_F(DataManagerTest, StoredSelectionOutsideThePlanesIsClamped) {
  struct Case {
    const char* stored;
    const char* read;
  };
  // Numbers past either end go to the nearest plane, 10 to 9 and -2 to 0, and one too large for an
  // int still reads as 9. A wrong prefix, a missing number or trailing letters give Plane_0.
  for (Case c : {Case{"Plane_4", "Plane_4"}, {"Plane_9", "Plane_9"}, {"Plane_10", "Plane_9"}, {"Plane_-2", "Plane_0"},
                 {"Plane_007", "Plane_7"}, {"Plane_99999999999999", "Plane_9"}, {"Plane_", "Plane_0"},
                 {"Plane_3x", "Plane_0"}, {"Jet_3", "Plane_0"}, {"", "Plane_0"}}) {
    data().SetSelectedPlane(c.stored);
    EXPECT_EQ(data().GetSelectedPlane(), c.read) << c.stored;
  }
  engine::Preferences::SetInt("SelectedPlane", 5);  // a key of the wrong type reads as the default
  EXPECT_EQ(data().GetSelectedPlane(), "Plane_0");
}

}  // namespace
}  // namespace tidewing
