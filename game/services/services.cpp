/*
 * Stands in for the games and ad services with local bookkeeping: a submitted score is converted,
 * counted and logged, and the ad calls only change a flag or counters.
 */
#include "game/services/services.h"

#include <cmath>

#include "game/core/singleton.h"

namespace tidewing {

void GameServicesManager::Awake() { ClaimPersistentInstance(this, instance); }

void GameServicesManager::SubmitScore(float score) {
  ++submitCount;
  // Widened to double before scaling, then rounded to the nearest millisecond: 12.3456 s becomes
  // 12346.
  lastSubmittedMilliseconds = static_cast<long long>(std::llround(static_cast<double>(score) * 1000.0));
  engine::Log::Info("Leaderboard: score {} ms recorded locally", lastSubmittedMilliseconds);
}

void AdmobManager::Awake() { ClaimPersistentInstance(this, instance); }
void AdmobManager::InitAdmob() {}
void AdmobManager::ShowSmartTopBanner() {
  bannerShown = true;
  ++bannerShowCount;
}
void AdmobManager::HideSmartTopBanner() { bannerShown = false; }
void AdmobManager::StartInterstitialAd() { ++interstitialCount; }

}  // namespace tidewing
