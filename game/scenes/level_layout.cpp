#include "game/scenes/level_layout.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/io/resources.h"

namespace tidewing {
namespace {

using nlohmann::json;

struct Reader {
  const json& root;
  std::string file;
  std::string& error;

  bool Fail(const std::string& what) {
    if (error.empty()) error = "Level file " + file + ": " + what;
    return false;
  }

  bool Vec3(const json& v, const std::string& field, engine::Vector3& out) {
    if (!v.is_array() || v.size() != 3) return Fail("\"" + field + "\" must be an array of 3 numbers");
    for (int i = 0; i < 3; ++i) {
      if (!v[static_cast<size_t>(i)].is_number()) return Fail("\"" + field + "\" must be an array of 3 numbers");
      out[i] = v[static_cast<size_t>(i)].get<float>();
      if (!std::isfinite(out[i])) return Fail("\"" + field + "\" holds a number that is not finite");
    }
    return true;
  }

  bool Color(const json& v, const std::string& field, engine::Color& out) {
    if (!v.is_array() || (v.size() != 3 && v.size() != 4)) return Fail("\"" + field + "\" must be 3 or 4 numbers");
    out.a = 1.0f;
    for (size_t i = 0; i < v.size(); ++i) {
      if (!v[i].is_number()) return Fail("\"" + field + "\" must be 3 or 4 numbers");
      out[static_cast<int>(i)] = std::clamp(v[i].get<float>(), 0.0f, 1.0f);
    }
    return true;
  }

  bool Points(const char* field, std::vector<engine::Vector3>& out, size_t minimum) {
    auto it = root.find(field);
    if (it == root.end()) {
      if (minimum == 0) return true;
      return Fail(std::string("missing \"") + field + "\"");
    }
    if (!it->is_array()) return Fail(std::string("\"") + field + "\" must be an array of points");
    for (size_t i = 0; i < it->size(); ++i) {
      engine::Vector3 p;
      if (!Vec3((*it)[i], std::string(field) + "[" + std::to_string(i) + "]", p)) return false;
      out.push_back(p);
    }
    if (out.size() < minimum) {
      return Fail(std::string("\"") + field + "\" needs at least " + std::to_string(minimum) + " points");
    }
    return true;
  }

  bool Props(const char* field, std::vector<LevelProp>& out, bool obstacleDefault) {
    auto it = root.find(field);
    if (it == root.end()) return true;
    if (!it->is_array()) return Fail(std::string("\"") + field + "\" must be an array");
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
      if (prop.model.find('/') != std::string::npos || prop.model.find("..") != std::string::npos) {
        return Fail("\"" + name + "\" has a model name with a path in it");
      }
      auto pos = p.find("position");
      if (pos == p.end()) return Fail("\"" + name + "\" needs a \"position\"");
      if (!Vec3(*pos, name + ".position", prop.position)) return false;
      if (auto s = p.find("scale"); s != p.end()) {
        if (s->is_number()) {
          prop.scale = engine::Vector3(s->get<float>());
        } else if (!Vec3(*s, name + ".scale", prop.scale)) {
          return false;
        }
        if (prop.scale.x <= 0 || prop.scale.y <= 0 || prop.scale.z <= 0) return Fail("\"" + name + "\" has a scale <= 0");
      }
      if (auto y = p.find("yaw"); y != p.end()) {
        if (!y->is_number()) return Fail("\"" + name + ".yaw\" must be a number");
        prop.yaw = y->get<float>();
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

std::optional<LevelLayout> ParseLevelLayout(const std::string& text, const std::string& fileName, std::string& error) {
  error.clear();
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
    return true;
  };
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
    l.halfSize = {(*it)[0].get<float>(), (*it)[1].get<float>()};
    if (!(l.halfSize.x > 10.0f) || !(l.halfSize.y > 10.0f)) {
      r.Fail("\"halfSize\" must be larger than 10 on both axes");
      return std::nullopt;
    }
  }
  if (auto it = root.find("ceiling"); it != root.end()) {
    if (!it->is_number() || it->get<float>() <= 1.0f) {
      r.Fail("\"ceiling\" must be a number above 1");
      return std::nullopt;
    }
    l.ceiling = it->get<float>();
  }
  if (auto it = root.find("oceanColor"); it != root.end() && !r.Color(*it, "oceanColor", l.oceanColor)) return std::nullopt;
  if (auto it = root.find("ambient"); it != root.end() && !r.Color(*it, "ambient", l.ambient)) return std::nullopt;
  auto spawn = root.find("playerSpawn");
  if (spawn == root.end()) {
    r.Fail("missing \"playerSpawn\"");
    return std::nullopt;
  }
  if (!r.Vec3(*spawn, "playerSpawn", l.playerSpawn)) return std::nullopt;
  if (!r.Points("enemySpawns", l.enemySpawns, 1) || !r.Points("safePoints", l.safePoints, 0) ||
      !r.Points("turrets", l.turrets, 0) || !r.Props("islands", l.islands, false) ||
      !r.Props("buildings", l.buildings, true) || !r.Props("rocks", l.rocks, false)) {
    return std::nullopt;
  }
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

std::optional<LevelLayout> LoadLevelLayout(const std::string& path, std::string& error) {
  std::string fileName = std::filesystem::path(path).filename().string();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "Level file " + fileName + ": cannot be read";
    return std::nullopt;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return ParseLevelLayout(ss.str(), fileName, error);
}

std::vector<LevelLayout> LoadAllLevelLayouts() {
  std::vector<LevelLayout> out;
  std::filesystem::path dir = engine::Resources::AssetFolder() / "levels";
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (entry.path().extension() != ".json") continue;
    std::string error;
    if (auto l = LoadLevelLayout(entry.path().string(), error)) {
      out.push_back(std::move(*l));
    } else {
      engine::Log::Error(error);
    }
  }
  if (ec) engine::Log::Error("Level folder {} cannot be read: {}", dir.string(), ec.message());
  std::sort(out.begin(), out.end(), [](const LevelLayout& a, const LevelLayout& b) { return a.number < b.number; });
  return out;
}

}  // namespace tidewing
