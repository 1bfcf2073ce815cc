// The projectiles: the straight bullet's flight and lifetime, the homing missile's flight, seeking, end of
// life, and its trigger and physical contact rules.
#include <gtest/gtest.h>

#include "game/weapons/homing_missile.h"
#include "game/weapons/moving_bullet.h"
#include "weapons_fixture.h"

namespace tidewing {
namespace {

using engine::GameObject;
using engine::Pool;
using engine::Ref;
using engine::Time;
using engine::Vector3;
namespace math = engine::math;

// Spawns projectiles from the pool and steps the engine until they hit something or run out of
// life. Templates are registered first, because the pool builds its objects from them by name.
// Explosions are counted through a bare "Boom" template, and testing::DamageProbe records what a
// struck object is sent.
class ProjectilesTest : public testing::WeaponsFixture {
 protected:
  ProjectilesTest() {
    engine.RegisterTemplate("Bullet", []() -> GameObject& {
      GameObject& o = GameObject::Create("Bullet");
      Projectile(o, true, true);
      o.AddComponent<MovingBullet>();
      return o;
    });
    engine.RegisterTemplate("Boom", []() -> GameObject& { return GameObject::Create("Boom"); });
  }

  // A missile as a template would make it, with its settings applied before it is first spawned.
  HomingMissile& Missile(MissileType type, float initialForce, bool solid = false,
                         const Vector3& at = Vector3(0, 12, 0),
                         const engine::Quaternion& rot = math::Identity()) {
    // Each missile gets a template name of its own, so the pool cannot hand back an earlier
    // missile with other settings. The lambda captures by value because it outlives this call.
    std::string name = "Missile" + std::to_string(++missiles_);
    engine.RegisterTemplate(name, [type, initialForce, solid, name]() -> GameObject& {
      GameObject& o = GameObject::Create(name);
      // The last argument makes the collider a trigger: a solid missile takes the physical contact
      // path, any other the trigger path.
      Projectile(o, false, !solid).radius = 0.3f;
      auto& m = o.AddComponent<HomingMissile>();
      m.missileType = type;
      m.initialForce = initialForce;
      m.speed = 10.0f;
      // At 10 units a second this gives a reach of about 20 units, so a missile that is gone well
      // before 2 seconds has hit something.
      m.lifetime = 2.0f;
      m.explosion = "Boom";
      m.targetTag = "Enemy";
      return o;
    });
    GameObject* o = Pool::Spawn(name, at, rot);
    EXPECT_NE(o, nullptr);
    return *o->GetComponent<HomingMissile>();
  }

  // These objects carry a tag but no collider: a missile can aim at them but never hit them.
  GameObject& Tagged(const char* name, const char* tag, const Vector3& at) {
    GameObject& o = GameObject::Create(name);
    o.tag = tag;
    o.transform().SetPosition(at);
    return o;
  }

  static int Booms() { return Pool::InstanceCount("Boom"); }

