// The damage carrier: which contacts count, the direct hit, the blast with its push, the impact effect's
// sound rule, the fuse, the released trail, and the shooter's own box.
#include <gtest/gtest.h>

#include "engine/render/render.h"
#include "game/combat/plane_ai_controller.h"
#include "game/weapons/moving_bullet.h"
#include "game/weapons/weapon_damage.h"
#include "weapons_fixture.h"

namespace tidewing {
namespace {

using engine::GameObject;
using engine::Pool;
using engine::Ref;
using engine::Time;
using engine::Vector3;
namespace math = engine::math;

// Shoots pooled carriers along +z from (0, 12, 0) at something in their path, such as a wall five
// units ahead, and judges the result from outside: what the DamageProbe components recorded,
// whether the bullet is still out of the pool, and what the impact effect does. Fire() returns a
// carrier that has not had a frame yet, so tests set its fields between that call and the next
// Run() or Frame(); a fuse set later would be missed by the first activation.
class WeaponDamageTest : public testing::WeaponsFixture {
 protected:
  WeaponDamageTest() {
    // The impact: its sound starts only when the carrier says so.
    engine.RegisterTemplate("Impact", []() -> GameObject& {
      GameObject& o = GameObject::Create("Impact");
      auto& source = o.AddComponent<engine::AudioSource>();
      source.playOnAwake = false;
      // The clip has to outlast the wait: a bullet meets a wall at z = 5 about 0.15 s after
      // firing, and ImpactSounds() is asked at 0.5 s, when a clip of 1 s is still running.
      source.clip = Clip("Impact", 1.0f);
      return o;
    });
    // Both templates share one builder and differ in the flags given to Projectile. `solid` is
    // captured by value because the builder runs at spawn time, when the loop variable is gone.
    for (bool solid : {false, true}) {
      engine.RegisterTemplate(solid ? "SolidCarrier" : "Carrier", [solid]() -> GameObject& {
        GameObject& o = GameObject::Create("Carrier");
        // A solid bullet needs a moving body to touch a static one.
        Projectile(o, !solid, !solid).radius = 0.3f;
        auto& flight = o.AddComponent<MovingBullet>();
        // Equal speed and speedMax hold the flight at 30 units/s, so Run(0.5f) carries a bullet
        // about 15 units, well past a target at z = 5. The lifetime of 5 s is far longer than
        // that, so a bullet that is gone after such a run was set off and did not expire.
        flight.speed = flight.speedMax = 30.0f;
        flight.lifetime = 5.0f;
        auto& carrier = o.AddComponent<WeaponDamage>();
        carrier.effect = "Impact";
        return o;
      });
    }
    shooter = &GameObject::Create("Shooter");
    shooter->layer = Layer("Player");
  }

  // A carrier from the origin along +Z, fired by `shooter` unless told otherwise.
  WeaponDamage& Fire(bool solid = false, bool withOwner = true) {
    GameObject* o = Pool::Spawn(solid ? "SolidCarrier" : "Carrier", Vector3(0, 12, 0), math::Identity());
    // EXPECT and not ASSERT: gtest's fatal assertions need a function that returns void.
    EXPECT_NE(o, nullptr);
    auto& carrier = *o->GetComponent<WeaponDamage>();
    // Written before a frame runs, because the owner's box is looked up at the first frame, and
    // written even when null, so that a reused carrier cannot keep the owner of its last flight.
    carrier.owner = withOwner ? shooter.get() : nullptr;
    bullet = o;
    return carrier;
  }

  // Where the impact effect went, or null.
  static GameObject* Impact() {
    // Effects in use and parked ones are both children of the holder, so a name match is not
    // enough: without IsSpawned an effect waiting for reuse would pass for a new impact. The first
    // match wins, so a test with several rounds has to despawn the effect between them.
    for (engine::Transform* t : Pool::Holder().children()) {
      if (t->gameObject().name == "Impact" && Pool::IsSpawned(&t->gameObject())) return &t->gameObject();
    }
    return nullptr;
  }
  static bool ImpactSounds() {
    GameObject* fx = Impact();
    return fx && fx->GetComponent<engine::AudioSource>()->isPlaying();
  }
  // A carrier that went off goes back to the pool and stays alive as an object, so the pool has to
  // be asked; a non-null `bullet` proves nothing.
  bool BulletOut() const { return Pool::IsSpawned(bullet.get()); }

