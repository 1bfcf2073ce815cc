// The ads: one banner across the top, shown over the game-over screen and hidden when the player leaves it or
// shares, and full-screen ads on the run-end cadence of DataManager. The game never waits for an ad.
// Persistent manager; the desktop's house ads are drawn under its object.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/core.h"
#include "engine/render/texture.h"
#include "engine/services/ads.h"

namespace tidewing {

class AdmobManager : public engine::Component {
 public:
  static inline engine::Ref<AdmobManager> instance;
  std::shared_ptr<engine::services::Banner> banner;

  void Awake() override;

  // Once, by the boot loader; later calls do nothing. A level started from the command line has had no
  // loader: the first ad call sets the ads up then.
  void InitAdmob();
  void InitBanner();
  void ShowSmartTopBanner();
  // Hides the banner and has it fetch a new ad for its next showing.
  void HideSmartTopBanner();
  void StartInterstitialAd();
  void LoadInterstitialAd();

  // The game's own messages for the house ads: locked levels, the shop, the best time.
  // Fills the first slots of `ads` (see AdController::SetHouseAds) and gives how many.
  static size_t HouseAds(std::vector<engine::services::HouseAd>& ads);

 private:
  bool initialized_ = false;
  std::vector<std::shared_ptr<engine::Texture>> adIcons_;  // held, so that no scene change lets them go
};

}  // namespace tidewing