  int missiles_ = 0;
};

TEST_F(ProjectilesTest, ABulletFliesAlongItsNoseAndIsBackInThePoolAfterItsLifetime) {
  Ref<GameObject> bullet = Pool::Spawn("Bullet", Vector3(0, 12, 0), math::Euler(0.0f, 90.0f, 0.0f));
  ASSERT_TRUE(bullet);
  float spawned = Time::time();
  Run(0.25f);
  Vector3 p = bullet->transform().position();
  EXPECT_NEAR(p.x, 20.0f, 80.0f / 60.0f + 1e-3f);  // 80 units a second along +X
  EXPECT_NEAR(p.y, 12.0f, 1e-4f);
  EXPECT_NEAR(p.z, 0.0f, 1e-4f);
  // Stops 0.02 seconds short of the half-second lifetime, a little more than one frame of 1/60, so
  // the bullet must still be out on each frame checked here.
  while (Time::time() < spawned + 0.5f - 0.02f) {
    engine.Frame();
    ASSERT_TRUE(Pool::IsSpawned(bullet.get())) << Time::time() - spawned;
  }
  Run(0.05f);
  EXPECT_FALSE(Pool::IsSpawned(bullet.get()));
  EXPECT_FALSE(bullet->activeSelf());
}

TEST_F(ProjectilesTest, ABulletSpeedsUpToItsMaximumAndKeepsItWhenReused) {
  Ref<GameObject> bullet = Pool::Spawn("Bullet", Vector3(0.0f), math::Identity());
  auto* b = bullet->GetComponent<MovingBullet>();
  b->speed = 10.0f;
  b->speedMax = 12.0f;
  b->speedMult = 8.0f;
  Run(0.1f);
  // 10 + 8 x 0.1 = 10.8; the tolerance leaves room for one frame's gain of 8/60, about 0.13.
  EXPECT_NEAR(b->speed, 10.8f, 0.15f);
  Run(0.45f);  // despawned at 0.5 s
  ASSERT_FALSE(Pool::IsSpawned(bullet.get()));
  float reached = b->speed;
  EXPECT_GE(reached, 12.0f);
  // The speed may pass the maximum by one frame's gain, so the bound is 12 plus 8/60, not 12
  // itself.
  EXPECT_LT(reached, 12.0f + 8.0f / 60.0f + 1e-4f);
  // The pool returns the same object, and its speed is not reset on the way: a reused bullet
  // starts at the speed it had reached.
  EXPECT_EQ(Pool::Spawn("Bullet", Vector3(0.0f), math::Identity()), bullet.get());
  EXPECT_EQ(b->speed, reached);
}

TEST_F(ProjectilesTest, APushedBulletTurnsItsNoseAlongItsVelocity) {
  Ref<GameObject> bullet = Pool::Spawn("Bullet", Vector3(0.0f), math::Identity());
  auto* b = bullet->GetComponent<MovingBullet>();
  b->rigidbodyProjectile = true;
  auto* body = bullet->GetComponent<engine::Rigidbody>();
  // The body must not be kinematic here, so that physics moves it with the velocity set below.
  body->isKinematic = false;
  body->SetVelocity(Vector3(30, 0, 30));
  engine.RunFrames(2);
  EXPECT_LT(math::Angle(bullet->transform().forward(), glm::normalize(Vector3(1, 0, 1))), 0.1f);
}

TEST_F(ProjectilesTest, AStandardMissileWithoutLaunchForceFliesStraightThenExplodes) {
  HomingMissile& m = Missile(MissileType::Standard, 0.0f);
  Ref<GameObject> missile = &m.gameObject();
  Tagged("Enemy", "Enemy", Vector3(30, 12, 5));  // a standard missile ignores targets
  Run(1.0f);
  Vector3 p = missile->transform().position();
  EXPECT_NEAR(p.z, 10.0f, 0.5f);  // the first frame or two pass before its speed is set
  // The enemy stands off to the right, so any seeking would show as a drift in x.
  EXPECT_NEAR(p.x, 0.0f, 1e-3f);
  EXPECT_EQ(Booms(), 0);
  // Brings the flight to 2.05 seconds, just past the lifetime of 2.
  Run(1.05f);
  EXPECT_FALSE(Pool::IsSpawned(missile.get()));
  EXPECT_EQ(Booms(), 1);
}

TEST_F(ProjectilesTest, ALaunchForcePushesTheMissileOnceAlongItsOwnAxis) {
  HomingMissile& m =
      Missile(MissileType::Standard, 600.0f, false, Vector3(0, 12, 0), math::Euler(0.0f, 90.0f, 0.0f));
  engine.Frame();
  auto* body = m.GetComponent<engine::Rigidbody>();
  EXPECT_NEAR(body->velocity().x, 10.0f, 0.05f);  // 600 x (1/60) / mass 1
  Run(0.5f);
  // The velocity is unchanged after half a second. A force repeated on each step would have added
  // 10 every time, roughly 300 in all.
  EXPECT_NEAR(body->velocity().x, 10.0f, 0.05f);
}

TEST_F(ProjectilesTest, ASeekerWithNoTargetTurnsTowardsTheWorldPointAheadOfTheOrigin) {
  // At x = 100 heading +Z, the point is (0, 0, 1000): a little to the left and down.
  HomingMissile& m = Missile(MissileType::Seeker, 0.0f, false, Vector3(100, 12, 0));
  engine.Frame();
  EXPECT_TRUE(m.targetList().empty());
  // The point lies 1000 units along the missile's heading but is measured from the world's origin;
  // measured from the missile it would be (100, 12, 1000).
  EXPECT_EQ(m.aimPoint(), Vector3(0, 0, 1000));
  Run(0.5f);
  EXPECT_LT(m.transform().forward().x, -0.01f);
}

TEST_F(ProjectilesTest, ASeekerHomesOnTheTargetMostNearlyAhead) {
  // Seen from the missile at (0, 12, 0), this one is about 1 degree off the nose, the one beside
  // about 76 and the one behind 180. The object tagged Player is dead ahead, but its tag keeps it
  // out.
  GameObject& far = Tagged("FarAhead", "Enemy", Vector3(5, 12, 300));
  GameObject& beside = Tagged("NearBeside", "Enemy", Vector3(20, 12, 5));
  Tagged("Behind", "Enemy", Vector3(0, 12, -10));
  Tagged("OtherTag", "Player", Vector3(0, 12, 20));
  HomingMissile& m = Missile(MissileType::Seeker, 0.0f);
  // Set before the first frame, in which the missile first gathers its targets.
  m.targetListUpdateRate = 0.2f;
  engine.Frame();
  EXPECT_EQ(m.targetList().size(), 3u);
  EXPECT_EQ(m.aimPoint(), far.transform().position()) << "nearest to the nose wins, at any distance";

  engine::Destroy(far);
  engine.RunFrames(2);  // gone at the end of the first
  EXPECT_EQ(m.aimPoint(), beside.transform().position()) << "a destroyed candidate is skipped";

  // The list is refreshed every targetListUpdateRate seconds: a new candidate ahead is seen only then.
  GameObject& ahead = Tagged("Ahead", "Enemy", Vector3(0, 12, 50));
  engine.Frame();
  EXPECT_EQ(m.aimPoint(), beside.transform().position());
  Run(0.25f);
  // Still three, but not the same three: the refresh dropped the destroyed object and took in the
  // new one.
  EXPECT_EQ(m.targetList().size(), 3u);
  EXPECT_EQ(m.aimPoint(), ahead.transform().position());
  EXPECT_GT(m.transform().forward().x, 0.05f) << "it had turned towards the one beside";
}

TEST_F(ProjectilesTest, ATriggerHitOnAPlaneDeliversTruncatedDamageWithoutOwnerAndNoExplosion) {
  // A plane-tagged body off the "Enemy" layer, on a child of the object with the hit points.
  GameObject& plane = GameObject::Create("Plane");
  auto& probe = plane.AddComponent<testing::DamageProbe>();
  GameObject& body = Box("Body", "Default", Vector3(0, 12, 6), Vector3(3, 1, 1), true);
  body.tag = "Enemy";
  body.transform().SetParent(&plane.transform(), true);
  auto& bodyProbe = body.AddComponent<testing::DamageProbe>();
  HomingMissile& m = Missile(MissileType::Standard, 0.0f);
  // The fraction tells truncation from rounding: the hit must carry 10, where rounding would give
  // 11.
  m.damage = 10.9f;
  Ref<GameObject> missile = &m.gameObject();
  // The body's near face is at 5.5, which the missile reaches in little more than half a second.
  // It is far from its lifetime, so its end comes from the hit.
  Run(0.7f);
  EXPECT_FALSE(Pool::IsSpawned(missile.get()));
  ASSERT_EQ(probe.hits.size(), 1u);
  EXPECT_EQ(probe.hits[0].damage, 10);
  EXPECT_FALSE(probe.hits[0].owner);
  EXPECT_TRUE(bodyProbe.hits.empty()) << "the root of the hierarchy receives it";
  EXPECT_TRUE(probe.healthChanges.empty());
  EXPECT_EQ(Booms(), 0);
}

TEST_F(ProjectilesTest, AMissileIgnoresTriggersOnTheEnemyLayerAndBullets) {
  GameObject& enemy = Box("EnemyBody", "Enemy", Vector3(0, 12, 4), Vector3(3, 1, 1), true);
  // It carries the very tag the missile targets, so only the layer can be what makes the missile
  // pass through.
  enemy.tag = "Enemy";
  auto& probe = enemy.AddComponent<testing::DamageProbe>();
  GameObject& bullet = Box("OtherBullet", "Default", Vector3(0, 12, 8), Vector3(3, 1, 1), true);
  bullet.tag = "Bullet";
  HomingMissile& m = Missile(MissileType::Standard, 0.0f);
  Ref<GameObject> missile = &m.gameObject();
  // About 12 units of flight, beyond the far face of the second box at 8.5 but short of the
  // lifetime's end.
  Run(1.2f);
  EXPECT_TRUE(Pool::IsSpawned(missile.get()));
  EXPECT_TRUE(probe.hits.empty());
  EXPECT_EQ(Booms(), 0);
}

TEST_F(ProjectilesTest, ASolidObjectMakesItExplodeAMarkerVolumeDoesNot) {
  Box("SafePoint", "Default", Vector3(0, 12, 3), Vector3(3, 3, 1), true);
  Box("Building", "BuildingCollider", Vector3(0, 12, 6), Vector3(3, 3, 1));
  HomingMissile& m = Missile(MissileType::Standard, 0.0f);
  Ref<GameObject> missile = &m.gameObject();
  Run(0.3f);  // through the marker
  EXPECT_TRUE(Pool::IsSpawned(missile.get()));
  EXPECT_EQ(Booms(), 0);
  // With the first run this makes about 7 units, enough to meet the building's near face at 5.5.
  Run(0.4f);
  EXPECT_FALSE(Pool::IsSpawned(missile.get()));
  EXPECT_EQ(Booms(), 1);
}

TEST_F(ProjectilesTest, APhysicalHitExplodesAtTheContactAndSendsTheNegatedDamageUpwards) {
  GameObject& root = GameObject::Create("Hull");
  auto& rootProbe = root.AddComponent<testing::DamageProbe>();
  GameObject& part = Box("Armour", "Default", Vector3(0, 12, 6), Vector3(3, 3, 1));
  part.transform().SetParent(&root.transform(), true);
  auto& partProbe = part.AddComponent<testing::DamageProbe>();
  // A solid missile against a solid box gives a physical contact instead of a trigger event.
  HomingMissile& m = Missile(MissileType::Standard, 0.0f, true);
  m.damage = 10.9f;
  Ref<GameObject> missile = &m.gameObject();
  Run(0.7f);
  EXPECT_FALSE(Pool::IsSpawned(missile.get()));
  ASSERT_EQ(partProbe.healthChanges.size(), 1u);
  // Unlike a trigger hit, a physical one sends a change of health: the sign is negative and the
  // fraction is kept. The part that was struck and its parent each receive it once.
  EXPECT_FLOAT_EQ(partProbe.healthChanges[0], -10.9f);
  ASSERT_EQ(rootProbe.healthChanges.size(), 1u);
  EXPECT_FLOAT_EQ(rootProbe.healthChanges[0], -10.9f);
  EXPECT_TRUE(partProbe.hits.empty());
  ASSERT_EQ(Booms(), 1);
  // The explosion stands at the contact, on the near face of the armour.
  engine::GameObject* boom = nullptr;
  // Spawned objects are parented to the pool's holder, so the explosion is found among its
  // children.
  for (engine::Transform* t : Pool::Holder().children()) {
    if (t->gameObject().name == "Boom") boom = &t->gameObject();
  }
  ASSERT_NE(boom, nullptr);
  // The armour is centred at 6 and 1 deep, so its near face is at 5.5; the tolerance equals the
  // missile's radius.
  EXPECT_NEAR(boom->transform().position().z, 5.5f, 0.3f);
}

TEST_F(ProjectilesTest, TheMultipliersScaleDamageAndLaunchForce) {
  HomingMissile& m = Missile(MissileType::Standard, 100.0f);
  m.ApplyMultiplyDamage(1.5f);
  m.ApplyMultiplyInitialForce(3.0f);
  // The helper sets no damage, so this starts from the component's own default of 10, while the
  // force goes from the given 100 to 300.
  EXPECT_FLOAT_EQ(m.damage, 15.0f);
  EXPECT_FLOAT_EQ(m.initialForce, 300.0f);
}

}  // namespace
}  // namespace tidewing
