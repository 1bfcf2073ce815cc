// The launcher: rate, ammunition and reload with its sounds and HUD display, volleys of several projectiles,
// muzzle order and flash groups, handing on to projectiles, spin, lock keeping and the aiming ray.
#include <gtest/gtest.h>

#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/combat/plane_controller.h"
#include "game/core/ingame_gui_manager.h"
#include "game/weapons/moving_bullet.h"
#include "game/weapons/weapon_damage.h"
#include "game/weapons/weapon_system.h"
#include "weapons_fixture.h"

namespace tidewing {
namespace {

using engine::GameObject;
using engine::Pool;
using engine::Ref;
using engine::Time;
using engine::Vector3;
namespace math = engine::math;

// Every projectile handed out by the pool in a test, in order.
class ShotRecorder : public engine::Component {
 public:
  // Static because the pool builds the projectiles and a test has no instance to ask. It outlives
  // a test, so the fixture's constructor empties it.
  static inline std::vector<Ref<GameObject>> spawned;
  void OnSpawned() override { spawned.emplace_back(&gameObject()); }
};

// Drives a launcher from outside, as its owner would: Gun() builds it under a root object, some
// frames pass until the first volley is allowed, and Fire() calls Shoot() and reports whether a
// volley left. ShotRecorder sits on both projectile templates and keeps what the pool handed out,
// so position, direction and count can be read afterwards.
class WeaponSystemTest : public testing::WeaponsFixture {
 protected:
  WeaponSystemTest() {
    ShotRecorder::spawned.clear();
    // A plain projectile: no carrier, no bullet; it stays out until the test ends.
    engine.RegisterTemplate("TestShot", []() -> GameObject& {
      GameObject& o = GameObject::Create("TestShot");
      o.tag = "Bullet";
      o.AddComponent<ShotRecorder>();
      return o;
    });
    // A projectile with the bullet and the carrier and a physics body that forces can push.
    engine.RegisterTemplate("TestBullet", []() -> GameObject& {
      GameObject& o = GameObject::Create("TestBullet");
      Projectile(o, false, true);
      auto& bullet = o.AddComponent<MovingBullet>();
      bullet.lifetime = 10.0f;
      bullet.rigidbodyProjectile = true;  // flies where the push sends it
      o.AddComponent<WeaponDamage>();
      o.AddComponent<ShotRecorder>();
      return o;
    });
  }

  // A launcher on a plane-like root at the origin heading +Z.
  WeaponSystem& Gun(const char* missile = "TestShot") {
    GameObject& root = GameObject::Create("Shooter");
    root.layer = Layer("Enemy");
    GameObject& gunObject = GameObject::Create("Gun");
    // The launcher is a child so that its owner has to be found by climbing to the root. Outside a
    // construction block this happens inside AddComponent, before the fields below are set.
    gunObject.transform().SetParent(&root.transform(), false);
    auto& gun = gunObject.AddComponent<WeaponSystem>();
    gun.isActive = true;
    gun.missile = missile;
    // Enough rounds to keep a reload out of the tests that are not about one.
    gun.ammo = gun.ammoMax = 1000;
    shooter = &root;
    return gun;
  }

  // The emitter gives off nothing by itself, and its particles live 10 s, longer than these tests
  // run. particleCount() is therefore the number of flashes so far.
  engine::ParticleSystem& Emitter(const char* name) {
    GameObject& o = GameObject::Create(name);
    auto& ps = o.AddComponent<engine::ParticleSystem>();
    ps.playOnAwake = false;
    ps.emissionRate = 0.0f;
    ps.startLifetime = 10.0f;
    return ps;
  }

  // Calls Shoot once, as an owner does inside a frame; true when a volley left.
  static bool Fire(WeaponSystem& gun) {
    // Two signs are needed. A volley whose template is missing spends a round and records nothing,
    // and the recorder gives an answer that does not depend on the ammunition count, as with
    // infinityAmmo.
    size_t before = ShotRecorder::spawned.size();
    int ammoBefore = gun.ammo;
    gun.Shoot();
    return gun.ammo < ammoBefore || ShotRecorder::spawned.size() > before;
  }

