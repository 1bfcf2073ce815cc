/*
 * Keeps the frame cap and the VSync choice in the preferences; each setter stores its value and
 * then calls Apply, which reads both back and hands them to the engine. A launch override lives
 * only in g_override and wins until SetFrameCap resets it.
 */
#include "game/core/game_settings.h"

#include <algorithm>

#include "engine/core/frame_pacer.h"
#include "engine/io/io.h"
#include "engine/render/window.h"
#include "game/core/script_utility.h"

namespace tidewing {

namespace {
constexpr const char* kFrameCapKey = "FrameCap";
constexpr const char* kVSyncKey = "VSync";
int g_override = -1;  // -1: none
}  // namespace

int GameSettings::FrameCap() {
  int cap = engine::Preferences::GetInt(kFrameCapKey, 0);
  return std::find(std::begin(kFrameCaps), std::end(kFrameCaps), cap) != std::end(kFrameCaps) ? cap : 0;
}

void GameSettings::SetFrameCap(int framesPerSecond) {
  if (std::find(std::begin(kFrameCaps), std::end(kFrameCaps), framesPerSecond) == std::end(kFrameCaps))
    framesPerSecond = 0;
  engine::Preferences::SetInt(kFrameCapKey, framesPerSecond);
  g_override = -1;  // the player's choice now holds
  Apply();
}

bool GameSettings::VSync() { return ScriptUtility::GetBool(kVSyncKey, true); }

void GameSettings::SetVSync(bool on) {
  ScriptUtility::SetBool(kVSyncKey, on);
  Apply();
}

int GameSettings::NextFrameCap(int framesPerSecond) {
  auto it = std::find(std::begin(kFrameCaps), std::end(kFrameCaps), framesPerSecond);
  // The increment runs only after a successful find, so 0, the last entry, and an unlisted value
  // such as 45 both give 30.
  if (it == std::end(kFrameCaps) || ++it == std::end(kFrameCaps)) return kFrameCaps[0];
  return *it;
}

void GameSettings::Apply() {
  engine::FramePacer::SetTargetFrameRate(g_override >= 0 ? g_override : FrameCap());
  engine::render::SetVSync(VSync());
}

void GameSettings::OverrideFrameCap(int framesPerSecond) {
  // A negative argument becomes 0, an override to no cap, because -1 would mean no override.
  g_override = std::max(0, framesPerSecond);
  Apply();
}

}  // namespace tidewing
