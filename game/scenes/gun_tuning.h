// The guns: fire rates, spread, magazines, bullet damage, speed and reach of the player's and the enemies'
// guns. Read by the weapon templates and by the autopilot, which leads its targets by the player's bullet
// speed.
#pragma once

namespace tidewing::tuning::guns {

// The player's gun fires a volley every 0.1 s (the rate rule keeps volleys more than 2 x fireRate apart),
// alternating between the wing guns: 40 rounds last 4 s of held fire, then 1.2 s of reload. Five hits of 20
// bring an enemy down, so a half-second burst on target is a kill.
constexpr float kPlayerFireRate = 0.045f;
constexpr float kPlayerSpread = 1.2f;
constexpr int kPlayerAmmo = 40;
constexpr float kPlayerReload = 1.2f;
constexpr int kPlayerBulletDamage = 20;
// The bullet outruns every plane (24 to 50 units a second) and reaches 45 units, a little past the edge of
// the level camera's view.
constexpr float kPlayerBulletSpeed = 75.0f;
constexpr float kPlayerBulletLife = 0.6f;
constexpr float kPlayerBulletReach = kPlayerBulletSpeed * kPlayerBulletLife;

// Enemies fire four volleys a second in bursts of eight, then take 2 s to reload; 5 damage a hit, so the
// player survives twenty hits and a single enemy on its tail takes about eight seconds to bring it down.
constexpr float kEnemyFireRate = 0.12f;
constexpr float kEnemySpread = 2.5f;
constexpr int kEnemyAmmo = 8;
constexpr float kEnemyReload = 2.0f;
constexpr int kEnemyBulletDamage = 5;
// Reaches 54 units: just past the enemy's 50-unit firing ray.
constexpr float kEnemyBulletSpeed = 60.0f;
constexpr float kEnemyBulletLife = 0.9f;

// Bullets fly level with the planes; the hit sphere is generous in height, where a top-down view shows
// nothing.
constexpr float kBulletRadius = 0.5f;

// Gun turrets fire one homing missile from alternating barrels every 4 s while the player is within 45 units,
// and turn about 60 degrees in their first half second.
constexpr float kTurretRange = 45.0f;
constexpr float kTurretTurnRate = 2.5f;
constexpr float kTurretFireRate = 0.1f;
constexpr float kTurretReload = 4.0f;
// The turrets' missile outruns the player (32 against 24) but steers lazily: flying straight away gets the
// player caught, a hard turn shakes it off. Five hits are a kill. In a 600 s autoplay of level 2 (seed 1) the
// turrets launch 25 missiles and 2 of them hit: a threat, not the main one.
constexpr float kMissileSpeed = 32.0f;
constexpr float kMissileSeekRate = 1.5f;
constexpr float kMissileLife = 5.0f;
constexpr float kMissileDamage = 20.0f;
// The model's size in the level: about 2.7 units across, its head 1.2 units above the ground it stands on.
constexpr float kTurretScale = 3.0f;

}  // namespace tidewing::tuning::guns
