// The player's flight numbers: speed, turn rate, the boost gauge and the recovery after a manoeuvre. Read by
// the player's template and by the autopilot, so both always fly the same plane.
#pragma once

namespace tidewing::tuning::flight {

// The level camera shows about 20 x 12 units around the plane, the enemies fly at 30 (50 when far), so the
// plane is about as fast as they are and turns much tighter: at full stick it turns 120 degrees a second, a
// circle of about 11 units that stays on screen, and it banks to about 57 degrees.
constexpr float kSpeed = 24.0f;
constexpr float kRotSpeed = 120.0f;
constexpr float kMaxUpangle = 30.0f;
// The gauge: 5 s of boost from empty overheats it (it fills by 1/s and drains by energyMax / 5 = 0.5/s), a
// manoeuvre costs 1.5, two in quick succession overheat it; overheated, it takes 5 s to drain.
constexpr float kEnergyMax = 2.5f;
// After a manoeuvre the braking fades within about 0.4 s, the nose comes down within about 0.5 s, and the
// plane sinks back to its flight level at up to 20 units a second: a pop-up of about 13 units and 1.2 s in
// all.
constexpr float kDownSpeedRecovery = 10.0f;
constexpr float kBodyPitchRecovery = 6.0f;
constexpr float kFlightLevelReturn = 3.0f;
// The model's resting pitch on `planeBody`; the mesh sits on a child turned back by as much, so it looks
// level.
constexpr float kBodyRestPitch = 90.0f;

}  // namespace tidewing::tuning::flight
