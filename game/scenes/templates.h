// Registration of the game's layers, tags, templates (prefabs) and scenes on the engine.
#pragma once

namespace engine {
class Engine;
}

namespace tidewing {

// Layers "Player" (8), "Enemy" (9), "BuildingCollider" (10), "RoundCollider" (11) and the game's tags.
void RegisterLayersAndTags();

// Template families, each in its own file.
void RegisterPlayerTemplates(engine::Engine& engine);
void RegisterEnemyTemplates(engine::Engine& engine);

}  // namespace tidewing
