// Lets an enemy plane's body bank into its turns: feeds the steering's turn rate to PlaneAIController.
#pragma once

#include "engine/core/core.h"

namespace tidewing {

// Sits on the enemy's root before PlaneAIController. Each frame it writes the controller's MoveDirection from
// how fast the steering vehicle turns (x = turn rate / fullBankTurnRate, clamped; right positive), so that
// the controller's banking rule rolls the body into the turn and its levelling rolls it back out. Looks only:
// the flight path is the steering's either way.
class PlaneAIBanking : public engine::Component {
 public:
  float fullBankTurnRate = 55.0f;  // degrees per second of turn that give full stick

  void OnSpawned() override;
  void Update() override;

 private:
  engine::Vector3 lastVelocity_{0.0f};
};

}  // namespace tidewing
