/*
 * Reads level files written as JSON into LevelLayout values and refuses a file whose content
 * breaks the limits. LoadAllLevelLayouts walks the folder and hands each file to LoadLevelLayout,
 * which reads the text and passes it to ParseLevelLayout. There a Reader checks one field after
 * another, and the first failure ends the parse with a message in the shared `error` string.
 * Absent optional fields keep the values a fresh LevelLayout starts with. Positions of spawns are
 * compared with the play area last, since that needs the half size and the ceiling already read.
 */
#include "game/scenes/level_layout.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <set>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/io/io.h"
#include "engine/io/resources.h"
#include "game/scenes/boot_builder.h"

namespace tidewing {
namespace {

using nlohmann::json;

// Holds references to the parsed document and to the caller's error string, so both must outlive
// it. Its methods return false after recording a failure, and true when a field was accepted or
// may be absent.
struct Reader {
  const json& root;
  std::string file;
  std::string& error;

  // Keeps the first message and ignores later ones, so the text names the original cause. It
  // relies on `error` being empty when parsing starts. The constant false result lets a check
  // report and give up in one return statement.
  bool Fail(const std::string& what) {
    if (error.empty()) error = "Level file " + file + ": " + what;
    return false;
  }

  // A number in [low, high] (or (low, high] when `openLow`); NaN, infinities and 1e300 fail every test.
  bool Number(const json& v, const std::string& field, float low, float high, bool openLow, float& out) {
    if (!v.is_number()) return Fail("\"" + field + "\" must be a number");
    // Range tests run on the double, before narrowing to float, so a value too large for a float
    // is refused here and does not reach the cast.
    double d = v.get<double>();
    bool ok = std::isfinite(d) && (openLow ? d > low : d >= low) && d <= high;
    if (!ok) {
      return Fail(fmt::format("\"{}\" must be a number in {}{}, {}]", field, openLow ? "(" : "[", low, high));
    }
    out = static_cast<float>(d);
    return true;
  }

  // Each coordinate may lie anywhere from -kMaxCoordinate to kMaxCoordinate, both ends included.
  // Components are written as they pass, so after a failure `out` may be half filled and must not
  // be used.
  bool Vec3(const json& v, const std::string& field, engine::Vector3& out) {
    if (!v.is_array() || v.size() != 3) return Fail("\"" + field + "\" must be an array of 3 numbers");
    for (int i = 0; i < 3; ++i) {
      if (!v[static_cast<size_t>(i)].is_number()) return Fail("\"" + field + "\" must be an array of 3 numbers");
      double d = v[static_cast<size_t>(i)].get<double>();
      if (!std::isfinite(d) || std::fabs(d) > LevelLimits::kMaxCoordinate) {
        return Fail(fmt::format("\"{}\" holds a number that is not finite or beyond {}", field,
                                LevelLimits::kMaxCoordinate));
      }
      out[i] = static_cast<float>(d);
    }
    return true;
  }

  // Runs before a list's entries are read, so an oversized list is refused without building
  // anything from it. A list of exactly `most` entries passes.
  bool Capped(const json& list, const char* field, size_t most) {
    if (list.size() > most) {
      return Fail(fmt::format("\"{}\" holds {} entries, at most {} are allowed", field, list.size(), most));
    }
    return true;
  }

  // Out-of-range components are clamped where the other readers would refuse them: [2, -1, 0.5]
  // becomes red 1, green 0, blue 0.5, and alpha stays 1 because no fourth number was given.
  bool Color(const json& v, const std::string& field, engine::Color& out) {
    if (!v.is_array() || (v.size() != 3 && v.size() != 4)) return Fail("\"" + field + "\" must be 3 or 4 numbers");
    out.a = 1.0f;
    for (size_t i = 0; i < v.size(); ++i) {
      if (!v[i].is_number() || !std::isfinite(v[i].get<double>())) {
        return Fail("\"" + field + "\" must be 3 or 4 numbers");
      }
      out[static_cast<int>(i)] = static_cast<float>(std::clamp(v[i].get<double>(), 0.0, 1.0));
    }
    return true;
  }

