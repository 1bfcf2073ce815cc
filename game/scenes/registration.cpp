/*
 * Fixes slots 8 to 11 for the game's own layers and registers its five tags by name; the shop
 * screen later asks for slots 12 and 13 in the same layer table.
 */
#include "engine/physics/physics.h"
#include "game/core/static_config.h"
#include "game/scenes/templates.h"

namespace tidewing {

void RegisterLayersAndTags() {
  engine::Layers::Register(8, StaticConfig::PLAYER_LAYER);
  engine::Layers::Register(9, StaticConfig::ENEMY_LAYER);
  engine::Layers::Register(10, StaticConfig::BUILDING_COLLIDER_LAYER);
  engine::Layers::Register(11, StaticConfig::ROUND_COLLIDER_LAYER);
  for (const char* tag : {StaticConfig::PLAYER_TAG, StaticConfig::ENEMY_TAG, StaticConfig::BULLET_TAG,
                          StaticConfig::LEVEL_DATA_TAG, "Particle"}) {
    engine::Tags::Register(tag);
  }
}

}  // namespace tidewing
