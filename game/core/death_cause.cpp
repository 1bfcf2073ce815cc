/*
 * Maps a death cause to a sentence for the player and to a short key for the report. Both
 * functions return views of string literals, so the result stays valid for the whole program.
 */
#include "game/core/death_cause.h"

namespace tidewing {

std::string_view DeathCauseText(DeathCause cause) {
  switch (cause) {
    case DeathCause::EnemyFire: return "Shot down by an enemy fighter";
    case DeathCause::TurretMissile: return "Hit by a turret missile";
    case DeathCause::Building: return "Crashed into a building";
    case DeathCause::EnemyCollision: return "Collided with an enemy";
    case DeathCause::ZoneEdge: return "Left the combat zone";
    // None leaves the switch and shares the final return with a value outside the enum.
    case DeathCause::None: break;
  }
  return "";
}

std::string_view DeathCauseKey(DeathCause cause) {
  switch (cause) {
    case DeathCause::EnemyFire: return "enemy-fire";
    case DeathCause::TurretMissile: return "turret-missile";
    case DeathCause::Building: return "building";
    case DeathCause::EnemyCollision: return "enemy-collision";
    case DeathCause::ZoneEdge: return "zone-edge";
    // Without a default label, compilers can warn when a new cause lacks its key.
    case DeathCause::None: break;
  }
  return "none";
}

}  // namespace tidewing
