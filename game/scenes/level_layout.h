// Level layouts: the JSON files under assets/levels/ that a designer edits without rebuilding, read and checked.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace tidewing {

struct LevelProp {
  std::string model;                 // resource path under Models/ (e.g. "Island_1")
  engine::Vector3 position{0.0f};
  engine::Vector3 scale{1.0f};
  float yaw = 0.0f;                  // degrees
  bool obstacle = true;              // buildings: a solid volume on the building layer
};

struct LevelTurret {
  engine::Vector3 position{0.0f};
  std::vector<std::string> targets{"Player"};  // tags it attacks, in order
};

// The level's light and air: the sky's colours, the haze toward the horizon, the sun and the clouds.
struct LevelSky {
  engine::Color zenith{0.16f, 0.4f, 0.78f, 1.0f};
  engine::Color horizon{0.62f, 0.8f, 0.95f, 1.0f};
  engine::Color haze{0.66f, 0.8f, 0.92f, 1.0f};  // also the sky below the horizon
  float hazeStart = 120.0f;                      // metres from the camera
  float hazeEnd = 650.0f;
  engine::Color sunColor{1.0f, 0.96f, 0.88f, 1.0f};
  float sunIntensity = 1.1f;
  float sunPitch = 55.0f;                        // degrees below the horizontal the light travels
  float sunYaw = -35.0f;
  int clouds = 10;
  engine::Color cloudColor{1.0f, 1.0f, 1.0f, 0.9f};
};

struct LevelLayout {
  std::string sceneName;             // "Level1"
  std::string title;                 // shown in the menu
  int number = 1;                    // level id of the progress store
  int price = 0;                     // credits to unlock; 0 for the free level
  engine::Vector2 halfSize{150.0f};  // the play area: x and z from -half to +half
  float ceiling = 40.0f;             // the boundary's top
  engine::Color oceanColor{0.05f, 0.22f, 0.38f, 1.0f};
  engine::Color ambient{0.45f, 0.5f, 0.6f, 1.0f};
  LevelSky sky;
  std::string buildingTexture = "Building";  // under Textures/
  engine::Color islandColor{1.0f, 1.0f, 1.0f, 1.0f};
  engine::Color rockColor{1.0f, 1.0f, 1.0f, 1.0f};
  engine::Vector3 playerSpawn{0.0f};
  std::vector<engine::Vector3> enemySpawns;
  std::vector<engine::Vector3> safePoints;
  std::vector<LevelProp> islands;
  std::vector<LevelProp> buildings;
  std::vector<LevelProp> rocks;
  std::vector<LevelTurret> turrets;
};

// What a level file may hold. Larger values or longer lists make a file that is refused: a level is played, not
// stalled, so every number is finite and every list short.
struct LevelLimits {
  static constexpr size_t kMaxFileBytes = 1u << 20;
  static constexpr size_t kMaxEnemySpawns = 64;
  static constexpr size_t kMaxSafePoints = 256;
  static constexpr size_t kMaxTurrets = 64;
  static constexpr size_t kMaxTurretTargets = 8;  // tags one turret attacks
  static constexpr size_t kMaxProps = 512;             // islands, buildings and rocks, each
  static constexpr float kMaxCoordinate = 10000.0f;    // any position, either sign
  static constexpr float kMaxHalfSize = 5000.0f;       // the play area's half size (above 10)
  static constexpr float kMaxCeiling = 1000.0f;        // the ceiling (above 1)
  static constexpr float kMaxScale = 1000.0f;          // a prop's scale (above 0)
  static constexpr float kMaxYaw = 3600.0f;            // degrees, either sign
  static constexpr size_t kMaxTextLength = 128;
  static constexpr int kMaxClouds = 32;
  static constexpr float kMaxHaze = 5000.0f;           // haze distances (above 0)        // scene name, title, model name
};

// Scene names the game itself uses; a level cannot take one.
bool IsReservedSceneName(const std::string& name);

// Parses and checks a layout. On any problem returns nothing and sets `error` to one line that names the file
// and the problem.
std::optional<LevelLayout> ParseLevelLayout(const std::string& text, const std::string& fileName, std::string& error);
std::optional<LevelLayout> LoadLevelLayout(const std::string& path, std::string& error);

// Every level file in assets/levels, sorted by level number; files that fail to load are logged and left out,
// each problem once per process however often the levels are listed. A file whose scene name is reserved, or
// whose scene name or level number an earlier file (in file name order) already took, is left out too.
std::vector<LevelLayout> LoadAllLevelLayouts();

}  // namespace tidewing
