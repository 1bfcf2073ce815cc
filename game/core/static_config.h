// Game-wide constants: names of tags, layers and objects, prices, score factors, the ad cadence, and the
// maker's account settings (links, leaderboard, ad units), which come from assets/settings.json.
#pragma once

#include <string>

namespace tidewing {

struct StaticConfig {
  static constexpr const char* LEVEL_DATA_TAG = "LevelData";
  static constexpr const char* BUILDING_COLLIDER_LAYER = "BuildingCollider";
  static constexpr const char* ROUND_COLLIDER_LAYER = "RoundCollider";
  static constexpr const char* ENEMY_LAYER = "Enemy";
  static constexpr const char* ENEMY_TAG = "Enemy";
  static constexpr const char* PLAYER_TAG = "Player";
  static constexpr const char* PLAYER_LAYER = "Player";
  static constexpr const char* BULLET_TAG = "Bullet";
  static constexpr const char* INGAME_GUI_OBJECT = "Canvas";
  static constexpr int MAXIMUM_NORMAL_ENEMIES = 5;
  static constexpr int PLANE_COST = 20000;
  static constexpr const char* INIT_PLANE_ID = "Plane_0";
  static constexpr int PLANE_COUNT = 10;  // "Plane_0" to "Plane_9"
  static constexpr int INIT_LEVEL_ID = 1;
  static constexpr float SCORE_TIME_BONUS = 10.0f;
  static constexpr float SCORE_KILLED_BONUS = 300.0f;
  static constexpr const char* LEADERBOARD_NAME = "leaderboard_high_scores";
  static constexpr int PLAY_COUNT_TO_SHOW_ADS = 5;

  // The maker's settings. They hold placeholder values of the right form until Load reads the settings file.
  static std::string FACEBOOK_URL;
  static std::string TWITTER_URL;
  static std::string STORE_URL;
  static std::string APP_URL;
  // Web forms of the two store links, opened where the store's own scheme ("market://") has no handler.
  static std::string STORE_WEB_URL;
  static std::string APP_WEB_URL;
  static std::string LEADERBOARD_ID;
  static std::string MY_BANNERS_AD_UNIT_ID;
  static std::string MY_INTERSTISIALS_AD_UNIT_ID;

  // Reads the settings from the resource "settings" (settings.json in the assets folder). A missing file or
  // field keeps the placeholder and logs one line; returns false then.
  static bool LoadSettings();
};

}  // namespace tidewing
