// Gun turrets: the search for the nearest tagged object in range, the turn and the firing cone, the 3 s
// attack, and the cases the turret must survive (targets that go back to the pool, no gun, a target on top of
// it) with a gun that reloads and belongs to the turret.
#include <gtest/gtest.h>

#include "game/scenes/gun_tuning.h"
#include "game/scenes/templates.h"
#include "game/weapons/turret_controller.h"
#include "game/weapons/weapon_system.h"
#include "weapons_fixture.h"

namespace tidewing {
namespace {

using engine::GameObject;
using engine::Vector3;
namespace math = engine::math;

class TurretTest : public testing::WeaponsFixture {
 protected:
  // A turret at the origin looking along +z, with a gun unless `armed` is false, set up before it wakes.
  TurretController& Turret(bool armed = true, engine::Transform* parent = nullptr) {
    engine.BeginConstruction();
    GameObject& o = GameObject::Create("Turret");
    if (parent) o.transform().SetParent(parent, false);
    if (armed) {
      gun = &o.AddComponent<WeaponSystem>();
      gun->infinityAmmo = true;
    }
    auto& turret = o.AddComponent<TurretController>();
    turret.targetTag = {"Enemy"};
    engine.EndConstruction();
    return turret;
  }
  GameObject& Tagged(const char* tag, const Vector3& at) {
    GameObject& o = GameObject::Create(tag);
    o.tag = tag;
    o.transform().SetPosition(at);
    return o;
  }
  float OffNose(const TurretController& t, const GameObject& o) {
    return math::Angle(t.transform().forward(), o.transform().position() - t.transform().position());
  }

