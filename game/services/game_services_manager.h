// The games service: signs in at start-up, submits the high score to the leaderboard (a score that cannot be
// submitted stays pending in DataManager), opens the leaderboard screen, shares a screenshot through the
// services' share sheet, and tells the menu when a share is being prepared. Persistent manager.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/core.h"
#include "engine/services/games_service.h"

namespace tidewing {

class GameServicesManager : public engine::Component {
 public:
  static inline engine::Ref<GameServicesManager> instance;

  // Gate of StartInterstitialAd; nothing in the game raises it.
  int countPlaying = 0;
  bool isShareLoading = false;
  bool IsShareLoading() const { return isShareLoading; }
  void SetIsShareLoading(bool value) { isShareLoading = value; }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void ConnectPlayServices();
  void ActionConnectionResultReceived(const engine::services::ConnectionResult& result);
  // Connected: opens the leaderboard. Otherwise only connects; a later press opens it.
  void ShowLeaderBoard();
  // `score` in seconds; sent as milliseconds (LeaderboardScore).
  void SubmitScore(float score);
  void OnScoreSubmited(const engine::services::ScoreResult& result);
  void ShareScreehshot();
  void ClearDefaultAccount();
  void StartInterstitialAd();
  void ShowSmartTopBanner();
  void HideSmartTopBanner();
  bool IsConnected() const;

  // Seconds times 1000 in single precision, rounded to the nearest integer with ties to even:
  // 12.3456 s gives 12346, 60.0005 s (60000.5 in single precision) gives 60000.
  static int64_t LeaderboardScore(float seconds);

 private:
  engine::Routine TakeScreenshotAndShare();
  std::vector<int> subscriptions_;
};

}  // namespace tidewing
