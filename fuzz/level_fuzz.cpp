// The level parser on any text: it returns a layout that keeps its documented limits, or one error line.
#include <cmath>
#include <cstdlib>
#include <string>

#include "game/scenes/level_layout.h"

using namespace tidewing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  std::optional<LevelLayout> l =
      ParseLevelLayout(std::string(reinterpret_cast<const char*>(data), size), "fuzz.json", error);
  if (!l) {
    // A refusal has to explain itself, so an empty message fails here just as one with a line
    // break does.
    if (error.empty() || error.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  // The isfinite calls matter beside the upper bounds: negative infinity would pass `<=` on its
  // own. One spawn is the least a layout may have, while safe points and turrets may be absent.
  bool ok = l->enemySpawns.size() >= 1 && l->enemySpawns.size() <= LevelLimits::kMaxEnemySpawns &&
            l->safePoints.size() <= LevelLimits::kMaxSafePoints && l->turrets.size() <= LevelLimits::kMaxTurrets &&
            std::isfinite(l->ceiling) && l->ceiling <= LevelLimits::kMaxCeiling && std::isfinite(l->halfSize.x) &&
            l->halfSize.x <= LevelLimits::kMaxHalfSize && !IsReservedSceneName(l->sceneName);
  // The list holds pointers, so the three prop vectors are checked in place without copying them.
  for (const auto* list : {&l->islands, &l->buildings, &l->rocks}) {
    ok = ok && list->size() <= LevelLimits::kMaxProps;
    // A NaN scale needs no test of its own, because `> 0` is false for it.
    for (const LevelProp& p : *list) ok = ok && std::isfinite(p.yaw) && p.scale.x > 0 && p.scale.x <= LevelLimits::kMaxScale;
  }
  if (!ok) std::abort();
  return 0;
}
