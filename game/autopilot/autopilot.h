// The autopilot of `--autoplay`: flies and fires the player's plane through the same controls a person uses,
// and goes through the menus (tutorial, summary, restart, menu, level choice). For benchmarks and soak runs.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/core/core.h"
#include "engine/physics/physics.h"
#include "game/scenes/autopilot_tuning.h"

namespace tidewing {

class PlaneController;

// Lives on a persistent object. Each frame it reads the world and writes a gamepad's left stick and south
// button (the steering axis "DPad" and the fire button "btn_Shooting" of the controls kit); the game sees it
// as a player holding a pad. It changes no rule of the game: everything it does, a person could do.
class Autopilot : public engine::Component {
 public:
  // Flying.
  float feelerLength = tuning::autopilot::kFeelerLength;
  float targetRange = tuning::autopilot::kTargetRange;
  float fireRange = tuning::autopilot::kFireRange;
  float bulletSpeed = tuning::autopilot::kBulletSpeed;  // for the lead
  float stickPerDegree = tuning::autopilot::kStickPerDegree;
  float patrolRadius = tuning::autopilot::kPatrolRadius;
  // Menus.
  float summarySeconds = tuning::autopilot::kSummarySeconds;
  float menuSeconds = tuning::autopilot::kMenuSeconds;
  int runsBetweenMenuVisits = tuning::autopilot::kRunsBetweenMenuVisits;
  // Off while a recording is replayed: the recorded pad input flies the plane, the autopilot still decides
  // (and so checks) everything else the same way.
  bool drivesControls = true;

  // What it decided last frame (tests, debugging).
  float stick() const { return stick_; }
  bool firing() const { return fire_; }
  bool avoiding() const { return avoiding_; }
  int runsSeen() const { return runsSeen_; }
  int menuVisits() const { return menuVisits_; }

  // Sends the patrol to `point` next (it flies there while no enemy is about).
  void PatrolTo(const engine::Vector3& point) {
    patrolPoint_ = engine::Vector3(point.x, 0.0f, point.z);
    patrolling_ = true;
  }

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  struct Candidate {
    engine::Vector3 position{0.0f};
    engine::Vector3 velocity{0.0f};
    engine::GameObject* root = nullptr;
  };
  void UpdateMenu();
  void UpdateLevel();
  void Fly(PlaneController& plane);
  // When a building or the boundary is ahead: the heading change (degrees, right positive) to the most open
  // direction near `wantedYaw`.
  bool AvoidObstacles(const engine::Vector3& position, float yaw, float wantedYaw, float& turn);
  bool AvoidCollision(const engine::Vector3& position, const engine::Vector3& velocity, float yaw,
                      float& turn);
  void GatherEnemies(const engine::Vector3& position);
  bool LineIsClear(const engine::Vector3& from, const engine::Vector3& to) const;
  void Press(float stick, bool fire);

  float stick_ = 0.0f;
  bool fire_ = false;
  float injectedStick_ = 0.0f;
  bool injectedFire_ = false;
  bool avoiding_ = false;
  float avoidSide_ = 1.0f;
  int runsSeen_ = 0;
  int runsSinceMenu_ = 0;
  int menuVisits_ = 0;
  double summarySince_ = -1.0;
  double menuSince_ = -1.0;
  bool actedOnSummary_ = false;
  bool startRequested_ = false;
  bool patrolling_ = false;
  engine::Vector3 patrolPoint_{0.0f};
  engine::LayerMask obstacles_;
  engine::LayerMask enemies_;
  std::vector<engine::Ref<engine::Collider>> overlaps_;
  std::vector<Candidate> candidates_;
  struct Level {
    std::string scene;
    int number = 0;
    int price = 0;
  };
  std::vector<Level> levels_;
  std::minstd_rand rng_;
};

// Creates the persistent object that carries the autopilot (call once, after Launch).
void InstallAutopilot(bool drivesControls = true);

}  // namespace tidewing