  Ref<GameObject> shooter;
};

TEST_F(WeaponSystemTest, VolleysLeaveMoreThanTwiceTheRateApart) {
  WeaponSystem& gun = Gun();
  gun.fireRate = 0.1f;
  std::vector<float> times;
  // 150 frames are 2.5 s. A gap must exceed 0.2 s, which is 12 frames, so a volley leaves about
  // every 13th frame: some 11 or 12 in all, and the check for 10 leaves a little room.
  for (int frame = 0; frame < 150; ++frame) {
    engine.Frame();
    if (Fire(gun)) times.push_back(Time::time());
  }
  ASSERT_GE(times.size(), 10u);
  EXPECT_GT(times[0], 0.1f);  // the first volley also waits out one interval
  for (size_t i = 1; i < times.size(); ++i) {
    float gap = times[i] - times[i - 1];
    EXPECT_GT(gap, 0.2f) << i;
    EXPECT_LT(gap, 0.2f + 1.5f / 60.0f) << i;  // and leaves as soon as it may
  }
  // Requests count the calls to Shoot(), including those the rate turned down.
  EXPECT_EQ(gun.shootRequests, 150);
  EXPECT_EQ(static_cast<int>(ShotRecorder::spawned.size()), static_cast<int>(times.size()));
}

TEST_F(WeaponSystemTest, OneRoundThenAReloadWithBothSoundsWhileTheHudBarFills) {
  // The player's HUD: the ammunition bar of the level's canvas.
  GameObject& canvas = engine::ui::CreateCanvas("Canvas");
  auto& hud = canvas.AddComponent<InGameGUIManager>();
  engine::ui::Image& bar = engine::ui::CreateImage(canvas.transform(), "AmmoBar");
  hud.ammoBar = &bar;
  hud.ammoMax = 5;

  // The block holds back the launcher's first activation until the root has its PlaneController;
  // otherwise the owner would be examined too early and isPlayer() would be false.
  engine.BeginConstruction();
  WeaponSystem& gun = Gun();
  shooter->AddComponent<PlaneController>();  // the owner is the player plane
  engine.EndConstruction();
  gun.ammo = 1;
  gun.ammoMax = 5;
  gun.reloadTime = 1.0f;
  gun.soundReloading = Clip("ReloadStart", 0.1f);
  gun.soundReloaded = Clip("ReloadEnd", 0.1f);
  engine.RunFrames(10);
  ASSERT_TRUE(gun.isPlayer());
  ASSERT_TRUE(gun.audioSource);
  // No shot sound is set in this test, so the voices counted from here on belong to the reload.
  EXPECT_EQ(Voices(), 0);

  ASSERT_TRUE(Fire(gun));
  EXPECT_EQ(gun.ammo, 0);
  EXPECT_FALSE(gun.reloading());
  engine.Frame();  // the next step starts the reload
  float started = Time::time();
  EXPECT_TRUE(gun.reloading());
  EXPECT_EQ(Voices(), 1) << "the reload-start sound";

  std::vector<float> fills;
  // Stops just short of the 1 s reload. The bar fills on the way while the magazine stays at 0;
  // the rounds come back together at the end, which the 0.1 s run below crosses.
  while (Time::time() < started + 0.95f) {
    engine.Frame();
    EXPECT_FALSE(Fire(gun)) << "an empty magazine fires nothing";
    fills.push_back(bar.fillAmount);
  }
  EXPECT_EQ(Voices(), 0);
  EXPECT_TRUE(gun.reloading());
  EXPECT_EQ(gun.ammo, 0);
  ASSERT_FALSE(fills.empty());
  EXPECT_LT(fills.front(), 0.25f);
  EXPECT_GE(fills.back(), 0.6f);
  EXPECT_TRUE(std::is_sorted(fills.begin(), fills.end()));

  Run(0.1f);
  EXPECT_FALSE(gun.reloading());
  EXPECT_EQ(gun.ammo, 5);
  EXPECT_EQ(bar.fillAmount, 1.0f);
  EXPECT_EQ(Voices(), 1) << "the reload-end sound";
  Run(0.3f);
  EXPECT_TRUE(Fire(gun));
}

TEST_F(WeaponSystemTest, AnInactiveLauncherNeverReloads) {
  WeaponSystem& gun = Gun();
  gun.ammo = 1;
  engine.RunFrames(10);
  ASSERT_TRUE(Fire(gun));
  // Switched off between the shot and the next frame, because that frame is the one that would
  // start the reload.
  gun.isActive = false;
  Run(3.0f);
  EXPECT_FALSE(gun.reloading());
  EXPECT_EQ(gun.ammo, 0);
}

TEST_F(WeaponSystemTest, InfiniteAmmunitionFiresThroughEveryReload) {
  WeaponSystem& gun = Gun();
  gun.infinityAmmo = true;
  gun.ammo = 0;
  // Longer than the 2 s of the loop, so the reload is still going on at the end and the volleys
  // counted cannot come from a refilled magazine.
  gun.reloadTime = 5.0f;
  int volleys = 0;
  for (int frame = 0; frame < 120; ++frame) {
    engine.Frame();
    if (Fire(gun)) ++volleys;
  }
  EXPECT_GE(volleys, 8);
  EXPECT_TRUE(gun.reloading());
}

TEST_F(WeaponSystemTest, ThreeProjectilesPerRoundWithTheirOwnSpread) {
  WeaponSystem& gun = Gun();
  gun.numBullet = 3;
  gun.spread = 5.0f;
  GameObject& p0 = GameObject::Create("P0");
  GameObject& p1 = GameObject::Create("P1");
  p1.transform().SetPosition(Vector3(2, 0, 0));
  gun.shootingPos = {&p0.transform(), &p1.transform()};
  engine.RunFrames(10);
  ASSERT_TRUE(Fire(gun));
  EXPECT_EQ(gun.ammo, 999) << "one round per volley";
  EXPECT_EQ(gun.currentShootingPos(), 1) << "the muzzle index moves once";
  ASSERT_EQ(ShotRecorder::spawned.size(), 3u);
  std::vector<Vector3> forwards;
  for (const auto& shot : ShotRecorder::spawned) {
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->transform().position(), Vector3(0.0f));
    Vector3 f = shot->transform().forward();
    // A spread of 5 moves each axis by at most 0.05. The worst case is about 0.05 on x and on y
    // against 0.95 on z, some 4.3 degrees off.
    EXPECT_LT(math::Angle(f, Vector3(0, 0, 1)), 5.0f);  // at most 5/100 off per axis
    forwards.push_back(f);
  }
  EXPECT_NE(forwards[0], forwards[1]);
  EXPECT_NE(forwards[1], forwards[2]);
}

TEST_F(WeaponSystemTest, MuzzlePointsTakeTurnsAndLightTheirFlashGroups) {
  WeaponSystem& gun = Gun();
  GameObject& p0 = GameObject::Create("P0");
  p0.transform().SetPosition(Vector3(-1, 0, 1));
  GameObject& p1 = GameObject::Create("P1");
  p1.transform().SetPosition(Vector3(1, 0, 1));
  gun.shootingPos = {&p0.transform(), &p1.transform()};
  engine::ParticleSystem& left = Emitter("Left");
  engine::ParticleSystem& right = Emitter("Right");
  gun.muzzleLeft = {&left};
  gun.muzzleRight = {&right};
  engine.RunFrames(10);

  // The index moves on before the flash is chosen, so the group belongs to the next muzzle point
  // and not to the one that fired. A shot from point 0 makes the index 1 and lights the right
  // group; a shot from point 1 wraps to 0 and lights the left.
  ASSERT_TRUE(Fire(gun));
  EXPECT_EQ(ShotRecorder::spawned.back()->transform().position(), Vector3(-1, 0, 1));
  EXPECT_EQ(left.particleCount(), 0);
  EXPECT_EQ(right.particleCount(), 1);
  Run(0.3f);
  ASSERT_TRUE(Fire(gun));
  EXPECT_EQ(ShotRecorder::spawned.back()->transform().position(), Vector3(1, 0, 1));
  EXPECT_EQ(left.particleCount(), 1);
  EXPECT_EQ(right.particleCount(), 1);

  // A third muzzle point: its index lights neither group.
  GameObject& p2 = GameObject::Create("P2");
  gun.shootingPos.push_back(&p2.transform());
  Run(0.3f);
  ASSERT_TRUE(Fire(gun));  // from point 0, index now 1: right
  Run(0.3f);
  ASSERT_TRUE(Fire(gun));  // from point 1, index now 2: no flash
  EXPECT_EQ(left.particleCount(), 1);
  EXPECT_EQ(right.particleCount(), 2);
  Run(0.3f);
  ASSERT_TRUE(Fire(gun));  // from point 2, index back to 0: left
  EXPECT_EQ(ShotRecorder::spawned.back()->transform().position(), Vector3(0.0f));
  EXPECT_EQ(left.particleCount(), 2);
}

TEST_F(WeaponSystemTest, WithoutMuzzlePointsEveryVolleyLeavesFromTheLauncherAndFlashesLeft) {
  WeaponSystem& gun = Gun();
  shooter->transform().SetPosition(Vector3(3, 12, 0));
  shooter->transform().SetRotation(math::Euler(0.0f, 90.0f, 0.0f));
  engine::ParticleSystem& left = Emitter("Left");
  engine::ParticleSystem& right = Emitter("Right");
  gun.muzzleLeft = {&left};
  gun.muzzleRight = {&right};
  engine.RunFrames(10);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(Fire(gun));
    Run(0.3f);
  }
  // With no points to step through the index stays at 0, which is the left group, so three volleys
  // give three flashes on one side.
  EXPECT_EQ(left.particleCount(), 3);
  EXPECT_EQ(right.particleCount(), 0);
  for (const auto& shot : ShotRecorder::spawned) {
    EXPECT_LT(glm::distance(shot->transform().position(), Vector3(3, 12, 0)), 1e-4f);
    EXPECT_LT(math::Angle(shot->transform().forward(), Vector3(1, 0, 0)), 2.0f);
  }
}

