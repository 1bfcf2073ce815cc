/*
 * Keeps lasting progress in the preference store under fixed keys and the run's counters in
 * members. Getters read the store on each call, so they see what a setter or GameOver has just
 * written without a cached copy to refresh. Start grants the starting plane and level and repeats
 * a pending score submission; Reset clears the run's counters, and GameOver books their result.
 */
#include "game/core/data_manager.h"

#include <algorithm>
#include <climits>

#include "engine/io/io.h"
#include "game/core/script_utility.h"
#include "game/core/singleton.h"
#include "game/core/static_config.h"
#include "game/services/services.h"

namespace tidewing {

using engine::Preferences;

void DataManager::Awake() { ClaimPersistentInstance(this, instance); }

void DataManager::Start() {
  // A second copy that is not the shared instance must not submit the score or touch the store
  // again.
  if (instance.get() != this) return;
  needToSubmitScore = ScriptUtility::GetBool("NeedToSubmitScore");
  if (needToSubmitScore) ReSubmitScore();
  // Granting sets the owned flag to 1, so repeating it at each start changes nothing for a player
  // who already has both.
  PurchasePlane(StaticConfig::INIT_PLANE_ID);
  PurchaseLevel(StaticConfig::INIT_LEVEL_ID);
  currentPlayCount = 0;
}

std::string DataManager::GetSelectedPlane() const {
  // A stored id outside "Plane_0".."Plane_9" (an older or edited store) reads as the nearest plane, so the
  // shop and the level always find a plane and a skin for it.
  std::string id = Preferences::GetString("SelectedPlane", StaticConfig::INIT_PLANE_ID);
  const std::string prefix = "Plane_";
  if (id.compare(0, prefix.size(), prefix) != 0) return StaticConfig::INIT_PLANE_ID;
  std::string digits = id.substr(prefix.size());
  // The sign is split off so that the digit check still applies: "Plane_-3" becomes "Plane_0",
  // while "Plane_-x" falls back to the initial plane.
  bool negative = !digits.empty() && digits[0] == '-';
  if (negative) digits.erase(0, 1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return StaticConfig::INIT_PLANE_ID;
  if (negative) return "Plane_0";
  // Leading zeros go but one digit stays: "007" becomes "7" and "000" becomes "0". Without this,
  // zeros would count toward the length test below.
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
  // Long digit strings are past the last plane whatever their value.
  int index = digits.size() > 3 ? StaticConfig::PLANE_COUNT - 1 : std::stoi(digits);
  // At most three digits reach stoi, so it cannot overflow; an index past the end, such as 12,
  // comes back as the last plane.
  return prefix + std::to_string(std::clamp(index, 0, StaticConfig::PLANE_COUNT - 1));
}
void DataManager::SetSelectedPlane(const std::string& id) { Preferences::SetString("SelectedPlane", id); }

int DataManager::GetPlaneCost(const std::string& id) const {
  return Preferences::GetInt(PlanePurchasedKey(id), 0) == 1 ? -1 : StaticConfig::PLANE_COST;
}
void DataManager::PurchasePlane(const std::string& id) { Preferences::SetInt(PlanePurchasedKey(id), 1); }

int DataManager::GetSelectedLevel() const { return Preferences::GetInt("SelectedLevel", 1); }
void DataManager::SetSelectedLevel(int id) { Preferences::SetInt("SelectedLevel", id); }

bool DataManager::IsLevelUnlocked(int id) const { return Preferences::GetInt(LevelPurchasedKey(id), 0) == 1; }
void DataManager::PurchaseLevel(int id) { Preferences::SetInt(LevelPurchasedKey(id), 1); }

float DataManager::GetHighScore() const { return Preferences::GetFloat("HighScore", 0.0f); }
int DataManager::GetTotalCredits() const { return Preferences::GetInt("Credits", 0); }

void DataManager::AdjustTotalCredits(int amount) {
  // Added in 64 bits, because an int sum could overflow before the clamp. A balance of 50 with an
  // amount of -80 ends at 0.
  long long total = static_cast<long long>(GetTotalCredits()) + amount;
  Preferences::SetInt("Credits", static_cast<int>(std::clamp(total, 0LL, static_cast<long long>(INT_MAX))));
}

void DataManager::GameOver(int finalCredits) {
  // A score equal to the record is neither stored nor submitted again.
  if (levelScore > GetHighScore()) {
    Preferences::SetFloat("HighScore", levelScore);
    if (GameServicesManager* gs = GameServicesManager::instance.get()) gs->SubmitScore(levelScore);
  }
  // The balance never wraps around: a total past the integer range stays at the largest value.
  long long credits = static_cast<long long>(GetTotalCredits()) + finalCredits;
  Preferences::SetInt("Credits", static_cast<int>(std::clamp(credits, 0LL, static_cast<long long>(INT_MAX))));
  int playCount = Preferences::GetInt("PlayCount", 0);
  ++currentPlayCount;
  Preferences::SetInt("PlayCount", playCount + 1);
  AdmobManager* ads = AdmobManager::instance.get();
  // With a threshold of n, runs 1 to n - 1 ask for the banner and run n for the full-screen ad,
  // then the count starts over. This counter lives in memory and restarts with the program, unlike
  // the stored PlayCount.
  if (currentPlayCount < StaticConfig::PLAY_COUNT_TO_SHOW_ADS) {
    if (ads) ads->ShowSmartTopBanner();
  } else {
    if (ads) ads->StartInterstitialAd();
    currentPlayCount = 0;
  }
}

void DataManager::ReSubmitScore() {
  if (GameServicesManager* gs = GameServicesManager::instance.get()) gs->SubmitScore(GetHighScore());
}

void DataManager::NoteToSubmitScore(bool value) {
  // Member and store change together, so the next start sees the same pending state.
  needToSubmitScore = value;
  ScriptUtility::SetBool("NeedToSubmitScore", value);
}

bool DataManager::GetShowTutorial() const { return ScriptUtility::GetBool("ShowTutorial"); }
void DataManager::SetShowTutorial(bool value) { ScriptUtility::SetBool("ShowTutorial", value); }

void DataManager::Reset() {
  // currentPlayCount is left alone because it has to count across runs.
  levelScore = 0.0f;
  levelEnemiesKilled = 0;
}

}  // namespace tidewing
