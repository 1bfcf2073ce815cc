// An engine with the game's layers, the enemy template, a GameManager in play and a stand-in for the player's
// plane (a steering vehicle with a trigger box), for the enemy AI's tests.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/core.h"
#include "engine/kit/kit.h"
#include "engine/physics/physics.h"
#include "game/combat/plane_ai_banking.h"
#include "game/combat/plane_ai_controller.h"
#include "game/core/game_manager.h"
#include "game/scenes/templates.h"
#include "game/weapons/weapon_system.h"

namespace tidewing::testing {

class AIFixture : public ::testing::Test {
 protected:
  engine::Engine engine;
  engine::Ref<engine::GameObject> player;

  AIFixture() {
    engine::Layers::Reset();
    engine::Physics::ResetSettings();
    RegisterLayersAndTags();
    RegisterWeaponTemplates(engine);
    RegisterEnemyTemplates(engine);
    engine::Time::SetFixedDeltaTime(1.0f / 60.0f);
    engine::GameObject::Create("_GameManager")
        .AddComponent<GameManager>()
        .SetCurrentGameState(GameState::Playing);
    player = &MakePlayer(engine::Vector3(0.0f, 12.0f, 100.0f));
  }
  ~AIFixture() override { engine::Layers::Reset(); }

  engine::GameObject& MakePlayer(const engine::Vector3& at) {
    engine::GameObject& p = engine::GameObject::Create("Player");
    p.tag = "Player";
    p.layer = engine::Layers::NameToLayer("Player");
    p.transform().SetPosition(at);
    auto& body = p.AddComponent<engine::Rigidbody>();
    body.useGravity = false;
    body.isKinematic = true;
    auto& box = p.AddComponent<engine::BoxCollider>();
    box.isTrigger = true;
    box.size = engine::Vector3(2.0f, 0.6f, 2.4f);
    p.AddComponent<engine::Vehicle>();
    return p;
  }

  // An enemy from the template, handed out by the pool as the spawner does, at `at` heading along `yaw`.
  PlaneAIController& SpawnEnemy(const engine::Vector3& at, float yaw = 0.0f) {
    engine::GameObject* e =
        engine::Pool::SpawnOutside("EnemyPlane", at, engine::math::Euler(0.0f, yaw, 0.0f));
    EXPECT_NE(e, nullptr);
    auto* ai = e->GetComponent<PlaneAIController>();
    ai->target = &player->transform();
    ai->RestartAI();
    return *ai;
  }
  // The same, held still: the steering no longer moves it, so distances stay as placed, and the steering
  // input is the test's own.
  PlaneAIController& SpawnFrozenEnemy(const engine::Vector3& at, float yaw = 0.0f) {
    PlaneAIController& ai = SpawnEnemy(at, yaw);
    ai.autonomousVehicle->SetEnabled(false);
    ai.GetComponent<PlaneAIBanking>()->SetEnabled(false);
    return ai;
  }

  void PlacePlayer(const engine::Vector3& at) {
    player->transform().SetPosition(at);
    engine::Physics::SyncTransforms();
  }

  engine::GameObject& Box(const char* name, const char* layer, const engine::Vector3& at,
                          const engine::Vector3& size) {
    engine::GameObject& o = engine::GameObject::Create(name);
    o.layer = engine::Layers::NameToLayer(layer);
    o.transform().SetPosition(at);
    o.AddComponent<engine::BoxCollider>().size = size;
    return o;
  }

  static GameManager& gm() { return *GameManager::instance; }
  // Fire requests the gun has had.
  static int Shots(const PlaneAIController& ai) {
    return ai.weaponSystem ? ai.weaponSystem->shootRequests : 0;
  }
};

}  // namespace tidewing::testing