TEST_F(WeaponSystemTest, AMissingPoolInstanceIsSkippedAndTheVolleyGoesOn) {
  WeaponSystem& gun = Gun("NoSuchShot");
  gun.numBullet = 2;
  gun.soundGun = {Clip("Shot", 0.2f)};
  engine.RunFrames(10);
  engine::LogCapture log;
  // Nothing is spawned here, so Fire() can be true through the spent round alone. The log gets one
  // message for each of the two projectiles.
  ASSERT_TRUE(Fire(gun));
  EXPECT_EQ(gun.ammo, 999);
  EXPECT_EQ(log.CountContaining("NoSuchShot"), 2);
  engine.Frame();
  EXPECT_EQ(Voices(), 1) << "the shot sound still plays";
  EXPECT_FALSE(Fire(gun)) << "and the rate still counts the volley";
}

TEST_F(WeaponSystemTest, ProjectilesGetTheOwnerTheTagsAndThePush) {
  WeaponSystem& gun = Gun("TestBullet");
  gun.targetTag = {"Player", "Turret"};
  gun.rigidbodyProjectile = true;
  // Without spread the push lies wholly along z, and the speed can be checked on that one axis.
  gun.spread = 0.0f;
  gun.forceShoot = 600.0f;
  auto& ownerBody = shooter->AddComponent<engine::Rigidbody>();
  ownerBody.useGravity = false;
  shooter->AddComponent<engine::BoxCollider>().isTrigger = true;
  engine.RunFrames(10);
  ownerBody.SetVelocity(Vector3(0, 0, 5));
  ASSERT_TRUE(Fire(gun));
  ASSERT_EQ(ShotRecorder::spawned.size(), 1u);
  GameObject& shot = *ShotRecorder::spawned[0];
  auto* carrier = shot.GetComponent<WeaponDamage>();
  auto* bullet = shot.GetComponent<MovingBullet>();
  EXPECT_EQ(carrier->owner.get(), shooter.get()) << "the owner is the root of the launcher's hierarchy";
  EXPECT_EQ(bullet->owner.get(), shooter.get());
  EXPECT_EQ(carrier->targetTag, gun.targetTag);
  EXPECT_EQ(bullet->targetTag, gun.targetTag);
  EXPECT_FALSE(bullet->target);
  engine.Frame();
  // The owner's velocity plus one physics step of the push: 600 x (1/60) / mass 1 = 10.
  EXPECT_NEAR(shot.GetComponent<engine::Rigidbody>()->velocity().z, 15.0f, 0.05f);
}

