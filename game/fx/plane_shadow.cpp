#include "game/fx/plane_shadow.h"

#include <algorithm>
#include <cmath>

namespace tidewing {

float PlaneShadow::SizeAt(float height) const {
  const float h = std::isfinite(height) ? std::clamp(height, 0.0f, 1000.0f) : 0.0f;
  return size * (1.0f + growPerMetre * h);
}

void PlaneShadow::LateUpdate() {
  engine::Transform* plane = transform().parent();
  if (!plane) return;
  const engine::Vector3 p = plane->position();
  transform().SetPositionAndRotation(engine::Vector3(p.x, seaLevel, p.z),
                                     engine::math::Euler(90.0f, plane->eulerAngles().y, 0.0f));
  // Fighters' roots are not scaled: the local scale is the blob's size in metres.
  const float s = SizeAt(p.y - seaLevel);
  transform().SetLocalScale(engine::Vector3(s, s, 1.0f));
}

}  // namespace tidewing