  WeaponSystem* gun = nullptr;
};

TEST_F(TurretTest, NothingInRangeMeansNoTargetNoShotsAndASearchEveryFrame) {
  TurretController& turret = Turret();
  Tagged("Enemy", Vector3(0, 0, 31));
  engine.RunFrames(30);
  EXPECT_EQ(turret.target(), nullptr);
  EXPECT_EQ(gun->shootRequests, 0);
  EXPECT_EQ(turret.targets().size(), 1u);  // seen, but out of range
  GameObject& near = Tagged("Enemy", Vector3(0, 0, 12));
  engine.Frame();
  EXPECT_EQ(turret.target(), &near);
}

TEST_F(TurretTest, PicksTheNearestAndSearchesAgainAfterThreeSeconds) {
  TurretController& turret = Turret();
  GameObject& near = Tagged("Enemy", Vector3(0, 0, 10));
  GameObject& far = Tagged("Enemy", Vector3(0, 0, 20));
  engine.Frame();
  ASSERT_EQ(turret.target(), &near);
  near.transform().SetPosition(Vector3(0, 0, 25));  // now the farther one
  Run(2.9f);
  EXPECT_EQ(turret.target(), &near);
  Run(0.2f);
  EXPECT_EQ(turret.target(), &far);
}

TEST_F(TurretTest, ALaterTagInRangeReplacesTheChoiceForAnEarlierTag) {
  TurretController& turret = Turret();
  turret.targetTag = {"Enemy", "Player"};
  Tagged("Enemy", Vector3(0, 0, 5));
  GameObject& player = Tagged("Player", Vector3(0, 0, 25));
  engine.Frame();
  EXPECT_EQ(turret.target(), &player);
  // Unlimited range: the same pick at 500 units.
  turret.maxDistanceToTarget = 0.0f;
  player.transform().SetPosition(Vector3(0, 0, 500));
  Run(3.1f);
  EXPECT_EQ(turret.target(), &player);
}

TEST_F(TurretTest, TracksATargetThirtyDegreesOffButFiresOnlyOnceWithinTheCone) {
  TurretController& turret = Turret();
  turret.rotateSpeed = 0.6f;  // a slow turn, to watch it cross the cone
  GameObject& enemy =
      Tagged("Enemy", Vector3(std::sin(glm::radians(30.0f)) * 15, 0, std::cos(glm::radians(30.0f)) * 15));
  engine.Frame();
  ASSERT_EQ(turret.target(), &enemy);
  EXPECT_EQ(gun->shootRequests, 0);
  int frames = 0;
  while (gun->shootRequests == 0 && frames < 120) {
    const float before = OffNose(turret, enemy);
    engine.Frame();
    ++frames;
    if (gun->shootRequests == 0) {
      EXPECT_LT(OffNose(turret, enemy), before);
    } else {
      EXPECT_LT(OffNose(turret, enemy), 25.9f);
      EXPECT_GT(before, 24.0f);  // it fired as soon as it could
    }
  }
  EXPECT_EQ(gun->shootRequests, 1);
}

TEST_F(TurretTest, WithoutFollowingItFiresEveryFrameWhereverItPoints) {
  TurretController& turret = Turret();
  turret.isRotateFollowTarget = false;
  Tagged("Enemy", Vector3(0, 0, -15));  // straight behind
  engine.RunFrames(10);
  EXPECT_EQ(gun->shootRequests, 9);  // the first frame finds it
  EXPECT_EQ(turret.transform().rotation(), math::Identity());
}

TEST_F(TurretTest, ATargetThatGoesBackToThePoolOrLosesItsTagIsDroppedAtOnce) {
  TurretController& turret = Turret();
  GameObject& a = Tagged("Enemy", Vector3(0, 0, 10));
  engine.Frame();
  ASSERT_EQ(turret.target(), &a);
  a.SetActive(false);  // what the pool does with a despawned enemy
  const int shots = gun->shootRequests;
  engine.Frame();
  EXPECT_EQ(turret.target(), nullptr);
  EXPECT_EQ(gun->shootRequests, shots);

  GameObject& b = Tagged("Enemy", Vector3(0, 0, 12));
  engine.Frame();
  ASSERT_EQ(turret.target(), &b);
  b.tag = "Untagged";
  engine.Frame();
  EXPECT_EQ(turret.target(), nullptr);
}

TEST_F(TurretTest, NoGunATargetOnTopAndAGunThatReloadsAndBelongsToTheTurret) {
  // No gun: it still finds and follows its target.
  TurretController& unarmed = Turret(false);
  GameObject& enemy = Tagged("Enemy", Vector3(10, 0, 0));
  Run(1.0f);
  EXPECT_EQ(unarmed.weapon(), nullptr);
  EXPECT_LT(OffNose(unarmed, enemy), 5.0f);
  engine::Destroy(unarmed.gameObject());
  engine::Destroy(enemy);
  engine.Frame();

  // Placed under the level's world object, with a gun that is not active and has one round.
  GameObject& world = GameObject::Create("World");
  TurretController& turret = Turret(true, &world.transform());
  gun->infinityAmmo = false;
  gun->ammo = 1;
  gun->ammoMax = 4;
  gun->reloadTime = 0.5f;
  EXPECT_TRUE(gun->isActive);
  EXPECT_EQ(gun->owner.get(), &turret.gameObject());

  // A target exactly on the turret: no turn towards nowhere, and it is in the line of fire.
  GameObject& onTop = Tagged("Enemy", Vector3(0, 0, 0));
  engine.RunFrames(2);
  EXPECT_EQ(turret.transform().rotation(), math::Identity());
  EXPECT_EQ(gun->ammo, 0);
  engine::Destroy(onTop);
  Run(0.6f);
  EXPECT_EQ(gun->ammo, 4);
}

TEST_F(TurretTest, TheLevelsTurretHitsThePlayerWithAMissileThatCarriesNoOwner) {
  RegisterWeaponTemplates(engine);
  GameObject* turret = SpawnTurret(Vector3(0, 4, 0), {"Player"});
  ASSERT_NE(turret, nullptr);
  EXPECT_EQ(turret->layer, Layer("Enemy"));  // its own missiles pass through it
  GameObject& player = Box("PlayerPlane", "Player", Vector3(2, 7, 28), Vector3(2.4f, 0.6f, 2.6f), true);
  player.tag = "Player";
  auto& probe = player.AddComponent<testing::DamageProbe>();
  Run(2.0f);
  ASSERT_FALSE(probe.hits.empty());
  EXPECT_EQ(probe.hits[0].damage, static_cast<int>(tuning::guns::kMissileDamage));
  EXPECT_EQ(probe.hits[0].owner.get(), nullptr);  // a turret's kill earns the player nothing
}

}  // namespace
}  // namespace tidewing