  Ref<GameObject> shooter;
  Ref<GameObject> bullet;
};

// The two Player rows differ in nothing but the owner. With `shooter` as owner its own layer is
// refused; with no owner there is no layer to compare, and the same box counts as a hit.
TEST_F(WeaponDamageTest, TriggerContactsCountOnlyForBoxesOffTheShootersLayer) {
  struct Case {
    const char* what;
    const char* layer;
    engine::ColliderShape shape;
    const char* tag;
    bool withOwner;
    bool hits;
  } cases[] = {
      {"enemy box", "Enemy", engine::ColliderShape::Box, "Untagged", true, true},
      {"building", "BuildingCollider", engine::ColliderShape::Box, "Untagged", true, true},
      {"the shooter's own layer", "Player", engine::ColliderShape::Box, "Untagged", true, false},
      {"no owner: any layer", "Player", engine::ColliderShape::Box, "Untagged", false, true},
      {"sphere", "Enemy", engine::ColliderShape::Sphere, "Untagged", true, false},
      {"capsule", "Enemy", engine::ColliderShape::Capsule, "Untagged", true, false},
      {"particle", "Enemy", engine::ColliderShape::Box, "Particle", true, false},
      {"another bullet", "Enemy", engine::ColliderShape::Box, "Bullet", true, false},
  };
  for (const Case& c : cases) {
    GameObject& target = GameObject::Create(c.what);
    target.layer = Layer(c.layer);
    target.tag = c.tag;
    target.transform().SetPosition(Vector3(0, 12, 5));
    // One of the three branches below has to match, or the pointer is still null when isTrigger is
    // set. A row with a new shape needs a branch of its own.
    engine::Collider* collider = nullptr;
    if (c.shape == engine::ColliderShape::Box) collider = &target.AddComponent<engine::BoxCollider>();
    if (c.shape == engine::ColliderShape::Sphere) collider = &target.AddComponent<engine::SphereCollider>();
    if (c.shape == engine::ColliderShape::Capsule) collider = &target.AddComponent<engine::CapsuleCollider>();
    collider->isTrigger = true;
    auto& probe = target.AddComponent<testing::DamageProbe>();

    WeaponDamage& carrier = Fire(false, c.withOwner);
    carrier.damage = 7;
    Run(0.5f);
    EXPECT_EQ(probe.hits.size(), c.hits ? 1u : 0u) << c.what;
    // The second half of the rule: a refused contact must leave the bullet in flight. A carrier
    // that went off without sending damage would pass the line above and fail here.
    EXPECT_EQ(BulletOut(), !c.hits) << c.what;
    if (c.hits && !probe.hits.empty()) {
      EXPECT_EQ(probe.hits[0].damage, 7);
      EXPECT_EQ(probe.hits[0].owner.get(), c.withOwner ? shooter.get() : nullptr) << c.what;
    }
    // A refused bullet is still out at this point. It is put back, and the frame lets Destroy
    // finish, before the next row places its target at the same spot.
    if (BulletOut()) Pool::Despawn(bullet.get());
    engine::Destroy(target);
    engine.Frame();
  }
}

TEST_F(WeaponDamageTest, OutsideOfPlayTriggersAreIgnoredButPhysicalContactsStillCount) {
  gameManager->SetCurrentGameState(GameState::GameOver);
  GameObject& enemy = Box("Enemy", "Enemy", Vector3(0, 12, 5), Vector3(3, 3, 1), true);
  auto& probe = enemy.AddComponent<testing::DamageProbe>();
  Fire();
  Run(0.5f);
  EXPECT_TRUE(probe.hits.empty());
  EXPECT_TRUE(BulletOut());
  EXPECT_GT(bullet->transform().position().z, 10.0f) << "the bullet flies on";

  // Five units to the side, this wall covers x 3.5 to 6.5 and the trigger box x -1.5 to 1.5, so
  // the second bullet meets the wall alone. It is spawned by hand because Fire() starts at x = 0.
  GameObject& wall = Box("Wall", "Enemy", Vector3(5, 12, 5), Vector3(3, 3, 1));
  auto& wallProbe = wall.AddComponent<testing::DamageProbe>();
  GameObject* solid = Pool::Spawn("SolidCarrier", Vector3(5, 12, 0), math::Identity());
  solid->GetComponent<WeaponDamage>()->owner = shooter.get();
  Run(0.5f);
  EXPECT_EQ(wallProbe.hits.size(), 1u);
  EXPECT_FALSE(Pool::IsSpawned(solid));
}

TEST_F(WeaponDamageTest, PhysicalContactsSkipParticlesAndBulletsButNotTheShootersLayer) {
  struct Case {
    const char* layer;
    const char* tag;
    bool hits;
  } cases[] = {{"Player", "Untagged", true}, {"Enemy", "Particle", false}, {"Enemy", "Bullet", false}};
  for (const Case& c : cases) {
    GameObject& wall = Box("Wall", c.layer, Vector3(0, 12, 5), Vector3(3, 3, 1));
    wall.tag = c.tag;
    auto& probe = wall.AddComponent<testing::DamageProbe>();
    // The solid carrier against a box that is not a trigger gives a physical contact. The first
    // row is the point: the shooter's own layer, refused for triggers, counts here.
    Fire(true);
    Run(0.5f);
    EXPECT_EQ(probe.hits.size(), c.hits ? 1u : 0u) << c.layer << " " << c.tag;
    EXPECT_EQ(BulletOut(), !c.hits) << c.layer << " " << c.tag;
    if (BulletOut()) Pool::Despawn(bullet.get());
    engine::Destroy(wall);
    engine.Frame();
  }
}

TEST_F(WeaponDamageTest, ADirectHitGoesToTheRootOfWhatWasHit) {
  GameObject& plane = GameObject::Create("EnemyPlane");
  auto& rootProbe = plane.AddComponent<testing::DamageProbe>();
  GameObject& body = Box("Body", "Enemy", Vector3(0, 12, 5), Vector3(3, 1, 3), true);
  body.transform().SetParent(&plane.transform(), true);
  auto& bodyProbe = body.AddComponent<testing::DamageProbe>();
  WeaponDamage& carrier = Fire();
  carrier.damage = 20;
  Run(0.5f);
  ASSERT_EQ(rootProbe.hits.size(), 1u);
  EXPECT_EQ(rootProbe.hits[0].damage, 20);
  EXPECT_EQ(rootProbe.hits[0].owner.get(), shooter.get());
  EXPECT_TRUE(bodyProbe.hits.empty());
  // The body covers z 3.5 to 6.5 and the bullet's radius is 0.3, so they touch near z = 3.2. An
  // effect placed at the body's centre would be at 5 and fail the next check.
  ASSERT_NE(Impact(), nullptr);
  EXPECT_LT(Impact()->transform().position().z, 5.0f) << "the impact stands where the bullet went off";
}

// A spawned plane has the pool holder as its parent. A search for the topmost transform would end
// at the holder, which has no probe, so the damage must stop one level below it.
TEST_F(WeaponDamageTest, APlaneInsideThePoolHolderIsItsOwnRoot) {
  engine.RegisterTemplate("PooledPlane", []() -> GameObject& {
    GameObject& root = GameObject::Create("PooledPlane");
    root.AddComponent<testing::DamageProbe>();
    GameObject& body = GameObject::Create("Body");
    body.layer = engine::Layers::NameToLayer("Enemy");
    body.transform().SetParent(&root.transform(), false);
    auto& box = body.AddComponent<engine::BoxCollider>();
    box.isTrigger = true;
    box.size = Vector3(3, 1, 3);
    return root;
  });
  GameObject* plane = Pool::Spawn("PooledPlane", Vector3(0, 12, 5), math::Identity());  // under the holder
  Fire();
  Run(0.5f);
  EXPECT_EQ(plane->GetComponent<testing::DamageProbe>()->hits.size(), 1u);
}

// With targetPlayer off, the building and the fuse both sound. With it on, both fall silent and a
// hit on the Enemy layer still sounds.
TEST_F(WeaponDamageTest, TheImpactSoundFollowsTheTargetPlayerRule) {
  struct Case {
    bool targetPlayer;
    const char* layer;  // null: the fuse sets it off
    bool sounds;
  } cases[] = {{false, "BuildingCollider", true},
               {true, "BuildingCollider", false},
               {true, "Enemy", true},
               {true, nullptr, false},
               {false, nullptr, true}};
  for (const Case& c : cases) {
    Ref<GameObject> wall;
    if (c.layer) wall = &Box("Wall", c.layer, Vector3(0, 12, 5), Vector3(3, 3, 1), true);
    WeaponDamage& carrier = Fire();
    carrier.targetPlayer = c.targetPlayer;
    if (!c.layer) carrier.timeActive = 0.1f;  // set before the first activation reads it
    Run(0.5f);
    EXPECT_FALSE(BulletOut()) << (c.layer ? c.layer : "fuse");
    EXPECT_EQ(ImpactSounds(), c.sounds) << c.targetPlayer << " " << (c.layer ? c.layer : "fuse");
    // Impact() returns the first effect that is out, so one left over from this row would answer
    // for the next.
    if (GameObject* fx = Impact()) Pool::Despawn(fx);
    if (wall) engine::Destroy(wall.get());
    // A new carrier each time: a fuse read once per instance would set off a reused one at once.
    engine.DestroyImmediate(bullet.get());
    engine.Frame();
  }
}

TEST_F(WeaponDamageTest, ABlastDamagesEveryColliderInRangeOnItsOwnObjectAndPushesBodies) {
  GameObject& wall = Box("Wall", "BuildingCollider", Vector3(0, 12, 5), Vector3(3, 3, 1), true);
  auto& wallProbe = wall.AddComponent<testing::DamageProbe>();
  // A tank: hit points on the root, which has no collider; its turret's collider is a child with a body.
  GameObject& tank = GameObject::Create("Tank");
  tank.transform().SetPosition(Vector3(3, 12, 4));
  auto& tankProbe = tank.AddComponent<testing::DamageProbe>();
  GameObject& turret = Box("Turret", "Enemy", Vector3(3, 12, 4), Vector3(1, 1, 1));
  turret.transform().SetParent(&tank.transform(), true);
  auto& turretProbe = turret.AddComponent<testing::DamageProbe>();
  auto& turretBody = turret.AddComponent<engine::Rigidbody>();
  turretBody.useGravity = false;
  GameObject& farAway = Box("FarAway", "Enemy", Vector3(30, 12, 4), Vector3(1, 1, 1));
  auto& farProbe = farAway.AddComponent<testing::DamageProbe>();

  WeaponDamage& carrier = Fire();
  carrier.explosive = true;
  carrier.explosionRadius = 6.0f;
  carrier.explosionForce = 300.0f;
  carrier.damage = 30;
  Run(0.5f);
  EXPECT_FALSE(BulletOut());
  ASSERT_EQ(wallProbe.hits.size(), 1u) << "the blast only: an explosive carrier sends no direct hit";
  EXPECT_EQ(wallProbe.hits[0].damage, 30);
  EXPECT_EQ(turretProbe.hits.size(), 1u);
  EXPECT_TRUE(tankProbe.hits.empty()) << "the root gets nothing without a collider of its own";
  EXPECT_TRUE(farProbe.hits.empty());
  // The bullet goes off near x = 0 and y = 12, with the turret three units to its right at the
  // same height. A push straight away from that point would give x and no y, and gravity is off,
  // so the upward speed must be an added lift.
  Vector3 v = turretBody.velocity();
  EXPECT_GT(v.x, 0.5f) << "pushed away from the blast";
  EXPECT_GT(v.y, 0.1f) << "and lifted";
}

TEST_F(WeaponDamageTest, ARandomFuseLiesBetweenHalfAndAllOfItsTime) {
  std::vector<float> fuses;
  for (int i = 0; i < 20; ++i) {
    // Instantiate builds a new carrier each round, where the pool could hand back one whose fuse
    // has already been read. The fields are set before the first frame, which replaces timeActive
    // with the drawn time: 2 becomes something from 1 to 2.
    GameObject* o = engine.Instantiate("Carrier", Vector3(0.0f, 100.0f + i, 0.0f), math::Identity());
    auto* carrier = o->GetComponent<WeaponDamage>();
    carrier->randomTimeActive = true;
    carrier->timeActive = 2.0f;
    carrier->hitedActive = false;
    engine.Frame();
    fuses.push_back(carrier->timeActive);
    engine.DestroyImmediate(o);
  }
  for (float f : fuses) {
    EXPECT_GE(f, 1.0f);
    EXPECT_LE(f, 2.0f);
  }
  EXPECT_NE(*std::min_element(fuses.begin(), fuses.end()), *std::max_element(fuses.begin(), fuses.end()));
}

TEST_F(WeaponDamageTest, TheFuseSetsTheCarrierOffOnceAndAReusedOneAtItsFirstFrame) {
  WeaponDamage& carrier = Fire();
  carrier.timeActive = 0.3f;
  engine.Frame();
  // Read after the first frame, when the fuse has its start time. The carrier is due 0.3 s later,
  // and the check allows one and a half frames of 1/60 s.
  float armed = carrier.timetemp();
  while (BulletOut()) engine.Frame();
  EXPECT_NEAR(Time::time(), armed + 0.3f, 1.5f / 60.0f);
  EXPECT_TRUE(carrier.spent());
  ASSERT_NE(Impact(), nullptr);

  Run(1.0f);
  GameObject* again = Pool::Spawn("Carrier", Vector3(0, 12, 0), math::Identity());
  ASSERT_EQ(again, &carrier.gameObject());
  EXPECT_FALSE(carrier.spent());
  // The start time of the first flight is kept. More than a second has passed since then against a
  // fuse of 0.3 s, so the reused carrier is overdue as soon as it gets a frame, although spent()
  // was cleared by the spawn.
  engine.Frame();
  EXPECT_FALSE(Pool::IsSpawned(again));
}

TEST_F(WeaponDamageTest, GoingOffReleasesTheTrailWhichStopsAndIsDestroyedLater) {
  WeaponDamage& carrier = Fire();
  GameObject& trail = GameObject::Create("Trail");
  trail.transform().SetParent(&bullet->transform(), false);
  auto& smoke = trail.AddComponent<engine::ParticleSystem>();
  smoke.emissionRate = 30.0f;
  carrier.DestroyAfterObject = &trail;
  carrier.destroyAfterDuration = 1.0f;
  Box("Wall", "BuildingCollider", Vector3(0, 12, 5), Vector3(3, 3, 1), true);
  // A Ref turns null when its object is destroyed, which a plain reference cannot show. The hit
  // comes at about 0.15 s and the trail has 1 s from there, so it exists at 0.5 s and is gone at
  // 1.5 s.
  Ref<GameObject> released = &trail;
  Run(0.5f);
  ASSERT_FALSE(BulletOut());
  ASSERT_TRUE(released);
  EXPECT_EQ(released->transform().parent(), nullptr);
  EXPECT_TRUE(released->activeInHierarchy()) << "it stays in the world while its smoke clears";
  EXPECT_EQ(smoke.emissionRate, 0.0f);
  Run(1.0f);
  EXPECT_FALSE(released);
}

TEST_F(WeaponDamageTest, TheShootersOwnBoxIsIgnoredFromTheFirstFrame) {
  auto& ownBox = shooter->AddComponent<engine::BoxCollider>();
  WeaponDamage& carrier = Fire();
  engine.Frame();
  auto* mine = carrier.GetComponent<engine::Collider>();
  EXPECT_TRUE(engine::Physics::GetIgnoreCollision(*mine, ownBox));

  // An enemy's bullets ignore its body's box instead of any box on its root.
  GameObject& enemy = GameObject::Create("Enemy");
  // This box is the wrong answer on purpose: a lookup that took the first box on the owner would
  // find it and pass over the one on planeBody.
  auto& rootBox = enemy.AddComponent<engine::BoxCollider>();
  rootBox.isTrigger = true;
  GameObject& body = Box("Body", "Enemy", Vector3(0.0f), Vector3(2, 1, 2), true);
  body.transform().SetParent(&enemy.transform(), false);
  auto& ai = enemy.AddComponent<PlaneAIController>();
  ai.planeBody = &body;
  ai.SetEnabled(false);
  GameObject* o = engine.Instantiate("Carrier", Vector3(0, 50, 0), math::Identity());
  o->GetComponent<WeaponDamage>()->owner = &enemy;
  engine.Frame();
  auto* theirs = o->GetComponent<engine::Collider>();
  EXPECT_TRUE(engine::Physics::GetIgnoreCollision(*theirs, *body.GetComponent<engine::BoxCollider>()));
  EXPECT_FALSE(engine::Physics::GetIgnoreCollision(*theirs, rootBox));
}

}  // namespace
}  // namespace tidewing
