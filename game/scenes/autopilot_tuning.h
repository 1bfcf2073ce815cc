// What the autopilot of `--autoplay` assumes about the game (how fast and how far the player's bullets fly)
// and how it flies and goes through the menus. Its assumptions come from the guns' tuning, so it cannot drift
// from the plane it flies.
#pragma once

#include "game/scenes/gun_tuning.h"

namespace tidewing::tuning::autopilot {

// Flying.
constexpr float kFeelerLength = 40.0f;  // how far ahead it looks for buildings and the boundary
constexpr float kTargetRange = 400.0f;  // enemies farther than this are ignored
// It fires at enemies its bullets can reach and leads them by the bullets' flight time.
constexpr float kFireRange = guns::kPlayerBulletReach;
constexpr float kBulletSpeed = guns::kPlayerBulletSpeed;
constexpr float kStickPerDegree = 1.0f / 15.0f;  // full stick from 15 degrees off the wanted heading
constexpr float kPatrolRadius = 100.0f;  // with no enemy about it patrols points this far from the middle

// Menus.
constexpr float kSummarySeconds = 2.5f;  // real seconds spent looking at a run's summary
constexpr float kMenuSeconds = 1.5f;     // real seconds in the menu before a level is started
constexpr int kRunsBetweenMenuVisits =
    3;  // every so many runs it goes back to the menu instead of restarting

}  // namespace tidewing::tuning::autopilot