  // The whole object and every field in it are optional. The two lambdas treat an absent field as
  // success and leave the sky's present value alone, while a field that is there must pass its
  // check.
  bool Sky(LevelSky& sky) {
    auto it = root.find("sky");
    if (it == root.end()) return true;
    if (!it->is_object()) return Fail("\"sky\" must be an object");
    const json& o = *it;
    auto color = [&](const char* f, engine::Color& out) {
      auto c = o.find(f);
      return c == o.end() || Color(*c, std::string("sky.") + f, out);
    };
    auto number = [&](const char* f, float low, float high, bool openLow, float& out) {
      auto n = o.find(f);
      return n == o.end() || Number(*n, std::string("sky.") + f, low, high, openLow, out);
    };
    // Number writes floats, so the integer cloud count takes a detour through this variable.
    // Starting from the present count means an absent field converts back to the same number.
    float clouds = static_cast<float>(sky.clouds);
    if (!color("zenith", sky.zenith) || !color("horizon", sky.horizon) || !color("haze", sky.haze) ||
        !color("sunColor", sky.sunColor) || !color("cloudColor", sky.cloudColor) ||
        !number("hazeStart", 0.0f, LevelLimits::kMaxHaze, false, sky.hazeStart) ||
        !number("hazeEnd", 0.0f, LevelLimits::kMaxHaze, true, sky.hazeEnd) ||
        !number("sunIntensity", 0.0f, 4.0f, false, sky.sunIntensity) ||
        !number("sunPitch", 1.0f, 90.0f, false, sky.sunPitch) ||
        !number("sunYaw", -LevelLimits::kMaxYaw, LevelLimits::kMaxYaw, false, sky.sunYaw) ||
        !number("clouds", 0.0f, static_cast<float>(LevelLimits::kMaxClouds), false, clouds)) {
      return false;
    }
    // Compares the values after merging, so a file that gives just one of the two is checked
    // against the default of the other. Equal distances fail too, which keeps the haze range wider
    // than zero.
    if (sky.hazeEnd <= sky.hazeStart) return Fail("\"sky.hazeEnd\" must lie beyond \"sky.hazeStart\"");
    // The cast drops the fraction: 3.7 clouds become 3.
    sky.clouds = static_cast<int>(clouds);
    return true;
  }

  // `minimum` decides whether the field is required. With 0 an absent field is fine and leaves
  // `out` as it was; with 1 both an absent field and an empty array are errors.
  bool Points(const char* field, std::vector<engine::Vector3>& out, size_t minimum, size_t most) {
    auto it = root.find(field);
    if (it == root.end()) {
      if (minimum == 0) return true;
      return Fail(std::string("missing \"") + field + "\"");
    }
    if (!it->is_array()) return Fail(std::string("\"") + field + "\" must be an array of points");
    if (!Capped(*it, field, most)) return false;
    for (size_t i = 0; i < it->size(); ++i) {
      engine::Vector3 p;
      // The index goes into the field name, so a bad third entry is reported as, for example,
      // "enemySpawns[2]".
      if (!Vec3((*it)[i], std::string(field) + "[" + std::to_string(i) + "]", p)) return false;
      out.push_back(p);
    }
    if (out.size() < minimum) {
      return Fail(std::string("\"") + field + "\" needs at least " + std::to_string(minimum) + " points");
    }
    return true;
  }

  // Each turret is a point, or {"position": point, "targets": [tags]} to choose what it attacks.
  bool Turrets(std::vector<LevelTurret>& out) {
    auto it = root.find("turrets");
    if (it == root.end()) return true;
    if (!it->is_array()) return Fail("\"turrets\" must be an array");
    if (!Capped(*it, "turrets", LevelLimits::kMaxTurrets)) return false;
    for (size_t i = 0; i < it->size(); ++i) {
      const json& t = (*it)[i];
      std::string name = "turrets[" + std::to_string(i) + "]";
      LevelTurret turret;
      // Anything that is not an object is taken as the short form and goes to Vec3, so a string or
      // a lone number here yields the message about an array of 3 numbers.
      if (!t.is_object()) {
        if (!Vec3(t, name, turret.position)) return false;
        out.push_back(std::move(turret));
        continue;
      }
      auto pos = t.find("position");
      if (pos == t.end()) return Fail("\"" + name + "\" needs a \"position\"");
      if (!Vec3(*pos, name + ".position", turret.position)) return false;
      if (auto targets = t.find("targets"); targets != t.end()) {
        if (!targets->is_array() || targets->empty())
          return Fail("\"" + name + ".targets\" must be a list of tags");
        if (!Capped(*targets, (name + ".targets").c_str(), LevelLimits::kMaxTurretTargets)) return false;
        // A given list replaces the targets a new LevelTurret starts with; without this the tags
        // would be appended to them. Turrets with no "targets" field keep those starting values.
        turret.targets.clear();
        for (const json& tag : *targets) {
          if (!tag.is_string() || tag.get<std::string>().empty() ||
              tag.get<std::string>().size() > LevelLimits::kMaxTextLength) {
            return Fail("\"" + name + ".targets\" must be a list of tags");
          }
          turret.targets.push_back(tag.get<std::string>());
        }
      }
      out.push_back(std::move(turret));
    }
    return true;
  }

