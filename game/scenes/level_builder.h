// Builds a level scene from its layout: sea, sun, islands, buildings and rocks, the boundary, spawn and safe
// points, the LevelData, the HUD, and the persistent managers when they are not there yet.
#pragma once

#include <memory>

#include "engine/core/math.h"
#include "game/scenes/level_layout.h"

namespace engine {
class GameObject;
class Mesh;
class Transform;
}  // namespace engine

namespace tidewing {

// Places the level's world (everything but the HUD and the managers) and, with `withLevelData`, the LevelData
// holder with the spawn and safe points. Returns the world's root.
engine::GameObject& BuildLevelWorld(const LevelLayout& layout, bool withLevelData = true);
// Tops the object pool up to what a fight in a level uses at once (bullets, impacts, explosions, enemies).
void PreloadLevelPools();
// The sky around a level (sun disc, clouds, haze as the layout's sky chooses) under `world`.
void BuildSky(const LevelLayout& layout, engine::GameObject& world);
// The way the level's sunlight travels.
engine::Vector3 SunTravel(const LevelSky& sky);
// The sky dome's radius for a camera that sees `farClip` metres.
float SkyRadius(float farClip);
// A flat sea from -outer to outer on x and z: `cells` a side, three quarters of them evenly over -inner..inner.
std::shared_ptr<engine::Mesh> BuildSeaMesh(float inner, float outer, int cells);
// The whole level scene.
void BuildLevelScene(const LevelLayout& layout);
// The HUD canvas named "Canvas" with its InGameGUIManager.
engine::GameObject& BuildLevelHud();
// The hit marker, kill popups, damage glow and streak flash with their CombatFeedback, under `parent`.
void BuildCombatFeedback(engine::Transform& parent);
// The persistent managers (a second copy of any removes itself, so every scene may place them).
void PlaceManagers();
// The menu scene: managers, title, level list with play and unlock controls.
void BuildMenuScene();

}  // namespace tidewing
