/*
 * Stores booleans as the integers 1 and 0 in the preference store, and loads plane textures from
 * one resource folder.
 */
#include "game/core/script_utility.h"

#include "engine/io/io.h"
#include "engine/render/texture.h"

namespace tidewing {

void ScriptUtility::SetBool(std::string_view name, bool booleanValue) {
  engine::Preferences::SetInt(name, booleanValue ? 1 : 0);
}

bool ScriptUtility::GetBool(std::string_view name) { return engine::Preferences::GetInt(name, 0) == 1; }

bool ScriptUtility::GetBool(std::string_view name, bool defaultValue) {
  // An absent key would otherwise read as 0 and turn a default of true into false.
  if (!engine::Preferences::HasKey(name)) return defaultValue;
  return engine::Preferences::GetInt(name, 0) == 1;
}

std::shared_ptr<engine::Texture> ScriptUtility::LoadPlaneTextureByName(const std::string& name) {
  return engine::Resources::Load<engine::Texture>("PlaneTextures/" + name);
}

}  // namespace tidewing
