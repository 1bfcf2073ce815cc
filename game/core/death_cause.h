// What ended a run: named on the run summary in the game's own words and in the run report by a short key.
#pragma once

#include <string_view>

namespace tidewing {

enum class DeathCause { None, EnemyFire, TurretMissile, Building, EnemyCollision, ZoneEdge };

// "Shot down by an enemy fighter", ...; empty for None.
std::string_view DeathCauseText(DeathCause cause);
// "enemy-fire", "turret-missile", "building", "enemy-collision", "zone-edge", "none".
std::string_view DeathCauseKey(DeathCause cause);

}  // namespace tidewing
