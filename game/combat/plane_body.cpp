/*
 * Passes contact with the building layer up to the parent's AIDamageManager; other layers, a
 * missing parent or a parent without that component are ignored.
 */
#include "game/combat/plane_body.h"

#include "game/combat/ai_damage_manager.h"
#include "game/core/static_config.h"

namespace tidewing {

void PlaneBody::OnTriggerEnter(engine::Collider& other) {
  if (other.gameObject().layer != engine::Layers::NameToLayer(StaticConfig::BUILDING_COLLIDER_LAYER)) return;
  engine::Transform* parent = transform().parent();
  if (!parent) return;
  if (auto* damage = parent->gameObject().GetComponent<AIDamageManager>()) damage->Dead(true);
}

}  // namespace tidewing
