// Particle emitters simulated headless: play, stop, emit, bursts, rates, lifetime, forces, spaces.
#include <gtest/gtest.h>

#include "engine/core/core.h"
#include "engine/render/render.h"

namespace engine {
namespace {

// Each test gets its own engine through this fixture and builds emitters with Emitter(). Time
// moves on only when a test runs frames or calls Simulate, so a frame count converts directly to
// seconds: 30 frames are 0.5 s.
class Particles : public ::testing::Test {
 protected:
  // An emitter that is not playing: the tests decide what it does.
  ParticleSystem& Emitter(const char* name = "fx") {
    engine_.BeginConstruction();  // fields first, then Awake and OnEnable
    GameObject& go = GameObject::Create(name);
    auto& ps = go.AddComponent<ParticleSystem>();
    // This has to be set before EndConstruction, because Awake and OnEnable run there and would
    // see the field's earlier value.
    ps.playOnAwake = false;
    ps.emissionRate = 0.0f;
    // At 100 s a particle outlives the few seconds of frames run here, so a count changes through
    // emission alone unless a test shortens the lifetime.
    ps.startLifetime = 100.0f;
    ps.startSpeed = 0.0f;
    ps.randomSeed = 7;
    engine_.EndConstruction();
    return ps;
  }
  Engine engine_;  // 60 frames per second, fixed
};

// The second Emit asks for 100 with 10 already alive and a maximum of 25, so only 15 are added.
// The frame afterwards shows that the count holds once simulation runs.
TEST_F(Particles, EmitAddsAtOnceEvenWhenStoppedUpToTheMaximum) {
  auto& ps = Emitter();
  ps.maxParticles = 25;
  ps.Emit(10);
  EXPECT_EQ(ps.particleCount(), 10);
  EXPECT_FALSE(ps.isPlaying());
  ps.Emit(100);
  EXPECT_EQ(ps.particleCount(), 25);
  engine_.Frame();
  EXPECT_EQ(ps.particleCount(), 25);
}

TEST_F(Particles, RateEmitsPerSecondAndZeroSwitchesItOff) {
  struct Case {
    float rate;
    int expected;
  };
  // Sixty frames are one second, so the expected count equals the rate, and 2.5 per second yields
  // 2 whole particles. The tolerance of 1 allows for the fraction carried between frames.
  for (Case c : {Case{10.0f, 10}, Case{60.0f, 60}, Case{0.0f, 0}, Case{2.5f, 2}}) {
    auto& ps = Emitter();
    ps.emissionRate = c.rate;
    ps.Play();
    engine_.RunFrames(60);
    EXPECT_NEAR(ps.particleCount(), c.expected, 1) << "rate " << c.rate;
    Destroy(ps.gameObject());
    engine_.Frame();
  }
}

TEST_F(Particles, SettingTheRateToZeroStopsNewParticlesButKeepsTheLivingOnes) {
  auto& ps = Emitter();
  ps.emissionRate = 30.0f;
  ps.startLifetime = 0.5f;
  ps.Play();
  // Twenty frames are a third of a second: about 10 particles at 30 per second, none yet as old as
  // the 0.5 s lifetime.
  engine_.RunFrames(20);
  int before = ps.particleCount();
  EXPECT_GT(before, 5);
  ps.emissionRate = 0.0f;
  engine_.Frame();
  EXPECT_LE(ps.particleCount(), before);
  EXPECT_GT(ps.particleCount(), 0);
  engine_.RunFrames(31);  // longer than a lifetime
  EXPECT_EQ(ps.particleCount(), 0);
}

// With a 0.25 s lifetime the two bursts never overlap: the first 10 are gone by 0.25 s, the next 5
// appear at 0.5 s and are gone by 0.75 s. After 91 frames, at 1.517 s, the single cycle is over
// too, so the system is neither alive nor playing.
TEST_F(Particles, BurstsFireOncePerCycleAndNonLoopingSystemsEnd) {
  auto& ps = Emitter();
  ps.duration = 1.0f;
  ps.bursts = {{0.0f, 10}, {0.5f, 5}};
  ps.startLifetime = 0.25f;
  ps.loop = false;
  ps.Play();
  engine_.Frame();
  EXPECT_EQ(ps.particleCount(), 10);
  engine_.RunFrames(30);  // t = 0.517: the second burst went off, the first died
  EXPECT_EQ(ps.particleCount(), 5);
  engine_.RunFrames(60);
  EXPECT_EQ(ps.particleCount(), 0);
  EXPECT_FALSE(ps.IsAlive());
  EXPECT_TRUE(ps.isStopped());

  auto& looping = Emitter("loop");
  looping.duration = 1.0f;
  looping.bursts = {{0.0f, 4}};
  looping.Play();
  // The two extra frames carry time just past 3 s, so the fourth cycle has begun. The 100 s
  // lifetime keeps all four bursts of 4 alive to be counted.
  engine_.RunFrames(60 * 3 + 2);
  EXPECT_EQ(looping.particleCount(), 16);  // cycles starting at 0, 1, 2 and 3 s
}

// A 1000 s step over a cycle of 1e-6 s would mean a billion cycles. The lifetime outlasts the step
// and the maximum is 100000, so neither deaths nor that cap can explain a count of 1000 or less:
// the step itself must limit how many bursts it fires.
TEST_F(Particles, AHugeStepOnATinyCycleFinishes) {
  auto& ps = Emitter();
  ps.duration = 1e-6f;
  ps.bursts = {{0.0f, 1}};
  ps.maxParticles = 100000;
  ps.startLifetime = 1e6f;
  ps.Play();
  ps.Simulate(1000.0f);  // bounded work: must return
  EXPECT_GT(ps.particleCount(), 0);
  EXPECT_LE(ps.particleCount(), 1000);
}

TEST_F(Particles, StartDelayHoldsTheFirstBurst) {
  auto& ps = Emitter();
  ps.startDelay = 0.5f;
  ps.bursts = {{0.0f, 3}};
  ps.Play();
  // The delay is 30 frames long. Checking at 29 and 31 leaves a frame on either side, so rounding
  // in the summed time cannot tip the result.
  engine_.RunFrames(29);
  EXPECT_EQ(ps.particleCount(), 0);
  engine_.RunFrames(2);
  EXPECT_EQ(ps.particleCount(), 3);
}

// A plain Stop leaves living particles to age out, so the system is still alive while no longer
// emitting. Passing true as the second argument removes them at once, without waiting for a frame.
TEST_F(Particles, StopEndsEmissionAndStopWithClearEmpties) {
  auto& ps = Emitter();
  ps.emissionRate = 60.0f;
  ps.Play();
  engine_.RunFrames(10);
  ps.Stop();
  int n = ps.particleCount();
  engine_.RunFrames(10);
  EXPECT_EQ(ps.particleCount(), n);
  EXPECT_TRUE(ps.IsAlive());
  EXPECT_FALSE(ps.isEmitting());
  ps.Stop(true, true);
  EXPECT_EQ(ps.particleCount(), 0);
  EXPECT_FALSE(ps.IsAlive());
}

TEST_F(Particles, PlayStopAndClearReachTheChildSystems) {
  auto& parent = Emitter("parent");
  auto& child = Emitter("child");
  // The link between the systems is the transform hierarchy, so the child has to be parented
  // before Play for the call to reach it.
  child.transform().SetParent(&parent.transform());
  parent.emissionRate = child.emissionRate = 60.0f;
  parent.Play();
  EXPECT_TRUE(child.isPlaying());
  engine_.RunFrames(5);
  parent.Stop(true, true);
  EXPECT_EQ(child.particleCount(), 0);
  EXPECT_FALSE(child.isEmitting());
  // Passing false limits the call to the parent. The child was stopped just above, so it would be
  // playing here only if this call had reached it.
  parent.Play(false);
  EXPECT_TRUE(parent.isPlaying());
  EXPECT_FALSE(child.isPlaying());
}

TEST_F(Particles, PauseFreezesAndPlayResumes) {
  auto& ps = Emitter();
  ps.emissionRate = 60.0f;
  // A nonzero speed is needed: at speed zero the position would stay the same even if the pause
  // did nothing.
  ps.startSpeed = 1.0f;
  ps.Play();
  engine_.RunFrames(5);
  ps.Pause();
  int n = ps.particleCount();
  Vector3 p = ps.particles()[0].position;
  engine_.RunFrames(5);
  EXPECT_EQ(ps.particleCount(), n);
  EXPECT_EQ(ps.particles()[0].position, p);
  ps.Play();
  engine_.RunFrames(5);
  EXPECT_GT(ps.particleCount(), n);
}

TEST_F(Particles, GravityAndDragShapeTheFlight) {
  auto& ps = Emitter();
  ps.gravityModifier = 1.0f;
  ps.Emit(1);
  engine_.RunFrames(60);
  // Starting at rest, 60 steps of -9.81/60 add up to -9.81 after one second.
  EXPECT_NEAR(ps.particles()[0].velocity.y, -9.81f, 0.01f);

  auto& dragged = Emitter("drag");
  dragged.shape = ParticleShape::Cone;
  dragged.shapeAngle = 0.0f;
  dragged.shapeRadius = 0.0f;
  dragged.startSpeed = 10.0f;
  dragged.drag = 0.5f;
  dragged.Emit(1);
  engine_.RunFrames(60);
  // Drag of 0.5 for one second leaves about 10 * e^-0.5 = 6.07. The window from 5 to 7 also admits
  // per-frame damping, which gives about 6.05.
  float speed = glm::length(dragged.particles()[0].velocity);
  EXPECT_LT(speed, 7.0f);
  EXPECT_GT(speed, 5.0f);
}

TEST_F(Particles, ConeEmitsAlongTheObjectsForwardAxis) {
  auto& ps = Emitter();
  ps.shape = ParticleShape::Cone;
  ps.shapeAngle = 10.0f;
  ps.shapeRadius = 0.0f;
  ps.startSpeed = 1.0f;
  ps.simulationSpace = ParticleSpace::World;
  ps.transform().SetEulerAngles({0, 90, 0});  // forward is +X
  ps.Emit(50);
  // A direction at most 10 degrees off +X has an x part of at least cos(10°) = 0.985 at speed 1,
  // just above the limit.
  for (const auto& p : ps.particles()) EXPECT_GT(p.velocity.x, 0.98f);
}

TEST_F(Particles, LocalParticlesMoveWithTheEmitterWorldOnesStay) {
  auto& local = Emitter("local");
  auto& world = Emitter("world");
  world.simulationSpace = ParticleSpace::World;
  for (ParticleSystem* ps : {&local, &world}) {
    ps->shape = ParticleShape::Point;
    // The particle must be born before the emitter moves. The world one then keeps its birth point
    // at the origin, while the local one is carried along by 10.
    ps->Emit(1);
    ps->transform().SetPosition({10, 0, 0});
  }
  EXPECT_EQ(local.WorldPosition(local.particles()[0]), Vector3(10, 0, 0));
  EXPECT_EQ(world.WorldPosition(world.particles()[0]), Vector3(0, 0, 0));
}

// Times outside 0 to 1 clamp to the end keys, and 0.25 lies halfway between red and green. A
// default gradient gives white and a default curve gives 1.
TEST_F(Particles, ColourAndSizeFollowTheirCurvesOverLife) {
  Gradient g({{0.0f, Color(1, 0, 0, 1)}, {0.5f, Color(0, 1, 0, 1)}, {1.0f, Color(0, 0, 1, 0)}});
  EXPECT_EQ(g.Evaluate(-1.0f), Color(1, 0, 0, 1));
  EXPECT_EQ(g.Evaluate(0.25f), Color(0.5f, 0.5f, 0, 1));
  EXPECT_EQ(g.Evaluate(2.0f), Color(0, 0, 1, 0));
  EXPECT_EQ(Gradient().Evaluate(0.3f), Color(1.0f));
  Curve c(1.0f, 3.0f);
  EXPECT_FLOAT_EQ(c.Evaluate(0.5f), 2.0f);
  EXPECT_FLOAT_EQ(Curve().Evaluate(0.7f), 1.0f);
}

TEST_F(Particles, LifetimeRetiresParticlesAndTimeScaleZeroFreezesThem) {
  auto& ps = Emitter();
  ps.startLifetime = 0.5f;
  ps.Emit(3);
  auto& unscaled = Emitter("ui");
  unscaled.startLifetime = 0.5f;
  unscaled.useUnscaledTime = true;
  unscaled.Emit(3);
  Time::SetTimeScale(0.0f);
  engine_.RunFrames(60);
  EXPECT_EQ(ps.particleCount(), 3);
  EXPECT_EQ(unscaled.particleCount(), 0);
  // The scaled emitter has not aged during the 60 frozen frames, so it needs its full 0.5 s from
  // here, and 31 frames cover that.
  Time::SetTimeScale(1.0f);
  engine_.RunFrames(31);
  EXPECT_EQ(ps.particleCount(), 0);
}

TEST_F(Particles, GameLogicCountsParticlesAfterTheSimulationAndTheGameRandomIsUntouched) {
  auto& ps = Emitter();
  ps.bursts = {{0.0f, 6}};
  // A range of speeds makes the emitter draw random numbers. If it drew them from the game's
  // Random, the value compared at the end would differ from the one taken after the same seed.
  ps.startSpeed = {1.0f, 5.0f};
  struct Counter : Component {
    ParticleSystem* ps = nullptr;
    std::vector<int> seen;
    void Update() override { seen.push_back(ps->particleCount()); }
  };
  auto& counter = GameObject::Create("counter").AddComponent<Counter>();
  counter.ps = &ps;
  Random::InitState(42);
  uint32_t expected = Random::NextU32();
  Random::InitState(42);
  ps.Play();
  engine_.RunFrames(2);
  // Update runs before the particle phase: the burst of frame 1 is visible from frame 2.
  EXPECT_EQ(counter.seen, (std::vector<int>{0, 6}));
  EXPECT_EQ(Random::NextU32(), expected);
}

// Sphere directions and a speed range both depend on random draws, so exact equality index by
// index covers the values and their order. The seed is set before the first Emit.
TEST_F(Particles, TheSameSeedGivesTheSameParticles) {
  auto& a = Emitter("a");
  auto& b = Emitter("b");
  for (ParticleSystem* ps : {&a, &b}) {
    ps->randomSeed = 1234;
    ps->startSpeed = {1.0f, 9.0f};
    ps->shape = ParticleShape::Sphere;
  }
  a.Emit(20);
  b.Emit(20);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(a.particles()[i].velocity, b.particles()[i].velocity);
}

// Emitter() built the system with playOnAwake off, so the first toggle is what starts it. With
// loop off, the 0 s burst can fire a second time only if reactivation also rewinds the clock.
TEST_F(Particles, DeactivationClearsAndPlayOnAwakeRestartsOnReactivation) {
  auto& ps = Emitter();
  ps.playOnAwake = true;
  ps.bursts = {{0.0f, 5}};
  ps.loop = false;
  ps.gameObject().SetActive(false);
  ps.gameObject().SetActive(true);  // a pooled effect being reused
  engine_.Frame();
  EXPECT_EQ(ps.particleCount(), 5);
  ps.gameObject().SetActive(false);
  EXPECT_EQ(ps.particleCount(), 0);
  EXPECT_FALSE(ps.isPlaying());
  ps.gameObject().SetActive(true);
  engine_.Frame();
  EXPECT_EQ(ps.particleCount(), 5);
}

}  // namespace
}  // namespace engine
