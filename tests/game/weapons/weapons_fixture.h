// An engine with the game's layers and tags, a GameManager in play, a physics step of one frame, and small
// building blocks for the weapons' tests: a damage probe, boxes on named layers, short generated clips.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/core.h"
#include "engine/kit/kit.h"
#include "engine/physics/physics.h"
#include "game/core/game_manager.h"
#include "game/scenes/templates.h"
#include "game/weapons/damage_init.h"

namespace tidewing::testing {

// Records the damage messages its object receives.
class DamageProbe : public engine::Component {
 public:
  std::vector<DamageInit> hits;
  std::vector<float> healthChanges;

  DamageProbe() {
    OnMessage(DamageMessages::kApplyDamage, &DamageProbe::ApplyDamage);
    OnMessage(DamageMessages::kChangeHealth, &DamageProbe::ChangeHealth);
  }
  void ApplyDamage(DamageInit dm) { hits.push_back(dm); }
  void ChangeHealth(float v) { healthChanges.push_back(v); }
};

class WeaponsFixture : public ::testing::Test {
 protected:
  engine::Engine engine;

  WeaponsFixture() {
    engine::Layers::Reset();
    engine::Tags::Reset();
    engine::Physics::ResetSettings();
    RegisterLayersAndTags();
    engine::Time::SetFixedDeltaTime(1.0f / 60.0f);
    gameManager = &engine::GameObject::Create("_GameManager").AddComponent<GameManager>();
    gameManager->SetCurrentGameState(GameState::Playing);
  }
  ~WeaponsFixture() override {
    engine::Layers::Reset();
    engine::Tags::Reset();
  }

  static int Layer(const char* name) { return engine::Layers::NameToLayer(name); }

  // Frames for `seconds` of game time (60 a second).
  void Run(float seconds) { engine.RunFrames(static_cast<int>(std::lround(seconds * 60.0f))); }

  // A static box on `layer`, or a trigger.
  engine::GameObject& Box(const char* name, const char* layer, const engine::Vector3& at,
                          const engine::Vector3& size, bool trigger = false) {
    engine::GameObject& o = engine::GameObject::Create(name);
    o.layer = Layer(layer);
    o.transform().SetPosition(at);
    auto& box = o.AddComponent<engine::BoxCollider>();
    box.size = size;
    box.isTrigger = trigger;
    return o;
  }

  // Makes `o` a projectile's root as the weapon templates do: tagged "Bullet", with a body that gravity
  // leaves alone and a sphere collider, which it returns.
  static engine::SphereCollider& Projectile(engine::GameObject& o, bool kinematic, bool trigger) {
    o.tag = "Bullet";
    auto& body = o.AddComponent<engine::Rigidbody>();
    body.isKinematic = kinematic;
    body.useGravity = false;
    auto& sphere = o.AddComponent<engine::SphereCollider>();
    sphere.isTrigger = trigger;
    return sphere;
  }

  // A silent clip of `seconds`.
  static std::shared_ptr<engine::AudioClip> Clip(const char* name, float seconds) {
    return engine::AudioClip::Create(name, std::vector<int16_t>(static_cast<size_t>(seconds * 44100.0f), 0),
                                     1, 44100);
  }
  int Voices() { return engine.GetSubsystem<engine::AudioSystem>().mixerVoicesInUse(); }

  GameManager* gameManager = nullptr;
};

}  // namespace tidewing::testing
