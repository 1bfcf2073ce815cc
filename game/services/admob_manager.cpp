/*
 * Runs the banner and the full-screen ads through the engine's ad controller, and writes the
 * game's own messages for the house ads. InitAdmob does the set-up once; showing or hiding the
 * banner runs it first, while the two interstitial calls go straight to the controller without it.
 * The controller is given HouseAds as a callback, which fills the caller's list from the level
 * files and the player's saved data.
 */
#include "game/services/admob_manager.h"

#include <charconv>

#include "engine/services/services.h"
#include "engine/ui/ui.h"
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
  // The callback is static: it finds the saved data through DataManager::instance and needs no
  // manager object.
  ads.SetHouseAds(&AdmobManager::HouseAds);
  // Their icons are read now, not the first time an ad shows one in play.
  for (const char* icon : {"UI/Icon_Lock", "UI/Icon_Shop", "UI/Icon_Star", "UI/Icon_Coin"})
    adIcons_.push_back(engine::ui::LoadSprite(icon));
  ads.Initialize(StaticConfig::MY_BANNERS_AD_UNIT_ID);
  ads.SetInterstitialUnitId(StaticConfig::MY_INTERSTISIALS_AD_UNIT_ID);
  InitBanner();
}

void AdmobManager::InitBanner() {
  banner =
      services::Services::Get().ads().CreateBanner(services::AdPosition::Top, services::AdSize::SmartBanner);
  // Loading alone must not put the banner on the screen; it waits for ShowSmartTopBanner.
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

size_t AdmobManager::HouseAds(std::vector<services::HouseAd>& ads) {
  // Written into the slots' strings, which keep their room between calls.
  size_t count = 0;
  // Takes over a slot left by an earlier call and grows the list only when count has reached its
  // end. The growth may move the elements, so a returned reference is good only until the next
  // slot is taken: finish one message before starting another.
  auto slot = [&](const char* title, const char* image) -> services::HouseAd& {
    if (count == ads.size()) ads.emplace_back();
    services::HouseAd& ad = ads[count++];
    ad.title.assign(title);
    ad.text.clear();
    ad.image.assign(image);
    return ad;
  };
  // Writes through a stack buffer, so no temporary string is made. The longest 32-bit value,
  // -2147483648, needs 11 of the 16 characters.
  auto number = [](std::string& out, int value) {
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
  };
  DataManager* data = DataManager::instance.get();
  const std::vector<LevelLayout>& levels = KnownLevels();
  if (data) {
    for (const LevelLayout& level : levels) {
      // Levels without a positive price are passed over, and the first match in the order of the
      // list wins.
      if (level.price <= 0 || data->IsLevelUnlocked(level.number)) continue;
      // The nearest locked level is the one worth telling about.
      services::HouseAd& ad = slot("NEW SKIES: ", "UI/Icon_Lock");
      ad.title.append(level.title);
      ad.text.append("Unlock level ");
      number(ad.text, level.number);
      ad.text.append(" for ").append(ScriptUtility::FormatNumber(level.price)).append(" credits");
      break;
    }
  }
  slot("THE HANGAR IS OPEN", "UI/Icon_Shop")
      .text.append("New fighters in the shop: ")
      .append(ScriptUtility::FormatNumber(StaticConfig::PLANE_COST))
      .append(" credits each");
  if (data && data->GetHighScore() > 0.0f) {
    slot("BEAT YOUR BEST", "UI/Icon_Star")
        .text.append("Your longest flight: ")
        .append(ScriptUtility::FormatTime(data->GetHighScore()))
        .append(". One more run?");
  }
  slot("EVERY KILL PAYS", "UI/Icon_Coin").text.append("Shoot down a fighter for 300 credits");
  // Slots past count may still hold messages from an earlier call, so the caller must read no
  // further. Without a DataManager the count is 2; with a locked priced level and a high score it
  // is 4.
  return count;
}

}  // namespace tidewing
