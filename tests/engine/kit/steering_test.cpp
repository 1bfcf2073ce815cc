/*
 * Flies vehicles in a live engine and checks where steering takes them. Most tests build vehicles
 * through the fixture's helpers, add behaviours and advance frames, then read position, velocity
 * or last force. Quarries are plain vehicles moved by a small script, so their velocity has to
 * come from their movement, while planes carry a velocity of their own that behaviours push
 * around. A frame lasts 1/60 s, which turns frame counts into seconds: 180 frames are 3 s.
 */
#include <gtest/gtest.h>

#include "engine/core/core.h"
#include "engine/kit/kit.h"

using namespace engine;

namespace {

// Moves its object at a constant velocity, as the player's plane would move itself.
struct Drift : Component {
  Vector3 velocity{0.0f};
  // Scaled by deltaTime, so a time scale of zero stops the object; the paused half of the plain
  // vehicle test relies on that.
  void Update() override { transform().Translate(velocity * Time::deltaTime(), Space::World); }
};

// Keeps a seek point on another object's current position: the naive chase pursuit is compared with.
struct Follow : Component {
  Ref<GameObject> target;
  void Update() override {
    // The lookup runs at each update, so the seek behaviour may be added after this component but
    // has to exist by the first frame. Without a target the seek point keeps its last value.
    if (target) GetComponent<SeekPointBehaviour>()->targetPoint = target->transform().position();
  }
};

struct SteeringFixture : ::testing::Test {
  Engine engine;

