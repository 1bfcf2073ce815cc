// The weapons' templates: the player's and the enemies' bullets, the homing missile, and the effects (impact,
// explosion, muzzle flash, fire), all handed out by the object pool; and the set-up of the planes' guns and
// hit points on the templates that carry them.
#include <map>
#include <memory>
#include <string>

#include "engine/audio/audio.h"
#include "engine/io/resources.h"
#include "engine/kit/kit.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "game/combat/ai_damage_manager.h"
#include "game/combat/player_damage_manager.h"
#include "game/core/static_config.h"
#include "game/scenes/templates.h"
#include "game/weapons/despawn_timed.h"
#include "game/weapons/homing_missile.h"
#include "game/weapons/moving_bullet.h"
#include "game/weapons/weapon_damage.h"
#include "game/weapons/weapon_system.h"

namespace tidewing {

using engine::Color;
using engine::FloatRange;
using engine::GameObject;
using engine::ParticleSystem;
using engine::Vector3;

namespace {

// Tuning. The player's gun fires a volley every 0.1 s (the rate rule keeps volleys more than 2 x fireRate
// apart), alternating between the wing guns: 40 rounds last 4 s of held fire, then 1.2 s of reload. Five hits
// of 20 bring an enemy down, so a half-second burst on target is a kill.
constexpr float kPlayerFireRate = 0.045f;
constexpr float kPlayerSpread = 1.2f;
constexpr int kPlayerAmmo = 40;
constexpr float kPlayerReload = 1.2f;
constexpr int kPlayerBulletDamage = 20;
// The bullet outruns every plane (24 to 50 units a second) and reaches 45 units, a little past the edge of
// the level camera's view.
constexpr float kPlayerBulletSpeed = 75.0f;
constexpr float kPlayerBulletLife = 0.6f;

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

std::shared_ptr<engine::Material> ParticleMaterial(const char* shader, const char* texture,
                                                   const Color& tint) {
  static std::map<std::string, std::weak_ptr<engine::Material>> cache;
  std::string key = std::string(shader) + "|" + texture + "|" + std::to_string(tint.r) + "," +
                    std::to_string(tint.g) + "," + std::to_string(tint.b) + "," + std::to_string(tint.a);
  if (auto m = cache[key].lock()) return m;
  auto m = engine::Material::Create(shader);
  m->name = texture;
  m->SetMainTexture(engine::Resources::Load<engine::Texture>(texture));
  m->SetColor("_TintColor", tint);
  cache[key] = m;
  return m;
}

std::shared_ptr<engine::Material> Additive(const char* texture,
                                           const Color& tint = Color(0.5f, 0.5f, 0.5f, 0.5f)) {
  return ParticleMaterial("Particles/Additive", texture, tint);
}
std::shared_ptr<engine::Material> AlphaBlended(const char* texture,
                                               const Color& tint = Color(0.5f, 0.5f, 0.5f, 0.5f)) {
  return ParticleMaterial("Particles/Alpha Blended", texture, tint);
}

std::shared_ptr<engine::AudioClip> Clip(const char* path) {
  return engine::Resources::Load<engine::AudioClip>(path);
}

GameObject& Child(GameObject& parent, const char* name, const Vector3& localPosition = Vector3(0.0f)) {
  GameObject& o = GameObject::Create(name);
  o.transform().SetParent(&parent.transform(), false);
  o.transform().SetLocalPosition(localPosition);
  o.layer = parent.layer;
  return o;
}

// The root of a template. The loaders come first: the pool may build a template before anything else loaded.
GameObject& Root(const char* name, const char* tag) {
  engine::render::RegisterResourceLoaders();
  GameObject& root = GameObject::Create(name);
  root.tag = tag;
  return root;
}

// A one-shot burst: `count` particles at the start of a cycle that does not loop.
ParticleSystem& Burst(GameObject& go, int count, float duration) {
  auto& ps = go.AddComponent<ParticleSystem>();
  ps.loop = false;
  ps.playOnAwake = true;  // every spawn from the pool plays it again
  ps.duration = duration;
  ps.emissionRate = 0.0f;
  ps.bursts = {{0.0f, count}};
  ps.maxParticles = count;
  ps.simulationSpace = engine::ParticleSpace::World;
  return ps;
}

// A steady stream from a cone, `rate` particles a second, that stays where it was emitted: exhaust smoke,
// flames and their smoke.
ParticleSystem& Plume(GameObject& go, float rate, int maxParticles, float radius, float angle) {
  auto& ps = go.AddComponent<ParticleSystem>();
  ps.loop = true;
  ps.playOnAwake = true;
  ps.emissionRate = rate;
  ps.maxParticles = maxParticles;
  ps.shape = engine::ParticleShape::Cone;
  ps.shapeRadius = radius;
  ps.shapeAngle = angle;
  ps.startRotation = FloatRange(0.0f, 360.0f);
  ps.simulationSpace = engine::ParticleSpace::World;
  return ps;
}

// Sparks flying out of a point, stretched along their flight.
ParticleSystem& Sparks(GameObject& go, int count, FloatRange speed, FloatRange size, float gravity) {
  auto& ps = Burst(go, count, 1.0f);
  ps.shape = engine::ParticleShape::Point;
  ps.startLifetime = FloatRange(0.25f, 0.6f);
  ps.startSpeed = speed;
  ps.startSize = size;
  ps.gravityModifier = gravity;
  ps.drag = 1.0f;
  ps.lengthScale = 0.07f;
  ps.colorOverLifetime = engine::Gradient(Color(1.0f, 0.95f, 0.75f, 1.0f), Color(1.0f, 0.45f, 0.1f, 0.0f));
  ps.material = Additive("Textures/Spark");
  return ps;
}

// A single bright flash that grows and fades in a blink.
ParticleSystem& Flash(GameObject& go, const char* texture, float size, float life, const Color& tint) {
  auto& ps = Burst(go, 1, life);
  ps.shape = engine::ParticleShape::Point;
  ps.startSpeed = 0.0f;
  ps.startLifetime = life;
  ps.startSize = size;
  ps.startRotation = FloatRange(0.0f, 360.0f);
  ps.sizeOverLifetime = engine::Curve(0.6f, 1.2f);
  ps.colorOverLifetime = engine::Gradient(Color(1.0f, 1.0f, 1.0f, 1.0f), Color(1.0f, 0.7f, 0.4f, 0.0f));
  ps.material = Additive(texture, tint);
  return ps;
}

// The glowing streak of a bullet: a flat quad along its flight, lying face up so that the level camera, which
// looks down at it, sees its whole length.
void Tracer(GameObject& bullet, const Color& tint, float width, float length) {
  GameObject& streak = Child(bullet, "Tracer", Vector3(0.0f, 0.0f, -length * 0.35f));
  streak.transform().SetLocalEulerAngles(Vector3(90.0f, 0.0f, 0.0f));
  streak.transform().SetLocalScale(Vector3(width, length, 1.0f));
  streak.AddComponent<engine::MeshFilter>().SetSharedMesh(
      engine::Mesh::CreatePrimitive(engine::PrimitiveType::Quad));
  streak.AddComponent<engine::MeshRenderer>().SetSharedMaterial(Additive("Textures/BulletTracer", tint));
  // A soft glow around the head keeps the bullet visible at any angle.
  GameObject& head = Child(bullet, "Glow");
  auto& glow = head.AddComponent<ParticleSystem>();
  glow.loop = true;
  glow.playOnAwake = true;
  glow.duration = 1.0f;
  glow.emissionRate = 40.0f;
  glow.maxParticles = 12;
  glow.shape = engine::ParticleShape::Point;
  glow.startSpeed = 0.0f;
  glow.startLifetime = 0.08f;
  glow.startSize = width * 2.6f;
  glow.simulationSpace = engine::ParticleSpace::Local;
  glow.colorOverLifetime = engine::Gradient(Color(1.0f, 1.0f, 1.0f, 0.9f), Color(1.0f, 1.0f, 1.0f, 0.0f));
  glow.material = Additive("Textures/Spark", tint);
}

GameObject& Bullet(const char* name, int damage, float speed, float life, const Color& tint) {
  GameObject& root = Root(name, StaticConfig::BULLET_TAG);
  // Moved by the velocity the bullet sets on it each physics step; contacts never push it.
  auto& body = root.AddComponent<engine::Rigidbody>();
  body.isKinematic = true;
  body.useGravity = false;
  auto& sphere = root.AddComponent<engine::SphereCollider>();
  sphere.isTrigger = true;
  sphere.radius = kBulletRadius;
  auto& flight = root.AddComponent<MovingBullet>();
  flight.speed = speed;
  flight.speedMax = speed;
  flight.lifetime = life;
  auto& carrier = root.AddComponent<WeaponDamage>();
  carrier.damage = damage;
  carrier.effect = WeaponTemplateNames::kImpact;
  carrier.lifeTimeEffect = 0.6f;
  Tracer(root, tint, 0.38f, 3.0f);
  return root;
}

GameObject& BuildPlayerBullet() {
  return Bullet(WeaponTemplateNames::kPlayerBullet, kPlayerBulletDamage, kPlayerBulletSpeed,
                kPlayerBulletLife, Color(0.95f, 0.8f, 0.35f, 0.75f));  // warm yellow-white
}

GameObject& BuildEnemyBullet() {
  return Bullet(WeaponTemplateNames::kEnemyBullet, kEnemyBulletDamage, kEnemyBulletSpeed, kEnemyBulletLife,
                Color(1.0f, 0.25f, 0.15f, 0.75f));  // hot red: the shots to dodge
}

// A seeking missile that hunts the player (gun turrets fire it): slow enough to be outflown, lethal on
// contact.
GameObject& BuildHomingMissile() {
  GameObject& root = Root(WeaponTemplateNames::kHomingMissile, StaticConfig::BULLET_TAG);
  auto& body = root.AddComponent<engine::Rigidbody>();
  body.useGravity = false;
  body.freezeRotation = true;
  auto& sphere = root.AddComponent<engine::SphereCollider>();
  sphere.isTrigger = true;
  sphere.radius = 0.6f;
  auto& missile = root.AddComponent<HomingMissile>();
  missile.missileType = MissileType::Seeker;
  missile.damage = 25.0f;
  missile.speed = 26.0f;
  missile.initialForce = 0.0f;  // flies at `speed` along its nose, so its turns steer it
  missile.lifetime = 6.0f;
  missile.seekRate = 1.6f;
  missile.targetListUpdateRate = 1.0f;
  missile.targetTag = StaticConfig::PLAYER_TAG;
  missile.explosion = WeaponTemplateNames::kExplosion;

  GameObject& model = Child(root, "Model");
  model.transform().SetLocalScale(Vector3(2.5f));
  model.AddComponent<engine::MeshFilter>().SetSharedMesh(
      engine::Resources::Load<engine::Mesh>("Models/Missile"));
  model.AddComponent<engine::MeshRenderer>().SetSharedMaterial(engine::Material::Create("Lit"));

  GameObject& exhaust = Child(root, "Exhaust", Vector3(0.0f, 0.0f, -1.0f));
  exhaust.transform().SetLocalEulerAngles(Vector3(0.0f, 180.0f, 0.0f));
  Flash(Child(exhaust, "Flame"), "Textures/Fire", 0.9f, 0.1f, Color(0.6f, 0.45f, 0.3f, 0.5f)).loop = true;
  auto& smoke = Plume(exhaust, 45.0f, 80, 0.1f, 6.0f);  // the trail stays where the missile was
  smoke.startSpeed = FloatRange(0.5f, 1.5f);
  smoke.startLifetime = FloatRange(0.9f, 1.4f);
  smoke.startSize = FloatRange(0.5f, 0.8f);
  smoke.sizeOverLifetime = engine::Curve(0.6f, 2.2f);
  smoke.colorOverLifetime = engine::Gradient(Color(0.9f, 0.9f, 0.9f, 0.7f), Color(0.6f, 0.6f, 0.6f, 0.0f));
  smoke.material = AlphaBlended("Textures/Smoke");

  auto& launch = root.AddComponent<engine::AudioSource>();
  launch.clip = Clip("Sounds/MissileLaunch");
  launch.playOnAwake = true;  // every launch from the pool
  launch.volume = 0.7f;
  return root;
}

// Where a bullet strikes: a spark spray and a small flash.
GameObject& BuildImpact() {
  GameObject& root = Root(WeaponTemplateNames::kImpact, "Particle");
  Flash(root, "Textures/MuzzleFlash", 1.6f, 0.09f, Color(0.6f, 0.5f, 0.4f, 0.5f));
  Sparks(Child(root, "Sparks"), 12, FloatRange(5.0f, 12.0f), FloatRange(0.12f, 0.22f), 0.6f);
  root.AddComponent<DespawnTimed>().lifeTime = 0.7f;
  return root;
}

// A plane going up: a white flash, a rolling fireball, flying sparks and a slow smoke cloud, with a boom.
GameObject& BuildExplosion() {
  GameObject& root = Root(WeaponTemplateNames::kExplosion, "Particle");

  Flash(Child(root, "Flash"), "Textures/MuzzleFlash", 9.0f, 0.16f, Color(0.6f, 0.55f, 0.5f, 0.5f));

  auto& fire = Burst(root, 30, 1.5f);
  fire.shape = engine::ParticleShape::Sphere;
  fire.shapeRadius = 0.9f;
  fire.startLifetime = FloatRange(0.45f, 0.9f);
  fire.startSpeed = FloatRange(2.0f, 8.0f);
  fire.startSize = FloatRange(2.2f, 4.0f);
  fire.startRotation = FloatRange(0.0f, 360.0f);
  fire.angularVelocity = FloatRange(-120.0f, 120.0f);
  fire.drag = 2.5f;
  fire.sizeOverLifetime = engine::Curve({{0.0f, 0.5f}, {0.2f, 1.15f}, {1.0f, 1.5f}});
  fire.colorOverLifetime = engine::Gradient({{0.0f, Color(1.0f, 1.0f, 0.9f, 1.0f)},
                                             {0.35f, Color(1.0f, 0.75f, 0.4f, 0.9f)},
                                             {1.0f, Color(0.5f, 0.15f, 0.05f, 0.0f)}});
  fire.material = Additive("Textures/Explosion", Color(0.5f, 0.45f, 0.4f, 0.45f));

  Sparks(Child(root, "Sparks"), 36, FloatRange(10.0f, 24.0f), FloatRange(0.25f, 0.5f), 1.0f);

  auto& smoke = Burst(Child(root, "Smoke"), 14, 3.0f);
  smoke.shape = engine::ParticleShape::Sphere;
  smoke.shapeRadius = 1.6f;
  smoke.startDelay = 0.12f;
  smoke.startLifetime = FloatRange(1.6f, 2.6f);
  smoke.startSpeed = FloatRange(0.8f, 2.5f);
  smoke.startSize = FloatRange(3.0f, 5.0f);
  smoke.startRotation = FloatRange(0.0f, 360.0f);
  smoke.angularVelocity = FloatRange(-30.0f, 30.0f);
  smoke.gravityModifier = -0.05f;
  smoke.drag = 0.8f;
  smoke.sizeOverLifetime = engine::Curve(0.8f, 2.0f);
  smoke.colorOverLifetime = engine::Gradient({{0.0f, Color(0.2f, 0.18f, 0.17f, 0.0f)},
                                              {0.2f, Color(0.2f, 0.19f, 0.18f, 0.85f)},
                                              {1.0f, Color(0.3f, 0.3f, 0.3f, 0.0f)}});
  smoke.material = AlphaBlended("Textures/Smoke");

  auto& boom = root.AddComponent<engine::AudioSource>();
  boom.clip = Clip(engine::Random::Range(0, 2) == 0 ? "Sounds/Explosion_0" : "Sounds/Explosion_1");
  boom.playOnAwake = true;  // every spawn from the pool
  boom.volume = 0.9f;
  root.AddComponent<DespawnTimed>().lifeTime = 3.2f;
  return root;
}

// A flash at a gun's mouth, for weapons without their own flash emitters.
GameObject& BuildMuzzleFlash() {
  GameObject& root = Root(WeaponTemplateNames::kMuzzleFlash, "Particle");
  Flash(root, "Textures/MuzzleFlash", 1.4f, 0.07f, Color(0.6f, 0.5f, 0.35f, 0.5f));
  root.AddComponent<DespawnTimed>().lifeTime = 0.3f;
  return root;
}

// A patch of flames and smoke that burns a few seconds (wrecks, hits on the ground).
GameObject& BuildFire() {
  GameObject& root = Root(WeaponTemplateNames::kFire, "Particle");
  ParticleSystem& flames = AddFireEmitter(root, Vector3(0.0f));
  flames.playOnAwake = true;
  flames.duration = 3.0f;
  flames.loop = false;
  root.AddComponent<DespawnTimed>().lifeTime = 4.0f;
  return root;
}

// The flash emitter at a gun's mouth: one flash per Emit(1) of the launcher.
ParticleSystem& MuzzleEmitter(engine::Transform& muzzle, float size, const Color& tint) {
  GameObject& go = Child(muzzle.gameObject(), "MuzzleFlash");
  auto& ps = go.AddComponent<ParticleSystem>();
  ps.playOnAwake = false;
  ps.loop = false;
  ps.emissionRate = 0.0f;
  ps.maxParticles = 4;
  ps.shape = engine::ParticleShape::Point;
  ps.startSpeed = 0.0f;
  ps.startLifetime = 0.06f;
  ps.startSize = size;
  ps.startRotation = FloatRange(0.0f, 360.0f);
  ps.simulationSpace = engine::ParticleSpace::Local;  // rides with the plane
  ps.sizeOverLifetime = engine::Curve(1.0f, 0.5f);
  ps.material = Additive("Textures/MuzzleFlash", tint);
  return ps;
}

// The player's and the enemies' hit points sound and look alike: the same hits, explosion and fire.
template <class DamageManager>
void SetUpDamage(DamageManager& damage) {
  damage.hitSound = {Clip("Sounds/Hit_0"), Clip("Sounds/Hit_1")};
  damage.effect = WeaponTemplateNames::kExplosion;
  if (!damage.onFireParticle) {
    damage.onFireParticle = &AddFireEmitter(damage.gameObject(), Vector3(0.0f, 0.2f, -0.8f));
  }
}

engine::AudioSource& GunSource(WeaponSystem& gun, float volume, float spatialBlend) {
  auto& source = gun.gameObject().AddComponent<engine::AudioSource>();
  source.playOnAwake = false;
  source.volume = volume;
  source.spatialBlend = spatialBlend;
  source.minDistance = 8.0f;
  source.maxDistance = 90.0f;
  gun.audioSource = &source;
  return source;
}

}  // namespace

engine::ParticleSystem& AddFireEmitter(GameObject& parent, const Vector3& localPosition) {
  GameObject& go = Child(parent, "Fire", localPosition);
  go.transform().SetLocalEulerAngles(Vector3(-90.0f, 0.0f, 0.0f));  // the cone points up
  auto& ps = Plume(go, 36.0f, 60, 0.25f, 12.0f);  // a burning plane leaves its flames behind
  ps.playOnAwake = false;
  ps.duration = 1.0f;
  ps.startLifetime = FloatRange(0.4f, 0.75f);
  ps.startSpeed = FloatRange(1.0f, 2.5f);
  ps.startSize = FloatRange(0.7f, 1.2f);
  ps.angularVelocity = FloatRange(-90.0f, 90.0f);
  ps.sizeOverLifetime = engine::Curve(0.7f, 1.5f);
  ps.colorOverLifetime = engine::Gradient({{0.0f, Color(1.0f, 0.95f, 0.7f, 1.0f)},
                                           {0.4f, Color(1.0f, 0.5f, 0.15f, 0.85f)},
                                           {1.0f, Color(0.3f, 0.25f, 0.25f, 0.0f)}});
  ps.material = Additive("Textures/Fire");

  auto& smoke = Plume(Child(go, "Smoke"), 12.0f, 40, 0.3f, 15.0f);
  smoke.playOnAwake = false;
  smoke.startLifetime = FloatRange(1.0f, 1.6f);
  smoke.startSpeed = FloatRange(1.0f, 2.0f);
  smoke.startSize = FloatRange(0.8f, 1.3f);
  smoke.sizeOverLifetime = engine::Curve(0.8f, 2.4f);
  smoke.colorOverLifetime = engine::Gradient({{0.0f, Color(0.3f, 0.28f, 0.26f, 0.0f)},
                                              {0.2f, Color(0.28f, 0.26f, 0.25f, 0.65f)},
                                              {1.0f, Color(0.35f, 0.35f, 0.35f, 0.0f)}});
  smoke.material = AlphaBlended("Textures/Smoke");
  return ps;
}

void SetUpPlayerGun(WeaponSystem& gun, engine::Transform& muzzleLeft, engine::Transform& muzzleRight) {
  engine::render::RegisterResourceLoaders();
  gun.isActive = true;
  gun.missile = WeaponTemplateNames::kPlayerBullet;
  gun.targetTag = {StaticConfig::ENEMY_TAG};
  gun.shootingPos = {&muzzleLeft, &muzzleRight};
  gun.fireRate = kPlayerFireRate;
  gun.spread = kPlayerSpread;
  gun.numBullet = 1;
  gun.ammo = kPlayerAmmo;
  gun.ammoMax = kPlayerAmmo;
  gun.reloadTime = kPlayerReload;
  // The volley from the left gun leaves the muzzle index at 1: the right group lights the gun that fired.
  const Color flash(0.6f, 0.5f, 0.35f, 0.5f);
  gun.muzzleRight = {&MuzzleEmitter(muzzleLeft, 1.1f, flash)};
  gun.muzzleLeft = {&MuzzleEmitter(muzzleRight, 1.1f, flash)};
  gun.soundGun = {Clip("Sounds/Shot_0"), Clip("Sounds/Shot_1"), Clip("Sounds/Shot_2")};
  gun.soundReloading = Clip("Sounds/ReloadStart");
  gun.soundReloaded = Clip("Sounds/ReloadEnd");
  GunSource(gun, 0.45f, 0.0f);
}

void SetUpEnemyGun(WeaponSystem& gun, engine::Transform& muzzle) {
  engine::render::RegisterResourceLoaders();
  gun.isActive = true;
  gun.missile = WeaponTemplateNames::kEnemyBullet;
  gun.targetTag = {StaticConfig::PLAYER_TAG};
  gun.shootingPos = {&muzzle};
  gun.fireRate = kEnemyFireRate;
  gun.spread = kEnemySpread;
  gun.numBullet = 1;
  gun.ammo = kEnemyAmmo;
  gun.ammoMax = kEnemyAmmo;
  gun.reloadTime = kEnemyReload;
  // With one muzzle point the index is back at 0 after every volley: the left group flashes.
  gun.muzzleLeft = {&MuzzleEmitter(muzzle, 1.0f, Color(0.65f, 0.35f, 0.25f, 0.5f))};
  gun.soundGun = {Clip("Sounds/EnemyShot")};
  // Heard near the shooter only, so five enemies never drown the player's own gun.
  GunSource(gun, 0.4f, 1.0f);
}

void SetUpPlayerDamage(PlayerDamageManager& damage) {
  SetUpDamage(damage);
}

void SetUpEnemyDamage(AIDamageManager& damage) {
  SetUpDamage(damage);
}

void RegisterWeaponTemplates(engine::Engine& engine) {
  engine.RegisterTemplate(WeaponTemplateNames::kPlayerBullet, BuildPlayerBullet);
  engine.RegisterTemplate(WeaponTemplateNames::kEnemyBullet, BuildEnemyBullet);
  engine.RegisterTemplate(WeaponTemplateNames::kHomingMissile, BuildHomingMissile);
  engine.RegisterTemplate(WeaponTemplateNames::kImpact, BuildImpact);
  engine.RegisterTemplate(WeaponTemplateNames::kExplosion, BuildExplosion);
  engine.RegisterTemplate(WeaponTemplateNames::kMuzzleFlash, BuildMuzzleFlash);
  engine.RegisterTemplate(WeaponTemplateNames::kFire, BuildFire);
}

}  // namespace tidewing
