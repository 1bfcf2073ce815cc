#include "game/services/admob_manager.h"

#include "engine/services/services.h"
#include "game/core/data_manager.h"
#include "game/core/script_utility.h"
#include "game/core/singleton.h"
#include "game/core/static_config.h"
#include "game/scenes/level_layout.h"

namespace tidewing {

namespace services = engine::services;

namespace {

// The level files do not change while the game runs: read once, when the ads start.
const std::vector<LevelLayout>& KnownLevels() {
  static const std::vector<LevelLayout> levels = LoadAllLevelLayouts();
  return levels;
}

}  // namespace

void AdmobManager::Awake() {
  ClaimPersistentInstance(this, instance);
}

void AdmobManager::InitAdmob() {
  if (initialized_) return;
  initialized_ = true;
  KnownLevels();  // parsed during the boot, not at the first ad in play
  services::AdController& ads = services::Services::Get().ads();
  ads.AttachTo(gameObject());
  ads.SetHouseAds(&AdmobManager::HouseAds);
  ads.Initialize(StaticConfig::MY_BANNERS_AD_UNIT_ID);
  ads.SetInterstitialUnitId(StaticConfig::MY_INTERSTISIALS_AD_UNIT_ID);
  InitBanner();
}

void AdmobManager::InitBanner() {
  banner =
      services::Services::Get().ads().CreateBanner(services::AdPosition::Top, services::AdSize::SmartBanner);
  if (banner) banner->SetShowOnLoad(false);
}

void AdmobManager::ShowSmartTopBanner() {
  InitAdmob();
  if (banner) banner->Show();
}

void AdmobManager::HideSmartTopBanner() {
  InitAdmob();
  if (!banner) return;
  banner->Hide();
  banner->Refresh();
}

void AdmobManager::StartInterstitialAd() {
  services::Services::Get().ads().StartInterstitial();
}

void AdmobManager::LoadInterstitialAd() {
  services::Services::Get().ads().LoadInterstitial();
}

std::vector<services::HouseAd> AdmobManager::HouseAds() {
  std::vector<services::HouseAd> ads;
  DataManager* data = DataManager::instance.get();
  const std::vector<LevelLayout>& levels = KnownLevels();
  if (data) {
    for (const LevelLayout& level : levels) {
      if (level.price <= 0 || data->IsLevelUnlocked(level.number)) continue;
      // The nearest locked level is the one worth telling about.
      ads.push_back({"NEW SKIES: " + level.title,
                     "Unlock level " + std::to_string(level.number) + " for " +
                         ScriptUtility::FormatNumber(level.price) + " credits",
                     "UI/Icon_Lock"});
      break;
    }
  }
  ads.push_back(
      {"THE HANGAR IS OPEN",
       "New fighters in the shop: " + ScriptUtility::FormatNumber(StaticConfig::PLANE_COST) + " credits each",
       "UI/Icon_Shop"});
  if (data && data->GetHighScore() > 0.0f) {
    ads.push_back(
        {"BEAT YOUR BEST",
         "Your longest flight: " + ScriptUtility::FormatTime(data->GetHighScore()) + ". One more run?",
         "UI/Icon_Star"});
  }
  ads.push_back({"EVERY KILL PAYS", "Shoot down a fighter for 300 credits", "UI/Icon_Coin"});
  return ads;
}

}  // namespace tidewing