  // `obstacleDefault` is what an entry gets when it has no "obstacle" field of its own; the caller
  // passes true for buildings and false for islands and rocks.
  bool Props(const char* field, std::vector<LevelProp>& out, bool obstacleDefault) {
    auto it = root.find(field);
    if (it == root.end()) return true;
    if (!it->is_array()) return Fail(std::string("\"") + field + "\" must be an array");
    if (!Capped(*it, field, LevelLimits::kMaxProps)) return false;
    for (size_t i = 0; i < it->size(); ++i) {
      const json& p = (*it)[i];
      std::string name = std::string(field) + "[" + std::to_string(i) + "]";
      if (!p.is_object()) return Fail("\"" + name + "\" must be an object");
      LevelProp prop;
      prop.obstacle = obstacleDefault;
      auto model = p.find("model");
      if (model == p.end() || !model->is_string() || model->get<std::string>().empty()) {
        return Fail("\"" + name + "\" needs a \"model\" name");
      }
      prop.model = model->get<std::string>();
      if (prop.model.size() > LevelLimits::kMaxTextLength) return Fail("\"" + name + "\" has a model name that is too long");
      if (prop.model.find('/') != std::string::npos || prop.model.find("..") != std::string::npos) {
        return Fail("\"" + name + "\" has a model name with a path in it");
      }
      auto pos = p.find("position");
      if (pos == p.end()) return Fail("\"" + name + "\" needs a \"position\"");
      if (!Vec3(*pos, name + ".position", prop.position)) return false;
      if (auto s = p.find("scale"); s != p.end()) {
        // One number scales all three axes alike, so 2 means (2, 2, 2). A non-finite number is
        // turned into 0 so that the test below refuses it.
        if (s->is_number()) {
          double d = s->get<double>();
          prop.scale = engine::Vector3(std::isfinite(d) ? static_cast<float>(d) : 0.0f);
        } else if (!Vec3(*s, name + ".scale", prop.scale)) {
          return false;
        }
        // Needed for the array form as well, because Vec3 accepts zero and negative numbers.
        // Testing the stored floats also catches a positive number so small that it became 0 in
        // the cast.
        if (!(prop.scale.x > 0 && prop.scale.y > 0 && prop.scale.z > 0)) return Fail("\"" + name + "\" has a scale <= 0");
        if (prop.scale.x > LevelLimits::kMaxScale || prop.scale.y > LevelLimits::kMaxScale ||
            prop.scale.z > LevelLimits::kMaxScale) {
          return Fail(fmt::format("\"{}\" has a scale above {}", name, LevelLimits::kMaxScale));
        }
      }
      if (auto y = p.find("yaw"); y != p.end()) {
        if (!Number(*y, name + ".yaw", -LevelLimits::kMaxYaw, LevelLimits::kMaxYaw, false, prop.yaw)) return false;
      }
      if (auto o = p.find("obstacle"); o != p.end()) {
        if (!o->is_boolean()) return Fail("\"" + name + ".obstacle\" must be true or false");
        prop.obstacle = o->get<bool>();
      }
      out.push_back(prop);
    }
    return true;
  }
};

}  // namespace

// Returns a layout only when every check passed; otherwise the result is empty and `error` says
// why. The half-filled local layout is dropped on failure, so callers see no partial level.
std::optional<LevelLayout> ParseLevelLayout(const std::string& text, const std::string& fileName, std::string& error) {
  // Fail writes only into an empty string, so a message left over from an earlier file would hide
  // this file's own.
  error.clear();
  // The last argument turns exceptions off: malformed text gives a discarded value, which the next
  // test looks for.
  json root = json::parse(text, nullptr, false);
  if (root.is_discarded()) {
    error = "Level file " + fileName + ": not valid JSON";
    return std::nullopt;
  }
  if (!root.is_object()) {
    error = "Level file " + fileName + ": the top level must be an object";
    return std::nullopt;
  }
  Reader r{root, fileName, error};
  LevelLayout l;
  auto str = [&](const char* field, std::string& out) {
    auto it = root.find(field);
    if (it == root.end() || !it->is_string() || it->get<std::string>().empty()) {
      return r.Fail(std::string("missing or malformed \"") + field + "\" (a text)");
    }
    out = it->get<std::string>();
    if (out.size() > LevelLimits::kMaxTextLength) return r.Fail(std::string("\"") + field + "\" is too long");
    return true;
  };
  // A number written with a decimal point, such as 2.0, is stored as floating point and refused
  // here, even when its value is whole.
  auto integer = [&](const char* field, int& out, int minimum) {
    auto it = root.find(field);
    if (it == root.end() || !it->is_number_integer()) {
      return r.Fail(std::string("missing or malformed \"") + field + "\" (an integer)");
    }
    out = it->get<int>();
    if (out < minimum) return r.Fail(std::string("\"") + field + "\" must be at least " + std::to_string(minimum));
    return true;
  };
  if (!str("scene", l.sceneName) || !str("title", l.title) || !integer("number", l.number, 1) ||
      !integer("price", l.price, 0)) {
    return std::nullopt;
  }
  if (auto it = root.find("halfSize"); it != root.end()) {
    if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number()) {
      r.Fail("\"halfSize\" must be two numbers");
      return std::nullopt;
    }
    double x = (*it)[0].get<double>(), z = (*it)[1].get<double>();
    // The lower bound is exclusive and the upper one inclusive: 10 fails, 10.5 passes, and
    // kMaxHalfSize itself passes.
    auto fits = [](double v) { return std::isfinite(v) && v > 10.0 && v <= LevelLimits::kMaxHalfSize; };
    if (!fits(x) || !fits(z)) {
      r.Fail(fmt::format("\"halfSize\" must be larger than 10 and at most {} on both axes", LevelLimits::kMaxHalfSize));
      return std::nullopt;
    }
    // The second number lands in `y` but measures along the world's z axis, which is how `inside`
    // below and BuildLevelWorld read it.
    l.halfSize = {static_cast<float>(x), static_cast<float>(z)};
  }
  if (auto it = root.find("ceiling"); it != root.end()) {
    if (!r.Number(*it, "ceiling", 1.0f, LevelLimits::kMaxCeiling, true, l.ceiling)) return std::nullopt;
  }
  if (IsReservedSceneName(l.sceneName)) {
    r.Fail("the scene name \"" + l.sceneName + "\" is one the game uses itself");
    return std::nullopt;
  }
  if (auto it = root.find("oceanColor"); it != root.end() && !r.Color(*it, "oceanColor", l.oceanColor)) return std::nullopt;
  if (auto it = root.find("ambient"); it != root.end() && !r.Color(*it, "ambient", l.ambient)) return std::nullopt;
  if (auto it = root.find("islandColor"); it != root.end() && !r.Color(*it, "islandColor", l.islandColor))
    return std::nullopt;
  if (auto it = root.find("rockColor"); it != root.end() && !r.Color(*it, "rockColor", l.rockColor)) return std::nullopt;
  if (!r.Sky(l.sky)) return std::nullopt;
  if (auto it = root.find("buildingTexture"); it != root.end()) {
    const bool text = it->is_string() && !it->get<std::string>().empty() &&
                      it->get<std::string>().size() <= LevelLimits::kMaxTextLength;
    if (!text) {
      r.Fail("\"buildingTexture\" must be a texture name");
      return std::nullopt;
    }
    l.buildingTexture = it->get<std::string>();
    if (l.buildingTexture.find('/') != std::string::npos || l.buildingTexture.find('\\') != std::string::npos ||
        l.buildingTexture.find("..") != std::string::npos) {
      r.Fail("\"buildingTexture\" has a path in it");
      return std::nullopt;
    }
  }
  auto spawn = root.find("playerSpawn");
  if (spawn == root.end()) {
    r.Fail("missing \"playerSpawn\"");
    return std::nullopt;
  }
  if (!r.Vec3(*spawn, "playerSpawn", l.playerSpawn)) return std::nullopt;
  // The chain stops at the first list that fails. At least one enemy spawn is required, while safe
  // points, turrets and props may be left out.
  if (!r.Points("enemySpawns", l.enemySpawns, 1, LevelLimits::kMaxEnemySpawns) ||
      !r.Points("safePoints", l.safePoints, 0, LevelLimits::kMaxSafePoints) ||
      !r.Turrets(l.turrets) || !r.Props("islands", l.islands, false) ||
      !r.Props("buildings", l.buildings, true) || !r.Props("rocks", l.rocks, false)) {
    return std::nullopt;
  }
  // All bounds are strict, so a point on the edge counts as outside: with a half size of 100 by
  // 80, z = 80 fails and z = 79 passes. Height must lie between 0 and the ceiling.
  auto inside = [&](const engine::Vector3& p) {
    return std::fabs(p.x) < l.halfSize.x && std::fabs(p.z) < l.halfSize.y && p.y > 0.0f && p.y < l.ceiling;
  };
  if (!inside(l.playerSpawn)) {
    r.Fail("\"playerSpawn\" lies outside the play area");
    return std::nullopt;
  }
  for (size_t i = 0; i < l.enemySpawns.size(); ++i) {
    if (!inside(l.enemySpawns[i])) {
      r.Fail("\"enemySpawns[" + std::to_string(i) + "]\" lies outside the play area");
      return std::nullopt;
    }
  }
  return l;
}