TEST_F(WeaponSystemTest, AShotSpinsTheTorqueObjectAndTheSpinDecays) {
  WeaponSystem& gun = Gun();
  GameObject& barrel = GameObject::Create("Barrel");
  gun.torqueObject = &barrel;
  gun.torqueSpeedAxis = Vector3(0, 0, 600);
  engine.RunFrames(10);
  ASSERT_TRUE(Fire(gun));
  engine.Frame();
  float first = gun.torqueTemp().z;
  EXPECT_LT(first, 600.0f);
  EXPECT_GT(first, 580.0f);
  // The 10 degrees are 600 / 60, the full speed before it decays, while torqueTemp() read after
  // the same frame is already lower.
  EXPECT_NEAR(barrel.transform().localEulerAngles().z, 10.0f, 0.01f);  // 600 degrees/s for one frame
  Run(2.0f);
  EXPECT_LT(gun.torqueTemp().z, first * 0.2f);
}

TEST_F(WeaponSystemTest, ALockIsDroppedWhenTooFarOrOffTheNose) {
  WeaponSystem& gun = Gun();
  gun.distanceLock = 200.0f;
  gun.aimDirection = 0.8f;
  GameObject& target = GameObject::Create("Target");
  // aimDirection is compared with the cosine of the angle off the nose. A target at (60, 60) gives
  // 60 / 84.9 = 0.71, below 0.8, and is dropped; one at (40, 60) gives 60 / 72.1 = 0.83 and is
  // kept. Straight ahead gives 1, so there the distance decides: 150 is within 200 and 250 is not.
  struct Case {
    Vector3 at;
    bool kept;
  } cases[] = {{{0, 0, 150}, true},
               {{0, 0, 250}, false},
               {{0, 0, -50}, false},
               {{60, 0, 60}, false},
               {{40, 0, 60}, true}};
  engine.Frame();
  for (const Case& c : cases) {
    target.transform().SetPosition(c.at);
    gun.SetSysTarget(&target);
    engine.Frame();
    EXPECT_EQ(gun.sysTarget() != nullptr, c.kept) << c.at.x << "," << c.at.z;
    if (!c.kept) {
      // Dropping a lock also restarts the count towards the next one at the current time.
      EXPECT_EQ(gun.timeToLockCount(), Time::time());
    }
  }
}

