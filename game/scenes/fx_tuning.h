// The look of the planes' wing-tip trails and the turning speed of the radar dishes on level props. Read by
// the templates and the level builder.
#pragma once

#include "engine/core/math.h"

namespace tidewing::tuning::fx {

// Wing-tip vapour: thin ribbons about 14 units long behind a plane at 24 units a second (0.6 s of points),
// widest at the wing and thinning to a thread; a point every 1.5 units or every 5 degrees of turn, which
// keeps a trail at about 10 to 15 points (20 to 30 triangles).
constexpr float kTrailLife = 0.6f;
constexpr float kTrailWidthAtWing = 0.26f;
constexpr float kTrailWidthAtEnd = 0.04f;
constexpr float kTrailMaxAngle = 5.0f;
constexpr float kTrailMaxVertexDistance = 1.5f;
// The player's trails are cool white, the enemies' warm: who is who reads even from the trails alone.
inline const engine::Color kPlayerTrail{0.85f, 0.95f, 1.0f, 0.7f};
inline const engine::Color kEnemyTrail{1.0f, 0.82f, 0.7f, 0.6f};
// The wing tips of the fighter model (its wingspan is 3.2).
inline const engine::Vector3 kWingTip{1.6f, -0.03f, -0.7f};

// Radar dishes on level props sweep a full turn every 8 seconds.
constexpr float kRadarTurnRate = 45.0f;

}  // namespace tidewing::tuning::fx
