// The game's platform services: the games service (leaderboard) and the ad controller. Persistent managers.
// This build records what it is asked to do and logs it; no network is opened.
#pragma once

#include <string>

#include "engine/core/core.h"

namespace tidewing {

class GameServicesManager : public engine::Component {
 public:
  static inline engine::Ref<GameServicesManager> instance;
  void Awake() override;

  // Submits a high score in seconds (as milliseconds) to the leaderboard.
  void SubmitScore(float score);
  int submitCount = 0;
  long long lastSubmittedMilliseconds = -1;
};

class AdmobManager : public engine::Component {
 public:
  static inline engine::Ref<AdmobManager> instance;
  void Awake() override;

  void InitAdmob();
  void ShowSmartTopBanner();
  void HideSmartTopBanner();
  void StartInterstitialAd();

  bool bannerShown = false;
  int bannerShowCount = 0;
  int interstitialCount = 0;
};

}  // namespace tidewing
