// The weapons' templates: the player's and the enemies' bullets, the homing missile, and the effects (impact,
// explosion, muzzle flash, fire), all handed out by the object pool; and the set-up of the planes' guns and
// hit points on the templates that carry them.
#include "engine/audio/audio.h"
#include "engine/io/resources.h"
#include "engine/kit/kit.h"
#include "engine/physics/physics.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/particles.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "game/combat/ai_damage_manager.h"
#include "game/combat/player_damage_manager.h"
#include "game/core/static_config.h"
#include "game/scenes/gun_tuning.h"
#include "game/scenes/template_builders.h"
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

namespace guns = tuning::guns;

namespace {

// How a bullet reads from the level camera, which looks down at it: an alpha-blended core with a dark rim
// that survives the brightest water, an additive glow around it and a soft flare at its head.
struct TracerLook {
  const char* coreTexture;
  Color core;  // the core's tint: a saturated colour, drawn over the sea rather than added to it
  Color glow;  // the additive halo's tint
  float width, length;  // the core's quad, which its texture fills
  float glowWidth;
};

// A quad along the bullet's flight, lying face up.
void Streak(GameObject& bullet, const char* name, float width, float length,
            std::shared_ptr<engine::Material> material) {
  GameObject& streak = Child(bullet, name, Vector3(0.0f, 0.0f, -length * 0.35f));
  streak.transform().SetLocalEulerAngles(Vector3(90.0f, 0.0f, 0.0f));
  streak.transform().SetLocalScale(Vector3(width, length, 1.0f));
  streak.AddComponent<engine::MeshFilter>().SetSharedMesh(
      engine::Mesh::CreatePrimitive(engine::PrimitiveType::Quad));
  streak.AddComponent<engine::MeshRenderer>().SetSharedMaterial(std::move(material));
}

void Tracer(GameObject& bullet, const TracerLook& look) {
  // Every pixel of these quads is blended on the slowest devices: the glow stays a narrow halo.
  Streak(bullet, "TracerGlow", look.glowWidth, look.length * 1.05f, Additive("Textures/BulletTracer", look.glow));
  Streak(bullet, "Tracer", look.width, look.length, AlphaBlended(look.coreTexture, look.core));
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
  glow.startSize = look.glowWidth * 1.6f;
  glow.simulationSpace = engine::ParticleSpace::Local;
  glow.colorOverLifetime = engine::Gradient(Color(1.0f, 1.0f, 1.0f, 0.9f), Color(1.0f, 1.0f, 1.0f, 0.0f));
  glow.material = Additive("Textures/Spark", look.glow);
}

GameObject& Bullet(const char* name, int damage, float speed, float life, const TracerLook& look) {
  GameObject& root = TemplateRoot(name, StaticConfig::BULLET_TAG);
  // Moved by the velocity the bullet sets on it each physics step; contacts never push it.
  auto& body = root.AddComponent<engine::Rigidbody>();
  body.isKinematic = true;
  body.useGravity = false;
  auto& sphere = root.AddComponent<engine::SphereCollider>();
  sphere.isTrigger = true;
  sphere.radius = guns::kBulletRadius;
  auto& flight = root.AddComponent<MovingBullet>();
  flight.speed = speed;
  flight.speedMax = speed;
  flight.lifetime = life;
  auto& carrier = root.AddComponent<WeaponDamage>();
  carrier.damage = damage;
  carrier.effect = WeaponTemplateNames::kImpact;
  carrier.lifeTimeEffect = 0.6f;
  Tracer(root, look);
  return root;
}

GameObject& BuildPlayerBullet() {
  return Bullet(WeaponTemplateNames::kPlayerBullet, guns::kPlayerBulletDamage, guns::kPlayerBulletSpeed,
                guns::kPlayerBulletLife,
                // A long, thin yellow streak.
                {"Textures/TracerCore", Color(0.5f, 0.47f, 0.12f, 0.5f), Color(0.45f, 0.38f, 0.12f, 0.45f),
                 0.13f, 3.6f, 0.45f});
}

GameObject& BuildEnemyBullet() {
  return Bullet(WeaponTemplateNames::kEnemyBullet, guns::kEnemyBulletDamage, guns::kEnemyBulletSpeed,
                guns::kEnemyBulletLife,
                // A short, fat red-orange bolt with a swollen head: the shots to dodge.
                {"Textures/EnemyTracerCore", Color(0.55f, 0.2f, 0.05f, 0.5f), Color(0.6f, 0.2f, 0.06f, 0.5f),
                 0.57f, 2.4f, 1.1f});
}

// A seeking missile that hunts the player (gun turrets fire it): faster than the plane, but it turns wider, so a
// hard turn shakes it off.
GameObject& BuildHomingMissile() {
  GameObject& root = TemplateRoot(WeaponTemplateNames::kHomingMissile, StaticConfig::BULLET_TAG);
  auto& body = root.AddComponent<engine::Rigidbody>();
  body.useGravity = false;
  body.freezeRotation = true;
  auto& sphere = root.AddComponent<engine::SphereCollider>();
  sphere.isTrigger = true;
  sphere.radius = 0.6f;
  auto& missile = root.AddComponent<HomingMissile>();
  missile.missileType = MissileType::Seeker;
  missile.damage = guns::kMissileDamage;
  missile.speed = guns::kMissileSpeed;
  missile.initialForce = 0.0f;  // flies at `speed` along its nose, so its turns steer it
  missile.lifetime = guns::kMissileLife;
  missile.seekRate = guns::kMissileSeekRate;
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
  GameObject& root = TemplateRoot(WeaponTemplateNames::kImpact, "Particle");
  Flash(root, "Textures/MuzzleFlash", 1.6f, 0.09f, Color(0.6f, 0.5f, 0.4f, 0.5f));
  Sparks(Child(root, "Sparks"), 12, FloatRange(5.0f, 12.0f), FloatRange(0.12f, 0.22f), 0.6f);
  root.AddComponent<DespawnTimed>().lifeTime = 0.7f;
  return root;
}

// A plane going up: a white flash, a rolling fireball, flying sparks and a slow smoke cloud, with a boom.
GameObject& BuildExplosion() {
  GameObject& root = TemplateRoot(WeaponTemplateNames::kExplosion, "Particle");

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
  GameObject& root = TemplateRoot(WeaponTemplateNames::kMuzzleFlash, "Particle");
  Flash(root, "Textures/MuzzleFlash", 1.4f, 0.07f, Color(0.6f, 0.5f, 0.35f, 0.5f));
  root.AddComponent<DespawnTimed>().lifeTime = 0.3f;
  return root;
}

// A patch of flames and smoke that burns a few seconds (wrecks, hits on the ground).
GameObject& BuildFire() {
  GameObject& root = TemplateRoot(WeaponTemplateNames::kFire, "Particle");
  ParticleSystem& flames = AddFireEmitter(root, Vector3(0.0f));
  flames.playOnAwake = true;
  flames.duration = 3.0f;
  flames.loop = false;
  root.AddComponent<DespawnTimed>().lifeTime = 4.0f;
  return root;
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
  gun.fireRate = guns::kPlayerFireRate;
  gun.spread = guns::kPlayerSpread;
  gun.numBullet = 1;
  gun.ammo = guns::kPlayerAmmo;
  gun.ammoMax = guns::kPlayerAmmo;
  gun.reloadTime = guns::kPlayerReload;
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
  gun.fireRate = guns::kEnemyFireRate;
  gun.spread = guns::kEnemySpread;
  gun.numBullet = 1;
  gun.ammo = guns::kEnemyAmmo;
  gun.ammoMax = guns::kEnemyAmmo;
  gun.reloadTime = guns::kEnemyReload;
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
