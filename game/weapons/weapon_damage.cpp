/*
 * Turns a projectile's contact or burnt-out fuse into damage and effects. The two engine callbacks
 * filter what was touched and pass it to Contact, which sends direct damage unless the carrier is
 * explosive, then calls Active. Active spawns the effect, deals any blast damage, lets the trail
 * go and returns the carrier to the pool. The spent_ flag lets Active run once per spawn, and
 * OnSpawned clears it.
 */
#include "game/weapons/weapon_damage.h"

#include "engine/audio/audio.h"
#include "engine/kit/pool.h"
#include "engine/physics/physics.h"
#include "engine/render/particles.h"
#include "game/combat/plane_ai_controller.h"
#include "game/core/game_manager.h"
#include "game/core/static_config.h"
#include "game/weapons/damage_init.h"
#include "game/weapons/pool_return.h"

namespace tidewing {

namespace {

bool OnLayer(const engine::GameObject& o, const char* layer) {
  return o.layer == engine::Layers::NameToLayer(layer);
}

// A contact with a plane: the impact's sound is for those.
bool IsPlane(const engine::GameObject& o) {
  return OnLayer(o, StaticConfig::PLAYER_LAYER) || OnLayer(o, StaticConfig::ENEMY_LAYER);
}

}  // namespace

void WeaponDamage::Start() {
  timetemp_ = engine::Time::time();
  // Picks a fuse between half and the full time: 4 s becomes something from 2 to 4 s.
  if (randomTimeActive) timeActive = engine::Random::Range(0.5f * timeActive, timeActive);

  // The shooter's own box never stops its bullets.
  engine::GameObject* shooter = owner.get();
  auto* mine = GetComponent<engine::Collider>();
  if (!shooter || !mine || !shooter->GetComponent<engine::BoxCollider>()) return;
  engine::BoxCollider* box = nullptr;
  // For an AI plane the box to ignore is the one on its planeBody, not the one on the shooter
  // object itself.
  if (auto* ai = shooter->GetComponent<PlaneAIController>()) {
    if (ai->planeBody) box = ai->planeBody->GetComponent<engine::BoxCollider>();
  } else {
    box = shooter->GetComponent<engine::BoxCollider>();
  }
  if (box) engine::Physics::IgnoreCollision(*mine, *box);
}

void WeaponDamage::OnSpawned() {
  spawnedByPool_ = true;
  spent_ = false;
}

void WeaponDamage::Update() {
  // timetemp is taken once per instance, so a reused carrier with a fuse goes off at its first frame.
  if (timeActive > 0.0f && engine::Time::time() >= timetemp_ + timeActive) Active(false);
}

void WeaponDamage::OnCollisionEnter(const engine::Collision& col) {
  if (!hitedActive || !col.collider) return;
  engine::Collider& c = *col.collider;
  const engine::GameObject& other = c.gameObject();
  // Carriers that share a tag, such as two bullets of one kind, do not set each other off.
  if (other.CompareTag("Particle") || other.CompareTag(gameObject().tag)) return;
  Contact(c);
}

void WeaponDamage::OnTriggerEnter(engine::Collider& c) {
  if (!hitedActive) return;
  GameManager* gm = GameManager::instance.get();
  if (!gm || gm->CurrentGameState() != GameState::Playing) return;
  const engine::GameObject& other = c.gameObject();
  if (other.CompareTag("Particle") || other.CompareTag(gameObject().tag)) return;
  // Only box colliders count as a hit here, so trigger volumes of other shapes are flown through.
  if (!dynamic_cast<engine::BoxCollider*>(&c)) return;
  // Anything on the shooter's layer is passed over, which spares its own side as well as itself.
  if (owner && other.layer == owner->layer) return;
  Contact(c);
}

void WeaponDamage::Contact(engine::Collider& c) {
  // Read before the damage goes out: the receiver may take what was hit out of play.
  const bool plane = IsPlane(c.gameObject());
  // An explosive carrier leaves the damage to ExplosionDamage, so what it touched is not charged
  // for both the contact and the blast.
  if (!explosive) NormalDamage(c);
  Active(plane);
}

void WeaponDamage::NormalDamage(engine::Collider& c) {
  DamageInit dm;
  dm.damage = damage;
  dm.owner = owner;
  // The component that takes the damage is looked for on the root, as the collider may belong to a
  // child.
  HierarchyRoot(c.transform()).SendMessage(DamageMessages::kApplyDamage, dm);
}

void WeaponDamage::Active(bool playSoundEffect) {
  if (spent_) return;
  spent_ = true;
  const engine::Vector3 position = transform().position();
  const engine::Quaternion rotation = transform().rotation();

  if (effect) {
    engine::GameObject* fx = engine::Pool::Spawn(effect, position, rotation);
    // The impact sound plays for every hit unless targetPlayer is set; then it needs
    // playSoundEffect, which a plane contact gives and the fuse does not.
    if (fx && (!targetPlayer || playSoundEffect)) {
      if (auto* source = fx->GetComponent<engine::AudioSource>(); source && source->isActiveAndEnabled()) {
        source->Play();
      }
    }
  }
  if (explosive) ExplosionDamage();
  if (engine::GameObject* trail = DestroyAfterObject.get()) {
    // Detached first, so the trail does not leave with the carrier. Its emission stops and the
    // particles already out have destroyAfterDuration seconds to fade.
    trail->transform().SetParent(nullptr, true);
    if (auto* emitter = trail->GetComponent<engine::ParticleSystem>()) emitter->emissionRate = 0.0f;
    engine::Destroy(trail, destroyAfterDuration);
  }
  // Comes last because the steps above still use this object's position and fields.
  ReturnToPool(gameObject(), spawnedByPool_);
}

// Damage does not fall off with distance: everything the sphere overlaps is sent the full amount.
// The message goes to the collider's own object, not to its root as in NormalDamage.
void WeaponDamage::ExplosionDamage() {
  const engine::Vector3 center = transform().position();
  DamageInit dm;
  dm.damage = damage;
  dm.owner = owner;
  for (const engine::Ref<engine::Collider>& ref : engine::Physics::OverlapSphere(center, explosionRadius)) {
    engine::Collider* c = ref.get();
    if (!c) continue;  // gone since (an earlier receiver may have removed it)
    engine::Ref<engine::GameObject> hit = &c->gameObject();
    hit->SendMessage(DamageMessages::kApplyDamage, dm);
    // The receiver may have removed the object while handling the message, so the reference is
    // tested again before the push.
    if (!hit) continue;
    if (auto* body = hit->GetComponent<engine::Rigidbody>()) {
      body->AddExplosionForce(explosionForce, center, explosionRadius, 3.0f);
    }
  }
}

}  // namespace tidewing