  Vehicle& Quarry(const Vector3& at, const Vector3& velocity) {
    GameObject& g = GameObject::Create("Quarry");
    g.transform().SetPosition(at);
    g.AddComponent<Drift>().velocity = velocity;
    return g.AddComponent<Vehicle>();
  }
  // Speed is applied along the object's forward axis, +Z while unrotated, so a speed of 10 covers
  // 10 units of z in 60 frames. Callers may override the limits of 30 afterwards.
  AutonomousVehicle& Plane(const Vector3& at, float speed = 0.0f) {
    GameObject& g = GameObject::Create("Plane");
    g.transform().SetPosition(at);
    auto& v = g.AddComponent<AutonomousVehicle>();
    v.maxSpeed = 30.0f;
    v.maxForce = 30.0f;
    v.SetVelocity(g.transform().forward() * speed);
    return v;
  }
  float Distance(const Component& a, const Component& b) {
    return math::Distance(a.transform().position(), b.transform().position());
  }
};

TEST_F(SteeringFixture, PursuitClosesOnAMovingQuarryFasterThanPlainSeek) {
  // Two identical chases side by side: the quarry crosses ahead at 20 units/s.
  Vehicle& q1 = Quarry({60, 0, 40}, {-20, 0, 0});
  // Set 1000 units away in z, more than the 300 a plane at 30 units/s can cover in 600 frames, so
  // the chases stay apart.
  Vehicle& q2 = Quarry({60, 0, 1040}, {-20, 0, 0});
  AutonomousVehicle& hunter = Plane({0, 0, 0}, 20.0f);
  hunter.gameObject().AddComponent<PursuitBehaviour>().SetQuarry(&q1);
  AutonomousVehicle& chaser = Plane({0, 0, 1000}, 20.0f);
  chaser.gameObject().AddComponent<Follow>().target = &q2.gameObject();
  chaser.gameObject().AddComponent<SeekPointBehaviour>();

  int caughtBy = -1, seekCaughtBy = -1;
  // -1 marks a chase still open, and each result keeps the first frame within 3 units. The cap of
  // 600 frames, 10 s, ends the loop even if a chase never closes.
  for (int frame = 0; frame < 600 && (caughtBy < 0 || seekCaughtBy < 0); ++frame) {
    engine.Frame();
    if (caughtBy < 0 && Distance(hunter, q1) < 3.0f) caughtBy = frame;
    if (seekCaughtBy < 0 && Distance(chaser, q2) < 3.0f) seekCaughtBy = frame;
  }
  ASSERT_GE(caughtBy, 0);
  ASSERT_GE(seekCaughtBy, 0);
  // Asks for a clear lead, not a near tie: if seeking took 200 frames, pursuit must take fewer
  // than 180.
  EXPECT_LT(caughtBy, seekCaughtBy * 0.9f) << caughtBy << " vs " << seekCaughtBy;
  // Level flight at the spawn height, nose along the velocity.
  EXPECT_EQ(hunter.transform().position().y, 0.0f);
  EXPECT_NEAR(glm::dot(hunter.transform().forward(), hunter.forward()), 1.0f, 1e-4f);
}

TEST_F(SteeringFixture, EvasionOpensTheDistanceFromAnApproachingMenace) {
  Vehicle& menace = Quarry({0, 0, 0}, {0, 0, 20});
  AutonomousVehicle& prey = Plane({5, 0, 40}, 10.0f);
  auto& evade = prey.gameObject().AddComponent<EvasionBehaviour>();
  evade.SetMenace(&menace);
  Vehicle& menace2 = Quarry({0, 0, 1000}, {0, 0, 20});
  // The control: after 3 s its menace is at z 1060 and the sitter at 1070, so their gap shrinks
  // from about 40.3 units to 11.2.
  AutonomousVehicle& sitter = Plane({5, 0, 1040}, 10.0f);  // same start, no behaviour
  const float start = Distance(prey, menace);
  engine.RunFrames(180);
  EXPECT_GT(Distance(prey, menace), start + 10.0f);
  EXPECT_LT(Distance(sitter, menace2), start);
  // A safety distance below the gap leaves the vehicle alone.
  evade.safetyDistance = 1.0f;
  engine.Frame();
  EXPECT_EQ(prey.lastForce(), Vector3(0.0f));
}

TEST_F(SteeringFixture, SpeedAndForceStayWithinTheLimits) {
  struct Case {
    float mass, maxSpeed, maxForce;
  };
  for (const Case& c : {Case{1, 30, 30}, Case{2, 30, 30}, Case{1, 50, 50}, Case{0.5f, 20, 5}}) {
    AutonomousVehicle& v = Plane({0, 0, 0}, 0.0f);
    v.mass = c.mass;
    v.maxSpeed = c.maxSpeed;
    v.maxForce = c.maxForce;
    // Behind and to the left, so the plane must turn while it speeds up. The point is about 316
    // units away and the fastest case covers at most 200 in 240 frames, so it is never reached.
    v.gameObject().AddComponent<SeekPointBehaviour>().targetPoint = {-300, 0, -100};
    v.gameObject().AddComponent<TargetSpeedBehaviour>().targetSpeed = 1000.0f;  // asks for far too much
    v.gameObject().AddComponent<MinimumSpeedBehaviour>().minimumSpeed = 500.0f;
    const float dt = 1.0f / 60.0f;
    // Largest velocity change allowed in one frame, force over mass times dt. Mass 2 and force 30
    // give 30 / 2 / 60 = 0.25 units/s.
    const float maxDelta = c.maxForce / c.mass * dt;
    Vector3 last = v.velocity();
    float largestDelta = 0.0f, fastest = 0.0f;
    // Long enough to reach top speed in each case: the slowest need about 2 s at full force, such
    // as 20 units/s at 5 / 0.5 = 10 units/s per second.
    for (int i = 0; i < 240; ++i) {
      engine.Frame();
      largestDelta = std::max(largestDelta, glm::length(v.velocity() - last));
      fastest = std::max(fastest, v.speed());
      last = v.velocity();
      EXPECT_LE(glm::length(v.lastForce()), c.maxForce + 1e-3f);
    }
    EXPECT_LE(largestDelta, maxDelta * 1.0001f) << c.mass;
    EXPECT_GT(largestDelta, maxDelta * 0.9f) << c.mass;  // it does use all it may
    EXPECT_LE(fastest, c.maxSpeed * 1.0001f);
    EXPECT_NEAR(fastest, c.maxSpeed, 1e-3f);
    // Removes this plane before the next case builds its own; v must not be used past this point.
    Destroy(v.gameObject());
  }
}

TEST_F(SteeringFixture, OnlyEnabledBehavioursSteer) {
  AutonomousVehicle& v = Plane({0, 10, 0}, 10.0f);
  auto& seek = v.gameObject().AddComponent<SeekPointBehaviour>();
  seek.targetPoint = {100, 50, 0};  // to the right, and above
  auto& speedUp = v.gameObject().AddComponent<TargetSpeedBehaviour>();
  speedUp.targetSpeed = 30.0f;
  seek.SetEnabled(false);
  speedUp.SetEnabled(false);
  engine.RunFrames(60);
  EXPECT_EQ(v.transform().position().x, 0.0f);
  EXPECT_NEAR(v.transform().position().z, 10.0f, 1e-3f);
  EXPECT_NEAR(v.speed(), 10.0f, 1e-5f);
  seek.SetEnabled(true);
  engine.RunFrames(60);
  EXPECT_GT(v.transform().position().x, 5.0f);
  EXPECT_EQ(v.transform().position().y, 10.0f);  // level, though the point is above
  EXPECT_NEAR(v.transform().forward().y, 0.0f, 1e-6f);
  // A destroyed behaviour stops steering too.
  engine.Destroy(&seek);
  // Lets the destruction take effect before the heading is sampled. The speed behaviour is still
  // disabled, so nothing is left to steer.
  engine.Frame();
  Vector3 heading = v.velocity();
  engine.RunFrames(10);
  EXPECT_NEAR(glm::dot(math::Normalized(heading), math::Normalized(v.velocity())), 1.0f, 1e-5f);
}

TEST_F(SteeringFixture, APlainVehicleReportsItsObjectsMovement) {
  Vehicle& q = Quarry({0, 0, 0}, {6, 0, -12});
  engine.RunFrames(3);
  // Nobody sets a velocity on the vehicle: 6 and -12 have to be derived from the 0.1 and -0.2
  // units that Drift moves it each frame.
  EXPECT_NEAR(q.velocity().x, 6.0f, 1e-3f);
  EXPECT_NEAR(q.velocity().z, -12.0f, 1e-3f);
  EXPECT_NEAR(glm::dot(q.forward(), math::Normalized(Vector3(6, 0, -12))), 1.0f, 1e-5f);
  Vector3 ahead = q.PredictFuturePosition(2.0f);
  EXPECT_NEAR(ahead.x, q.position().x + 12.0f, 1e-3f);
  // Paused: the last velocity stands, nothing moves.
  Time::SetTimeScale(0.0f);
  engine.RunFrames(3);
  EXPECT_NEAR(q.velocity().x, 6.0f, 1e-3f);
}

TEST_F(SteeringFixture, APooledVehicleStartsAfreshAtEverySpawn) {
  engine.RegisterTemplate("Enemy", []() -> GameObject& {
    GameObject& g = GameObject::Create("Enemy");
    auto& v = g.AddComponent<AutonomousVehicle>();
    v.initialSpeed = 12.0f;
    g.AddComponent<TargetSpeedBehaviour>().targetSpeed = 30.0f;
    return g;
  });
  GameObject* e = Pool::SpawnOutside("Enemy", {0, 20, 0}, math::Euler(0, 90, 0));
  auto* v = e->GetComponent<AutonomousVehicle>();
  // Read before any frame has run, so the spawn itself must turn initialSpeed into velocity. A yaw
  // of 90 degrees points forward along +X, which puts all 12 units/s into x.
  EXPECT_NEAR(v->velocity().x, 12.0f, 1e-4f);
  engine.RunFrames(120);
  EXPECT_GT(v->speed(), 25.0f);
  Pool::Despawn(e);
  // The same object comes back, so v still points at its component. The speed gained in the first
  // life must be gone, and the new rotation puts the 12 units/s into z.
  EXPECT_EQ(Pool::SpawnOutside("Enemy", {0, 20, 0}, math::Identity()), e);
  EXPECT_NEAR(v->velocity().z, 12.0f, 1e-4f);
  EXPECT_NEAR(v->speed(), 12.0f, 1e-4f);
  engine.Frame();
  EXPECT_EQ(e->transform().position().y, 20.0f);
}

}  // namespace