// Messages carry just the file's name, not its whole path. A read failure is reported here; all
// later errors come from ParseLevelLayout through the same string.
std::optional<LevelLayout> LoadLevelLayout(const std::string& path, std::string& error) {
  std::string fileName = std::filesystem::path(path).filename().string();
  std::string why;
  std::optional<std::string> text = engine::ReadFile(path, &why, nullptr, LevelLimits::kMaxFileBytes);
  if (!text) {
    error = "Level file " + fileName + ": cannot be read (" + why + ")";
    return std::nullopt;
  }
  return ParseLevelLayout(*text, fileName, error);
}

// The comparison is exact and case-sensitive, so "menu" is not reserved while "Menu" is.
bool IsReservedSceneName(const std::string& name) {
  return name == kStartScene || name == "LoadingScene" || name == "Menu";
}

std::vector<LevelLayout> LoadAllLevelLayouts() {
  // The levels are listed by the menu, the loader and the autopilot: a bad file is told about once.
  static std::mutex mutex;
  // Shared by all calls for as long as the program runs, hence the lock. The full message is the
  // key, so a file that starts to fail for a different reason is logged again.
  static std::set<std::string> told;
  auto report = [](const std::string& line) {
    std::lock_guard lock(mutex);
    if (told.insert(line).second) engine::Log::Error(line);
  };

  std::vector<LevelLayout> out;
  std::filesystem::path dir = engine::Resources::AssetFolder() / "levels";
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  // With `ec` given, a folder that cannot be opened yields an end iterator and no exception. The
  // loop then does nothing, the error is reported after it, and the caller gets an empty list.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  }
  if (ec) report(fmt::format("Level folder {} cannot be read: {}", dir.string(), ec.message()));
  std::sort(files.begin(), files.end());  // the first of two files that claim one level wins, every time
  for (const auto& file : files) {
    std::string error;
    std::optional<LevelLayout> l = LoadLevelLayout(file.string(), error);
    if (!l) {
      report(error);
      continue;
    }
    // Compares with accepted levels only, so a file that failed to parse does not claim its scene
    // name or number.
    auto same = std::find_if(out.begin(), out.end(), [&](const LevelLayout& o) {
      return o.sceneName == l->sceneName || o.number == l->number;
    });
    if (same != out.end()) {
      // When both the name and the number clash, the message speaks of the name.
      report(same->sceneName == l->sceneName
                 ? fmt::format("Level file {}: the scene name \"{}\" is already taken by another file",
                               file.filename().string(), l->sceneName)
                 : fmt::format("Level file {}: the level number {} is already taken by scene \"{}\"",
                               file.filename().string(), l->number, same->sceneName));
      continue;
    }
    out.push_back(std::move(*l));
  }
  // The file-name order served to settle duplicates; callers get the levels by number. Numbers are
  // unique by now, so the result does not depend on how the sort treats equal elements.
  std::sort(out.begin(), out.end(), [](const LevelLayout& a, const LevelLayout& b) { return a.number < b.number; });
  return out;
}

}  // namespace tidewing
