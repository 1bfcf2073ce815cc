/*
 * Exercises the house ads service through the UI objects it builds below a host object. Make
 * registers the service, attaches it, supplies two messages and initialises it, in that order.
 * Tests then drive a banner or the full-screen ad and look up the resulting objects by path to
 * read visibility and text, with captured log lines as further evidence. Timing is checked by
 * counting frames at 60 per second.
 */
#include <gtest/gtest.h>

#include "engine/core/core.h"
#include "engine/services/services.h"
#include "engine/ui/ui.h"

namespace engine::services {
namespace {

// Call Make first in a test: it sets host, which the lookup helpers dereference.
class HouseAdsTest : public ::testing::Test {
 protected:
  HouseAds& Make(HouseAds::Options options = {}) {
    auto ads = std::make_unique<HouseAds>(options);
    HouseAds& ref = *ads;
    Services::Get().SetAds(std::move(ads));
    host = &GameObject::Create("_AdmobManager");
    // The host has to survive the scene load in the autoplay test, otherwise the ad would vanish
    // with its parent instead of being closed by the service.
    DontDestroyOnLoad(*host);
    ref.AttachTo(*host);
    // The callback replaces the whole list and returns how many messages it now holds.
    ref.SetHouseAds([](std::vector<HouseAd>& ads) {
      ads = {{"LEVEL 2", "Unlock it", ""}, {"THE SHOP", "New planes", ""}};
      return ads.size();
    });
    ref.Initialize("ca-app-pub-0000000000000000/0000000000");
    return ref;
  }
  GameObject* Part(const char* name) {
    Transform* t = host->transform().Find(std::string("HouseAds/") + name);
    return t ? &t->gameObject() : nullptr;
  }
  // False means either hidden or not there at all, so a test that needs the difference checks Part
  // for null first.
  bool Shown(const char* name) {
    GameObject* o = Part(name);
    return o && o->activeSelf();
  }
  std::string TitleOf(const char* path) {
    Transform* t = host->transform().Find(std::string("HouseAds/") + path);
    return t ? t->gameObject().GetComponent<ui::Text>()->text : "";
  }

  Engine engine;
  GameObject* host = nullptr;
};

TEST_F(HouseAdsTest, TheBannerIsCreatedHiddenAndRotatesThroughTheMessagesOnRefresh) {
  HouseAds& ads = Make();
  std::shared_ptr<Banner> banner = ads.CreateBanner(AdPosition::Top, AdSize::SmartBanner);
  // Set before the first frame, so that the banner does not appear by itself once loaded.
  banner->SetShowOnLoad(false);
  engine.Frame();
  ASSERT_NE(Part("Banner"), nullptr);
  EXPECT_FALSE(Shown("Banner"));
  LogCapture log;
  banner->Show();
  EXPECT_TRUE(Shown("Banner"));
  EXPECT_EQ(TitleOf("Banner/Title"), "LEVEL 2");
  banner->Hide();
  // Refreshing a hidden banner moves on to the next message without showing it. The new title
  // appears with the next Show.
  banner->Refresh();
  EXPECT_FALSE(Shown("Banner"));
  banner->Show();
  EXPECT_EQ(TitleOf("Banner/Title"), "THE SHOP");
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Ads: banner shown (\"LEVEL 2\")", "Ads: banner hidden",
                                                   "Ads: banner refreshed (next: \"THE SHOP\")",
                                                   "Ads: banner shown (\"THE SHOP\")"}));
}

TEST_F(HouseAdsTest, TheFullScreenAdClosesOnlyAfterTwoSecondsOfRealTime) {
  HouseAds& ads = Make();
  engine.Frame();
  Time::SetTimeScale(0.0f);  // a paused game does not hold the ad up
  ads.StartInterstitial();
  EXPECT_TRUE(ads.interstitialShowing());
  auto* close =
      host->transform().Find("HouseAds/Interstitial/Card/Close")->gameObject().GetComponent<ui::Button>();
  engine.RunFrames(60);  // one second
  EXPECT_FALSE(close->interactable);
  // Clicking a button that is not interactable must have no effect, so the ad is still up after
  // one second.
  close->Click();
  EXPECT_TRUE(ads.interstitialShowing());
  // Together with the first 60 this makes 121 frames, or 2.017 s, just past the two-second limit.
  engine.RunFrames(61);
  EXPECT_TRUE(close->interactable);
  LogCapture log;
  close->Click();
  EXPECT_FALSE(ads.interstitialShowing());
  EXPECT_TRUE(log.Contains("Ads: full-screen ad closed"));
  Time::SetTimeScale(1.0f);
}

TEST_F(HouseAdsTest, AutoplayClosesTheAdItselfAndASceneLoadClosesItAtOnce) {
  HouseAds& ads = Make({true, true, 2.0f});
  engine.RegisterScene("Next", [] {});
  ads.StartInterstitial();
  // At 110 frames, 1.83 s, the ad is still up. The next 15 bring it to 2.08 s, past the 2.0 s
  // given in the options, and it closes without a click.
  engine.RunFrames(110);
  EXPECT_TRUE(ads.interstitialShowing());
  engine.RunFrames(15);
  EXPECT_FALSE(ads.interstitialShowing());

  ads.StartInterstitial();
  // Only one frame follows, far less than two seconds, so the scene load and not the timer must
  // have closed the ad.
  engine.LoadScene("Next");  // the player restarted or went to the menu
  engine.Frame();
  EXPECT_FALSE(ads.interstitialShowing());
}

TEST_F(HouseAdsTest, WithAdsOffNothingIsEverShown) {
  // Capturing starts before Make so that a line logged during set-up is caught as well.
  LogCapture log;
  HouseAds& ads = Make({false, false, 2.0f});
  std::shared_ptr<Banner> banner = ads.CreateBanner(AdPosition::Top, AdSize::SmartBanner);
  // CreateBanner still returns a usable object with ads off, so callers need no special case. Show
  // and StartInterstitial then do nothing and log nothing.
  banner->Show();
  ads.StartInterstitial();
  engine.Frame();
  EXPECT_FALSE(Shown("Banner"));
  EXPECT_FALSE(ads.interstitialShowing());
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"Ads: off, no ad will be shown"});
}

}  // namespace
}  // namespace engine::services
