// The enemies' steering: mass, speed and force limits, how far pursuit and evasion look ahead, the minimum
// speed and the obstacle sensor. Read by the enemy's template.
#pragma once

namespace tidewing::tuning::enemy {

// Mass 1, so a force limit is an acceleration limit. Near the player (normal limits 30/30) the enemy turns on
// a circle of about 30 units, far away (50/50) on one of 50: wide arcs that the player, who turns on an
// 11-unit circle at 24 units per second, can cut inside of, while the enemy is faster in a straight line.
// Pursuit leads the player by up to 2 s, so a far enemy comes in across the player's path rather than
// trailing it. Evasion looks only 0.4 s ahead: an enemy inside the run-out distance breaks away late, from
// where the player is about to be, and sweeps past close by (on screen, guns firing) instead of turning away
// out of sight. Over six 10-minute autoplays a 1.5 s lead and a 0.8 s look-ahead gave runs of 157 s and 3.5
// kills a minute; these give 115 s and 5.5. Holding the speed weighs as much as turning: a reversal bleeds
// the speed to about 7 (8 at the boost limits), a short swing round. More weight would keep the planes faster
// in a reversal, but would widen the circles a plane flies round a point it seeks past the reach of a safe
// point's trigger (12.5 units at the boost limits now, 22 at double weight, against 8 + 6): planes sent back
// to a safe point would circle it for ever.
constexpr float kMass = 1.0f;
constexpr float kMaxSpeed = 30.0f;
constexpr float kMaxForce = 30.0f;
// The speed it holds when nothing else pulls at it.
constexpr float kCruiseSpeed = 30.0f;
constexpr float kPursuitPrediction = 2.0f;
constexpr float kEvasionPrediction = 0.4f;
// Below this a plane slowed by a hard turn gets an extra push forward.
constexpr float kMinimumSpeed = 18.0f;
// The obstacle sensor: a little larger than the plane, so the turn-away starts just before the body reaches a
// building or the boundary; it stays clear of the sea and the ceiling at the flying height, and with a safe
// point's radius of 8 it meets the point from 14 units, outside the circles a seeking plane settles on.
constexpr float kSensorRadius = 6.0f;

}  // namespace tidewing::tuning::enemy
