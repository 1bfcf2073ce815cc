/*
 * Flies a missile and delivers its damage. OnSpawned resets the timers, gathers targets and gives
 * the launch push; Update then ages the missile, holds its speed when there is no launch force,
 * and steers seekers through Seek. A physical collision ends in Hit and a trigger contact in
 * TriggerHit, and both finish by giving the missile back through ReturnToPool. Enabled missiles
 * are also kept in a shared list that Active() exposes.
 */
#include "game/weapons/homing_missile.h"

#include "engine/kit/pool.h"
#include "engine/physics/physics.h"
#include "game/core/static_config.h"
#include "game/weapons/damage_init.h"
#include "game/weapons/pool_return.h"

namespace tidewing {

using engine::Vector3;

namespace {
// Holds raw pointers, so a missile must leave the list before it goes away. The reserve lets 32
// missiles fly before the vector has to grow.
std::vector<HomingMissile*>& ActiveList() {
  static std::vector<HomingMissile*> list = [] {
    std::vector<HomingMissile*> l;
    l.reserve(32);
    return l;
  }();
  return list;
}
}  // namespace

const std::vector<HomingMissile*>& HomingMissile::Active() { return ActiveList(); }

void HomingMissile::OnEnable() { ActiveList().push_back(this); }

void HomingMissile::OnDisable() { std::erase(ActiveList(), this); }

// Erasing a missile that OnDisable already took out does nothing.
void HomingMissile::OnDestroy() { std::erase(ActiveList(), this); }

void HomingMissile::Awake() {
  body_ = GetComponent<engine::Rigidbody>();
}

void HomingMissile::OnSpawned() {
  spawnedByPool_ = true;
  lifeTimer_ = 0.0f;
  targetListUpdateTimer_ = 0.0f;
  targetList_.clear();
  // Filled at once, so a seeker has candidates from its first frame instead of after
  // targetListUpdateRate seconds.
  UpdateTargetList();
  if (engine::Rigidbody* body = body_.get()) {
    body->SetVelocity(Vector3(0.0f));  // a reused missile starts from rest, not with its last flight's speed
    body->AddRelativeForce(Vector3(0.0f, 0.0f, initialForce), engine::ForceMode::Force);
  }
}

void HomingMissile::UpdateTargetList() {
  targetList_.clear();
  for (engine::GameObject* o : engine::Engine::Current().FindGameObjectsWithTag(targetTag))
    targetList_.emplace_back(o);
  targetListUpdateTimer_ = 0.0f;
}

void HomingMissile::Explode(const Vector3& pos) {
  if (explosion) engine::Pool::Spawn(explosion, pos, engine::math::Identity());
  ReturnToPool(gameObject(), spawnedByPool_);
}

void HomingMissile::Update() {
  float dt = engine::Time::deltaTime();
  lifeTimer_ += dt;
  if (lifeTimer_ >= lifetime) Explode(transform().position());
  // Without a launch force the velocity is rewritten every frame, so the flight path follows the
  // nose as Seek turns it. With one, the velocity is left to the physics.
  if (initialForce == 0.0f) {
    if (engine::Rigidbody* body = body_.get()) body->SetVelocity(transform().forward() * speed);
  }
  if (missileType != MissileType::Seeker) return;
  targetListUpdateTimer_ += dt;
  if (targetListUpdateTimer_ >= targetListUpdateRate) UpdateTargetList();
  Seek(dt);
}

// Chooses the target by angle, not distance: c is the cosine between the nose and the direction to
// the candidate. One 10 degrees off at 900 units (0.98) beats one 30 degrees off at 50 units
// (0.87).
void HomingMissile::Seek(float dt) {
  const Vector3 position = transform().position();
  const Vector3 forward = transform().forward();
  // The fallback is the forward direction scaled up, taken as a world point.
  Vector3 aim = forward * 1000.0f;
  float best = -1.0f;
  for (const auto& candidate : targetList_) {
    engine::GameObject* o = candidate.get();
    if (!o) continue;
    Vector3 to = o->transform().position() - position;
    float length = glm::length(to);
    // A candidate at the missile's own position has no direction, and dividing by its length would
    // give NaN.
    if (length <= 0.0f) continue;
    float c = glm::dot(to / length, forward);
    if (c > best) {
      best = c;
      aim = o->transform().position();
    }
  }
  aimPoint_ = aim;
  Vector3 look = aim - position;
  if (glm::dot(look, look) <= 1e-12f) return;
  engine::Quaternion wanted = engine::math::LookRotation(glm::normalize(look));
  // Covers only a share of the remaining turn each frame: with seekRate 1 and dt 0.02 that is 2%.
  // The clamp stops a long frame from turning past the target.
  transform().SetRotation(
      engine::math::Nlerp(transform().rotation(), wanted, engine::math::Clamp01(dt * seekRate)));
}

void HomingMissile::OnCollisionEnter(const engine::Collision& col) {
  Hit(col);
}

void HomingMissile::Hit(const engine::Collision& col) {
  Vector3 at = col.contactCount() > 0 ? col.GetContact(0).point : transform().position();
  // Held as a Ref and checked again after Explode, since the message goes out last.
  engine::Ref<engine::GameObject> touched = col.collider ? &col.collider->gameObject() : col.gameObject;
  Explode(at);
  // The sign is flipped because the message carries a health change: damage 10 is sent as -10.
  if (engine::GameObject* o = touched.get()) o->SendMessageUpwards(DamageMessages::kChangeHealth, -damage);
}

void HomingMissile::OnTriggerEnter(engine::Collider& other) {
  const engine::GameObject& o = other.gameObject();
  // The missile passes through bullets and anything on the enemy layer without being used up.
  if (o.CompareTag(StaticConfig::BULLET_TAG)) return;
  if (o.layer == engine::Layers::NameToLayer(StaticConfig::ENEMY_LAYER)) return;
  // Trigger volumes that are no plane (the level's safe-point markers) are nothing to hit: the missile flies
  // through them instead of blowing up in the open air.
  if (other.isTrigger && !o.CompareTag(StaticConfig::PLAYER_TAG) && !o.CompareTag(StaticConfig::ENEMY_TAG)) return;
  TriggerHit(other);
}

// A plane takes the damage and the missile leaves without spawning its own explosion; anything
// else gets the explosion but no damage message.
void HomingMissile::TriggerHit(engine::Collider& other) {
  engine::GameObject& o = other.gameObject();
  if (o.CompareTag(StaticConfig::PLAYER_TAG) || o.CompareTag(StaticConfig::ENEMY_TAG)) {
    DamageInit dm;
    // The cast drops the fraction, so 12.9 takes 12 hit points.
    dm.damage = static_cast<int>(damage);
    dm.fromMissile = true;
    // Sent to the root because the collider touched may sit on a child of the plane.
    HierarchyRoot(o.transform()).SendMessage(DamageMessages::kApplyDamage, dm);
    ReturnToPool(gameObject(), spawnedByPool_);
  } else {
    Explode(transform().position());
  }
}

}  // namespace tidewing
