/*
 * Compares the vehicle's heading with that of the previous frame; OnSpawned clears the stored
 * velocity, so a reused plane does not bank from its former flight.
 */
#include "game/combat/plane_ai_banking.h"

#include <cmath>

#include "engine/kit/steering.h"
#include "game/combat/plane_ai_controller.h"

namespace tidewing {

namespace math = engine::math;

void PlaneAIBanking::OnSpawned() {
  lastVelocity_ = engine::Vector3(0.0f);
}

void PlaneAIBanking::Update() {
  auto* ai = GetComponent<PlaneAIController>();
  engine::AutonomousVehicle* vehicle = ai ? ai->autonomousVehicle.get() : nullptr;
  float dt = engine::Time::deltaTime();
  if (!vehicle || !(dt > 0.0f)) return;
  engine::Vector3 v = vehicle->velocity();
  float stick = 0.0f;
  if (math::SqrMagnitude(v) > 1.0f && math::SqrMagnitude(lastVelocity_) > 1.0f) {
    // Headings run clockwise from +z, and DeltaAngle takes the short way round, so 350 to 10 is
    // +20. Turning 0.55 degrees in 0.02 s is 27.5 per second, half stick at the default rate.
    float from = std::atan2(lastVelocity_.x, lastVelocity_.z) * math::kRad2Deg;
    float to = std::atan2(v.x, v.z) * math::kRad2Deg;
    stick = math::Clamp(math::DeltaAngle(from, to) / dt / fullBankTurnRate, -1.0f, 1.0f);
  }
  lastVelocity_ = v;
  ai->SetMoveDirection(engine::Vector2(stick, 0.0f));
}

}  // namespace tidewing