TEST_F(WeaponSystemTest, TheAimingRayFindsWhatIsAheadExceptItsOwnKindOfProjectile) {
  WeaponSystem& gun = Gun();
  gun.maxAimRange = 500;
  engine.Frame();
  gun.RayAiming();
  EXPECT_EQ(gun.aimPoint(), Vector3(0, 0, 500));
  EXPECT_EQ(gun.aimObject(), nullptr);

  GameObject& wall = Box("Wall", "BuildingCollider", Vector3(0, 0, 30), Vector3(10, 10, 1));
  engine.Frame();
  gun.RayAiming();
  EXPECT_NEAR(gun.aimPoint().z, 29.5f, 1e-3f);
  EXPECT_EQ(gun.aimObject(), &wall);

  // Something tagged like the projectiles (another bullet) changes nothing.
  GameObject& bullet = Box("Bullet", "Default", Vector3(0, 0, 10), Vector3(1, 1, 1), true);
  // This box is nearer than the wall, and a ray that did not skip the tag would stop at it.
  bullet.tag = "Bullet";
  engine.Frame();
  gun.RayAiming();
  EXPECT_EQ(gun.aimObject(), &wall);
}

TEST_F(WeaponSystemTest, FirstActivationFindsTheOwnerAndASource) {
  GameObject& root = GameObject::Create("Player");
  root.AddComponent<PlaneController>();
  GameObject& gunObject = GameObject::Create("Gun");
  gunObject.transform().SetParent(&root.transform(), false);
  auto& gun = gunObject.AddComponent<WeaponSystem>();
  EXPECT_EQ(gun.owner.get(), &root);
  EXPECT_TRUE(gun.isPlayer());
  ASSERT_TRUE(gun.audioSource);
  EXPECT_EQ(&gun.audioSource->gameObject(), &gunObject);

  // A preset source and owner are kept.
  GameObject& other = GameObject::Create("Turret");
  auto& preset = other.AddComponent<engine::AudioSource>();
  engine.BeginConstruction();
  // The second launcher shares an object that by now has a source and a player root. A lookup that
  // ignored the presets would find those, so the checks below would fail. The construction block
  // gives time to set both fields before the launcher wakes.
  auto& second = gunObject.AddComponent<WeaponSystem>();
  second.owner = &other;
  second.audioSource = &preset;
  engine.EndConstruction();
  EXPECT_EQ(second.owner.get(), &other);
  EXPECT_FALSE(second.isPlayer());
  EXPECT_EQ(second.audioSource.get(), &preset);
}

TEST_F(WeaponSystemTest, ALauncherBuiltInsideThePoolOwnsItsOwnRoot) {
  engine.RegisterTemplate("TestTurret", []() -> GameObject& {
    GameObject& root = GameObject::Create("TestTurret");
    GameObject& head = GameObject::Create("Head");
    head.transform().SetParent(&root.transform(), false);
    head.AddComponent<WeaponSystem>();
    return root;
  });
  Pool::Preload("TestTurret", 1);  // built, awake, parked under the holder
  GameObject* turret = Pool::SpawnOutside("TestTurret", Vector3(0.0f), math::Identity());
  ASSERT_NE(turret, nullptr);
  // The launcher woke while its root was parked under the holder, so the topmost object at that
  // moment was the holder. The owner must be the turret's own root, and must still be right once
  // the turret has been moved out.
  EXPECT_EQ(turret->GetComponentInChildren<WeaponSystem>()->owner.get(), turret);
}

}  // namespace
}  // namespace tidewing
