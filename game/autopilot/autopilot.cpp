#include "game/autopilot/autopilot.h"

#include <cmath>

#include "engine/input/codes.h"
#include "engine/input/controls_kit.h"
#include "engine/input/devices.h"
#include "engine/input/input_system.h"
#include "engine/kit/steering.h"
#include "game/combat/plane_ai_controller.h"
#include "game/combat/plane_controller.h"
#include "game/core/data_manager.h"
#include "game/core/game_manager.h"
#include "game/core/ingame_gui_manager.h"
#include "game/core/static_config.h"
#include "game/menu/level_item_gui.h"
#include "game/menu/menu_gui_manager.h"
#include "game/scenes/level_layout.h"

namespace tidewing {

using engine::Physics;
using engine::Time;
using engine::Vector3;
namespace math = engine::math;

namespace {

Vector3 Flat(const Vector3& v) {
  return Vector3(v.x, 0.0f, v.z);
}
// Heading of a direction in degrees (0 along +Z, positive to the right).
float YawOf(const Vector3& v) {
  return std::atan2(v.x, v.z) * math::kRad2Deg;
}
Vector3 Heading(float yaw) {
  float a = yaw * math::kDeg2Rad;
  return Vector3(std::sin(a), 0.0f, std::cos(a));
}
bool Shown(const engine::Ref<engine::GameObject>& o) {
  return o && o->activeSelf();
}

// The feelers, degrees off the nose, and the clearance each wants: the full length ahead, less to the sides
// (what is beside the plane only matters when it is close).
constexpr float kFeelers[] = {0.0f, -12.0f, 12.0f, -30.0f, 30.0f, -55.0f, 55.0f, -85.0f, 85.0f};
float WantedClearance(float offset, float length) {
  return length * (1.0f - std::fabs(offset) / 110.0f);
}

}  // namespace

void Autopilot::Awake() {
  engine::DontDestroyOnLoad(gameObject());
  overlaps_.reserve(64);
  candidates_.reserve(16);
  for (const LevelLayout& l : LoadAllLevelLayouts()) levels_.push_back({l.sceneName, l.number, l.price});
  rng_.seed(static_cast<uint32_t>(engine::Engine::Current().options().seed * 2654435761u + 17u));
  if (drivesControls) engine::Input::state().InjectGamepadConnected(true);
}

void Autopilot::OnDestroy() {
  if (!drivesControls) return;
  // Let go of the pad so that nothing stays held after the autopilot is gone.
  if (auto* input = engine::Engine::Current().FindSubsystem<engine::InputSystem>()) {
    input->state().InjectGamepadAxis(engine::GamepadAxis::LeftX, 0.0f);
    input->state().InjectGamepadButton(engine::GamepadButton::South, false);
  }
}

void Autopilot::Press(float stick, bool fire) {
  stick_ = stick;
  fire_ = fire;
  if (!drivesControls) return;
  // The pad reads zero inside its dead zone and rescales the rest; this is the raw deflection that reads
  // as `stick`.
  float dead = engine::ControlsKit::kGamepadDeadZone;
  float raw = std::fabs(stick) < 1e-3f ? 0.0f : std::copysign(dead + (1.0f - dead) * std::fabs(stick), stick);
  engine::InputState& input = engine::Input::state();
  if (raw != injectedStick_) {
    input.InjectGamepadAxis(engine::GamepadAxis::LeftX, raw);
    injectedStick_ = raw;
  }
  if (fire != injectedFire_) {
    input.InjectGamepadButton(engine::GamepadButton::South, fire);
    injectedFire_ = fire;
  }
}

void Autopilot::Update() {
  if (MenuGUIManager::instance()) {
    UpdateMenu();
    return;
  }
  menuSince_ = -1.0;
  startRequested_ = false;
  if (InGameGUIManager::instance()) {
    UpdateLevel();
  } else {
    Press(0.0f, false);
  }
}

void Autopilot::UpdateMenu() {
  Press(0.0f, false);
  MenuGUIManager* menu = MenuGUIManager::instance();
  double now = Time::unscaledTimeAsDouble();
  if (menuSince_ < 0.0) menuSince_ = now;
  // A level already loading (started from the command line, or by us) is waited for.
  if (startRequested_ || Shown(menu->popupLoading)) return;
  // Like a player: PLAY on the main menu half-way through the wait, then the level card's own play button.
  double waited = now - menuSince_;
  if (waited >= menuSeconds * 0.5 && menu->CurrentScreen() == GUIState::MainMenu)
    menu->ShowGUI(GUIState::LevelSelection);
  if (waited < menuSeconds) return;
  DataManager* data = DataManager::instance.get();
  std::vector<const Level*> open;
  for (const Level& l : levels_) {
    if (l.price == 0 || (data && data->IsLevelUnlocked(l.number))) open.push_back(&l);
  }
  if (open.empty()) return;
  const Level* pick = open[std::uniform_int_distribution<size_t>(0, open.size() - 1)(rng_)];
  startRequested_ = true;
  for (const auto& item : menu->levels) {
    if (item && item->id == pick->number && item->btnPlay &&
        item->btnPlay->gameObject().activeInHierarchy()) {
      item->btnPlay->Click();
      return;
    }
  }
  menu->StartGame(pick->scene);
}

void Autopilot::UpdateLevel() {
  InGameGUIManager* hud = InGameGUIManager::instance();
  GameManager* gm = GameManager::instance.get();
  if (!gm) return;
  if (Shown(hud->tutorialPopup)) {
    Press(0.0f, false);
    hud->StartGameFromTutorial();
    return;
  }
  if (Shown(hud->popupPausing)) {
    Press(0.0f, false);
    hud->PauseGame();  // resumes
    return;
  }
  double now = Time::unscaledTimeAsDouble();
  if (gm->CurrentGameState() == GameState::GameOver) {
    Press(0.0f, false);
    if (actedOnSummary_) return;  // the restart or the menu is on its way
    if (summarySince_ < 0.0) {
      summarySince_ = now;
      ++runsSeen_;
      ++runsSinceMenu_;
    }
    if (now - summarySince_ < summarySeconds) return;
    actedOnSummary_ = true;
    if (runsSinceMenu_ >= runsBetweenMenuVisits) {
      runsSinceMenu_ = 0;
      ++menuVisits_;
      hud->GoToMenu();
    } else {
      hud->RestartCurrentLevel();
    }
    return;
  }
  summarySince_ = -1.0;
  actedOnSummary_ = false;
  PlaneController* plane = PlaneController::instance();
  if (gm->CurrentGameState() != GameState::Playing || Time::timeScale() == 0.0f || !plane) {
    Press(0.0f, false);
    return;
  }
  Fly(*plane);
}

void Autopilot::GatherEnemies(const Vector3& position) {
  candidates_.clear();
  Physics::OverlapSphereNonAlloc(position, targetRange, overlaps_, enemies_,
                                 engine::QueryTriggerInteraction::Collide);
  for (const engine::Ref<engine::Collider>& ref : overlaps_) {
    engine::Collider* c = ref.get();
    if (!c) continue;
    engine::Rigidbody* body = c->attachedRigidbody();
    engine::GameObject* root = body ? &body->gameObject() : &c->transform().root().gameObject();
    bool seen = false;
    for (const Candidate& k : candidates_) seen = seen || k.root == root;
    if (seen) continue;
    auto* ai = root->GetComponent<PlaneAIController>();
    if (ai && ai->isCrash) continue;  // already going down
    auto* vehicle = root->GetComponent<engine::Vehicle>();
    candidates_.push_back(
        {root->transform().position(), vehicle ? vehicle->velocity() : Vector3(0.0f), root});
  }
}

bool Autopilot::LineIsClear(const Vector3& from, const Vector3& to) const {
  Vector3 d = to - from;
  float length = math::Magnitude(d);
  if (length < 1e-3f) return true;
  return !Physics::Raycast(from, d, length, obstacles_, engine::QueryTriggerInteraction::Ignore);
}

bool Autopilot::AvoidObstacles(const Vector3& position, float yaw, float wantedYaw, float& turn) {
  bool danger = false;
  for (float offset : kFeelers) {
    engine::RaycastHit hit;
    if (Physics::Raycast(position, Heading(yaw + offset), hit, feelerLength, obstacles_,
                         engine::QueryTriggerInteraction::Ignore) &&
        hit.distance < WantedClearance(offset, feelerLength)) {
      danger = true;
      break;
    }
  }
  if (!danger) return false;
  // Something is in the way: look all round for the most open heading, near the one it wants, keeping to the
  // side it already turns to (no dithering in a corner).
  float bestScore = -1e9f;
  float look = feelerLength * 1.5f;
  for (float offset = -165.0f; offset <= 180.0f; offset += 15.0f) {
    engine::RaycastHit hit;
    float clear = look;
    if (Physics::Raycast(position, Heading(yaw + offset), hit, look, obstacles_,
                         engine::QueryTriggerInteraction::Ignore)) {
      clear = hit.distance;
    }
    float score =
        clear - 0.1f * std::fabs(offset) - 0.05f * std::fabs(math::DeltaAngle(yaw + offset, wantedYaw));
    if (avoiding_ && offset * avoidSide_ < 0.0f) score -= 10.0f;
    if (score > bestScore) {
      bestScore = score;
      turn = offset;
    }
  }
  if (turn != 0.0f) avoidSide_ = turn > 0.0f ? 1.0f : -1.0f;
  return true;
}

bool Autopilot::AvoidCollision(const Vector3& position, const Vector3& velocity, float yaw, float& turn) {
  float worst = 1e9f;
  bool danger = false;
  for (const Candidate& c : candidates_) {
    Vector3 r = Flat(c.position - position);
    float distance = math::Magnitude(r);
    if (distance > 60.0f) continue;
    // Where the enemy will be, seen from the plane, when the two are closest in the next 1.5 s.
    Vector3 w = Flat(c.velocity - velocity);
    float w2 = math::SqrMagnitude(w);
    float t = w2 > 1.0f ? math::Clamp(-glm::dot(r, w) / w2, 0.0f, 1.5f) : 0.0f;
    Vector3 closest = r + w * t;
    bool threat = (math::Magnitude(closest) < 7.0f && t > 0.0f) ||
                  (distance < 12.0f && std::fabs(math::DeltaAngle(yaw, YawOf(r))) < 100.0f);
    if (!threat || t >= worst) continue;
    worst = t;
    danger = true;
    // Away from where it will be (passing behind a crossing enemy rather than in front of it).
    Vector3 side = math::SqrMagnitude(closest) > 1e-4f ? closest : r;
    turn = math::DeltaAngle(yaw, YawOf(side)) > 0.0f ? -90.0f : 90.0f;
  }
  return danger;
}

void Autopilot::Fly(PlaneController& plane) {
  if (obstacles_.value == 0) {
    obstacles_ = engine::LayerMask::GetMask(
        {StaticConfig::BUILDING_COLLIDER_LAYER, StaticConfig::ROUND_COLLIDER_LAYER});
    enemies_ = engine::LayerMask::GetMask({StaticConfig::ENEMY_LAYER});
  }
  engine::Transform& t = plane.transform();
  Vector3 position = t.position();
  float yaw = YawOf(Flat(t.forward()));
  GatherEnemies(position);

  // The enemy to go after: near and ahead, in the open (not beyond the boundary or behind a building).
  bool fire = false;
  float bestCost = 1e9f, wanted = 0.0f;
  bool haveTarget = false;
  for (const Candidate& c : candidates_) {
    float distance = math::Magnitude(Flat(c.position - position));
    Vector3 lead = c.position + c.velocity * (distance / bulletSpeed);
    float off = math::DeltaAngle(yaw, YawOf(Flat(lead - position)));
    // In the sights: within a few degrees, or within the target's own width when it is close.
    float tolerance = std::max(3.0f, std::atan2(1.6f, std::max(distance, 1e-3f)) * math::kRad2Deg);
    bool inSights = distance < fireRange && std::fabs(off) < tolerance;
    bool clear =
        (inSights || distance + std::fabs(off) * 0.5f < bestCost) && LineIsClear(position, c.position);
    if (inSights && clear) fire = true;
    // Turning round costs about as much as 90 units of distance.
    float cost = distance + std::fabs(off) * 0.5f;
    if (cost >= bestCost || !clear) continue;
    bestCost = cost;
    wanted = off;
    haveTarget = true;
  }
  if (!haveTarget) {
    // An empty sky: patrol from one point to the next over the middle of the level.
    if (!patrolling_ || math::Distance(Flat(position), patrolPoint_) < 25.0f) {
      std::uniform_real_distribution<float> across(-patrolRadius, patrolRadius);
      patrolPoint_ = Vector3(across(rng_), 0.0f, across(rng_));
      patrolling_ = true;
    }
    wanted = math::DeltaAngle(yaw, YawOf(patrolPoint_ - Flat(position)));
  }

  float turn = wanted;
  bool danger = AvoidObstacles(position, yaw, yaw + wanted, turn);
  if (!danger) danger = AvoidCollision(position, Flat(plane.velocity()), yaw, turn);
  avoiding_ = danger;
  Press(math::Clamp(turn * stickPerDegree, -1.0f, 1.0f), fire);
}

void InstallAutopilot(bool drivesControls) {
  engine::Engine& engine = engine::Engine::Current();
  engine.BeginConstruction();  // Awake sees the field
  engine::GameObject& go = engine::GameObject::Create("_Autopilot");
  go.AddComponent<Autopilot>().drivesControls = drivesControls;
  engine.EndConstruction();
}

}  // namespace tidewing
