/*
 * Defines the account settings as mutable strings with built-in values and overwrites them from
 * settings.json. LoadSettings gives up early if the file does not open or does not parse to an
 * object; after that it reads each key on its own, so one bad field does not hold back the others.
 */
#include "game/core/static_config.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/io/resources.h"

namespace tidewing {

std::string StaticConfig::FACEBOOK_URL = "https://www.facebook.com/tidewing.game";
std::string StaticConfig::TWITTER_URL = "https://twitter.com/tidewing_game";
std::string StaticConfig::STORE_URL = "market://search?q=pub:Tidewing Studio";
std::string StaticConfig::APP_URL = "market://details?id=com.tidewing.aircombat";
std::string StaticConfig::STORE_WEB_URL = "https://play.google.com/store/search?q=pub:Tidewing%20Studio";
std::string StaticConfig::APP_WEB_URL = "https://play.google.com/store/apps/details?id=com.tidewing.aircombat";
std::string StaticConfig::LEADERBOARD_ID = "CgkI000000000EAIQA";
std::string StaticConfig::MY_BANNERS_AD_UNIT_ID = "ca-app-pub-0000000000000000/0000000000";
std::string StaticConfig::MY_INTERSTISIALS_AD_UNIT_ID = "ca-app-pub-0000000000000000/1111111111";

bool StaticConfig::LoadSettings() {
  std::filesystem::path file = engine::Resources::AssetFolder() / "settings.json";
  std::ifstream in(file);
  if (!in) {
    engine::Log::Warning("Settings file {} not found; using placeholder settings", file.string());
    return false;
  }
  // The last argument turns exceptions off: malformed text yields a discarded value, which the
  // check below catches along with valid JSON that is not an object, such as [1, 2].
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    engine::Log::Warning("Settings file {} is not a JSON object; using placeholder settings", file.string());
    return false;
  }
  bool complete = true;
  // A missing key and a value of another type, such as a number, are treated alike. Fields that
  // were read stay changed, so a result of false can mean partly loaded.
  auto read = [&](const char* key, std::string& target) {
    auto it = j.find(key);
    if (it != j.end() && it->is_string()) {
      target = it->get<std::string>();
    } else {
      engine::Log::Warning("Settings file {} has no text \"{}\"; keeping the placeholder", file.string(), key);
      complete = false;
    }
  };
  read("FACEBOOK_URL", FACEBOOK_URL);
  read("TWITTER_URL", TWITTER_URL);
  read("STORE_URL", STORE_URL);
  read("APP_URL", APP_URL);
  read("STORE_WEB_URL", STORE_WEB_URL);
  read("APP_WEB_URL", APP_WEB_URL);
  read("LEADERBOARD_ID", LEADERBOARD_ID);
  read("MY_BANNERS_AD_UNIT_ID", MY_BANNERS_AD_UNIT_ID);
  read("MY_INTERSTISIALS_AD_UNIT_ID", MY_INTERSTISIALS_AD_UNIT_ID);
  return complete;
}

}  // namespace tidewing
