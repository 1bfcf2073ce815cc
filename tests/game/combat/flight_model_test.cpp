// The player plane's flight model: steering, banking, the pitch limit, boost, manoeuvre and the energy gauge.
#include <gtest/gtest.h>

#include "engine/core/core.h"
#include "game/combat/plane_controller.h"

using namespace engine;
using tidewing::PlaneController;

namespace {

// The expected values are worked out with this step, so it has to equal the time one engine frame
// advances.
constexpr float kDt = 1.0f / 60.0f;

// Each test has its own Engine. MakePlane fills body and plane, so it must run before T, BodyPitch
// or any use of the plane.
struct FlightTest : ::testing::Test {
  Engine engine;
  GameObject* body = nullptr;
  PlaneController* plane = nullptr;

  // A plane without a physics body (it then moves its transform), flying level along `yaw`.
  PlaneController& MakePlane(float yaw = 0.0f, Vector3 at = Vector3(0.0f, 12.0f, 0.0f)) {
    // The speeds and the model are assigned before EndConstruction, so the plane is fully set up
    // by the time construction closes.
    engine.BeginConstruction();
    GameObject& root = GameObject::Create("Plane");
    root.transform().SetPosition(at);
    root.transform().SetEulerAngles(Vector3(0.0f, yaw, 0.0f));
    body = &GameObject::Create("PlaneBody");
    body->transform().SetParent(&root.transform(), false);
    // A pitch of 90 is the model's rest position: a manoeuvre may only start near it, and the
    // recovery has to bring the model back to it.
    body->transform().SetLocalEulerAngles(Vector3(90.0f, 0.0f, 0.0f));
    plane = &root.AddComponent<PlaneController>();
    plane->planeBody = body;
    plane->speed = 24.0f;
    plane->rotSpeed = 120.0f;
    plane->maxUpangle = 30.0f;
    plane->energyMax = 2.5f;
    engine.EndConstruction();
    return *plane;
  }
  Transform& T() { return plane->transform(); }
  // The local angle, so the pitch of the plane itself does not mix into that of the model.
  float BodyPitch() { return body->transform().localEulerAngles().x; }
  void Frames(int n) { engine.RunFrames(n); }
};

TEST(FlightRules, BankingRollsTowardsEightyDegreesOnEitherSide) {
  struct Case {
    float roll, command, expected;
  };
  // The step is dt * 5 * stick * distance to a limit. Rolls below 180 measure from 80, rolls from
  // 180 up measure from 280. From 60 with full left stick: 60 + 5 * 20 / 60 = 61.67. Half stick
  // halves the rate, so 359 loses 2.5 * 79 / 60 and ends near 355.71.
  const Case cases[] = {
      {0.0f, -1.0f, 0.0f + kDt * 5.0f * 80.0f},         // left turn from level: towards 80
      {60.0f, -1.0f, 60.0f + kDt * 5.0f * 20.0f},
      {10.0f, 1.0f, 10.0f - kDt * 5.0f * 70.0f},        // right turn while rolled left: back through 0
      {179.0f, 1.0f, 179.0f + kDt * 5.0f * 99.0f},        // just below 180: the first rule, away from 80
      {180.0f, 1.0f, 180.0f + kDt * 5.0f * 100.0f},     // exactly 180 takes the second rule
      {180.0f, -1.0f, 180.0f - kDt * 5.0f * 100.0f},
      {300.0f, 1.0f, 300.0f - kDt * 5.0f * 20.0f},      // right turn: towards 280
      {359.0f, 0.5f, 359.0f - kDt * 2.5f * 79.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(PlaneController::BankedRoll(c.roll, c.command, kDt), c.expected, 1e-3f) << c.roll << " " << c.command;
  }
  // The limits are fixed points.
  EXPECT_FLOAT_EQ(PlaneController::BankedRoll(80.0f, -1.0f, kDt), 80.0f);
  // At the limit the distance is zero and so is the step, which is why banking alone never carries
  // the roll past it.
  EXPECT_FLOAT_EQ(PlaneController::BankedRoll(280.0f, 1.0f, kDt), 280.0f);
}

TEST(FlightRules, LevellingGoesToTheNearerLevel) {
  // Each step covers 2 * dt of the way to level: 30 goes to 29, and 330 goes to 331 because its
  // level is 360. The switch is at exactly 180, which goes up to 186, while 179 comes down to
  // about 173.
  EXPECT_NEAR(PlaneController::LevelledRoll(30.0f, kDt), 30.0f - 30.0f * 2.0f * kDt, 1e-4f);
  EXPECT_NEAR(PlaneController::LevelledRoll(179.0f, kDt), 179.0f - 179.0f * 2.0f * kDt, 1e-3f);
  EXPECT_NEAR(PlaneController::LevelledRoll(180.0f, kDt), 180.0f + 180.0f * 2.0f * kDt, 1e-3f);  // towards 360
  EXPECT_NEAR(PlaneController::LevelledRoll(330.0f, kDt), 330.0f + 30.0f * 2.0f * kDt, 1e-3f);
  EXPECT_FLOAT_EQ(PlaneController::LevelledRoll(0.0f, kDt), 0.0f);
}

TEST(FlightRules, PitchLimitAtItsEdges) {
  struct Case {
    float pitch, expected;
  };
  // Two bands are clamped: above 30 up to 90 becomes 30, and 270 up to 330 becomes 330, the same
  // limit with the nose on the other side of level. Angles between 90 and 270 pass unchanged, as
  // 90.1 and 269.9 show.
  const Case cases[] = {
      {0.0f, 0.0f},    {29.9f, 29.9f},  {30.0f, 30.0f},  {45.0f, 30.0f},  {90.0f, 30.0f},
      {90.1f, 90.1f},  {269.9f, 269.9f}, {270.0f, 330.0f}, {300.0f, 330.0f}, {330.0f, 330.0f},
      {330.1f, 330.1f}, {359.0f, 359.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(PlaneController::LimitedPitch(c.pitch, 30.0f), c.expected) << c.pitch;
}

TEST_F(FlightTest, NoStickInputKeepsTheHeadingAndOnlyLevelsTheRoll) {
  MakePlane(37.0f);
  T().SetEulerAngles(Vector3(0.0f, 37.0f, 30.0f));
  Vector3 start = T().position();
  Frames(120);
  Vector3 e = T().eulerAngles();
  EXPECT_NEAR(e.y, 37.0f, 1e-3f);
  EXPECT_NEAR(e.x, 0.0f, 1e-3f);
  // The roll shrinks by the same factor each frame, so it never quite reaches zero; after 120
  // frames about 0.51 degrees are left.
  EXPECT_LT(e.z, 1.0f);  // 30 * (1 - 2/60)^120
  EXPECT_EQ(plane->FlyDirection(), Vector2(0.0f));
  Vector3 travelled = T().position() - start;
  EXPECT_NEAR(glm::length(travelled), 24.0f * 2.0f, 0.5f);
  EXPECT_NEAR(travelled.y, 0.0f, 1e-3f);
  EXPECT_NEAR(math::Angle(travelled, math::Euler(0.0f, 37.0f, 0.0f) * Vector3(0, 0, 1)), 0.0f, 0.1f);
}

TEST_F(FlightTest, FullStickTurnsAtRotSpeedAndBanksIntoTheTurn) {
  MakePlane();
  plane->SetMoveDirection(Vector2(1.0f, 0.0f));
  Frames(30);
  Vector3 e = T().eulerAngles();
  // 30 frames are half a second, so 120 degrees per second give 60.
  EXPECT_NEAR(e.y, 120.0f * 0.5f, 0.5f);
  // Banking pulls with 5 * (80 - r) and levelling with 2 * r; they are equal at r = 400 / 7, about
  // 57. To the right that reads as 360 - 57 = 303.
  EXPECT_GT(e.z, 280.0f);  // rolled right, settling where banking and levelling balance (about 57 degrees)
  EXPECT_LT(e.z, 330.0f);
  // The axes are swapped: the stick's sideways x arrives as the y of the fly direction, which
  // turns the heading, and x is left for pitch.
  EXPECT_EQ(plane->FlyDirection(), Vector2(0.0f, 1.0f));

  plane->SetMoveDirection(Vector2(-1.0f, 0.0f));
  Frames(120);
  e = T().eulerAngles();
  EXPECT_GT(e.z, 40.0f);  // now rolled left
  EXPECT_LT(e.z, 80.0f);
}

TEST_F(FlightTest, PitchLimitKeepsTheNoseInsideTheLimitWithoutTurning) {
  MakePlane();
  Frames(1);
  T().SetEulerAngles(Vector3(50.0f, 40.0f, 0.0f));
  Frames(1);
  EXPECT_NEAR(T().eulerAngles().x, 30.0f, 1e-3f);
  // The heading is checked along with the pitch, because the correction must change one angle and
  // leave the other.
  EXPECT_NEAR(T().eulerAngles().y, 40.0f, 1e-3f);
  T().SetEulerAngles(Vector3(280.0f, 40.0f, 0.0f));
  Frames(1);
  EXPECT_NEAR(T().eulerAngles().x, 330.0f, 1e-3f);
  EXPECT_NEAR(T().eulerAngles().y, 40.0f, 1e-3f);
}

TEST_F(FlightTest, BoostIsRefusedAtAFullGauge) {
  MakePlane();
  plane->energy = 2.5f;
  plane->DoAddspeed(1.0f);
  Frames(1);
  EXPECT_EQ(plane->addSpeed, 0.0f);
  EXPECT_NEAR(plane->energy, 2.5f - kDt * 0.5f, 1e-5f);  // it only drains

  // No new DoAddspeed call is made. The full gauge only held the earlier request back, and it
  // takes effect as soon as there is room.
  plane->energy = 2.0f;
  Frames(30);
  EXPECT_GT(plane->addSpeed, 5.0f);
  EXPECT_NEAR(plane->energy, 2.0f + 0.5f * 0.5f, 1e-3f);  // the boost fills it by 1/s, the drain takes 0.5/s
}

TEST_F(FlightTest, ManoeuvreNeedsRoomInTheGaugeAndTheModelAtRest) {
  struct Case {
    float energy;
    bool outOfEnergy;
    float bodyPitch;
    bool starts;
  };
  // A start costs 1.5 and must fit into the gauge of 2.5: from 1.0 it lands exactly on 2.5 and is
  // allowed, from 1.01 it would pass it and is refused. The overheated flag refuses even at an
  // empty gauge, and the model must have a pitch of about 80 or more.
  const Case cases[] = {
      {2.5f - 1.5f, false, 90.0f, true},   // exactly energyMax - 1.5 still allows it
      {2.5f - 1.49f, false, 90.0f, false},
      {0.0f, true, 90.0f, false},
      {0.0f, false, 80.5f, true},
      {0.0f, false, 79.5f, false},
  };
  MakePlane();
  for (const Case& c : cases) {
    plane->energy = c.energy;
    plane->isOutEnergy = c.outOfEnergy;
    // Cleared for each row, so a manoeuvre started by the row before is not taken for a start in
    // this one.
    plane->yanjingsheTime = 0.0f;
    body->transform().SetLocalEulerAngles(Vector3(c.bodyPitch, 0.0f, 0.0f));
    plane->DoYanjingshe(0.3f);
    EXPECT_EQ(plane->yanjingsheTime > 0.0f, c.starts) << c.energy << " " << c.bodyPitch;
    EXPECT_NEAR(plane->energy, c.starts ? c.energy + 1.5f : c.energy, 1e-6f);
  }
  // 0 cancels a running manoeuvre; any other refused call leaves it alone.
  plane->yanjingsheTime = 0.2f;
  plane->isOutEnergy = true;
  plane->DoYanjingshe(0.3f);
  EXPECT_FLOAT_EQ(plane->yanjingsheTime, 0.2f);
  plane->DoYanjingshe(0.0f);
  EXPECT_EQ(plane->yanjingsheTime, 0.0f);
}

TEST_F(FlightTest, BoostAndManoeuvreExcludeEachOther) {
  MakePlane();
  Frames(1);
  plane->addSpeed = 20.0f;
  plane->DoYanjingshe(0.3f);
  plane->DoAddspeed(1.0f);
  float energy = plane->energy;
  Frames(1);
  // With the boost held back, addSpeed loses 2 * dt of itself: 20 becomes about 19.33.
  EXPECT_NEAR(plane->addSpeed, 20.0f - 20.0f * 2.0f * kDt, 1e-3f);  // only decays
  EXPECT_LT(plane->energy, energy);                                // only drains
  // The steering all but stops while the manoeuvre runs.
  plane->SetMoveDirection(Vector2(1.0f, 0.0f));
  Frames(1);
  EXPECT_LT(plane->FlyDirection().y, 0.45f);
  // 22 frames have now run since the request, about 0.37 s, which is past the manoeuvre's 0.3 s
  // but still inside the boost's 1 s.
  Frames(20);  // the manoeuvre is over: the boost takes again
  float before = plane->addSpeed;
  Frames(5);
  EXPECT_GT(plane->addSpeed, before);
}

TEST_F(FlightTest, IsStopHoldsThePlaneWhateverTheSpeeds) {
  MakePlane();
  plane->isStop = true;
  plane->addSpeed = 30.0f;
  plane->DoAddspeed(2.0f);
  Vector3 start = T().position();
  Frames(30);
  EXPECT_EQ(plane->velocity(), Vector3(0.0f));
  EXPECT_EQ(T().position(), start);
}

TEST_F(FlightTest, ManoeuvreBrakesAndClimbsThenEverythingReturnsToRest) {
  MakePlane();
  // All three rates are needed for the return to rest checked at the end: braking, model pitch and
  // height. The next test shows what stays behind without them.
  plane->downSpeedRecovery = 10.0f;
  plane->bodyPitchRecovery = 6.0f;
  plane->flightLevelReturn = 3.0f;
  Frames(1);
  float level = T().position().y;
  plane->DoYanjingshe(0.3f);
  // 18 frames are 0.3 s, the full length of the manoeuvre, so this looks at its strongest point.
  Frames(18);
  EXPECT_LT(BodyPitch(), 45.0f);  // the nose is well up
  EXPECT_GT(plane->downSpeed, 15.0f);
  EXPECT_LT(glm::dot(plane->velocity(), T().forward()), 0.0f);  // braked hard: sliding back
  EXPECT_GT(T().position().y, level + 5.0f);
  EXPECT_TRUE(plane->isRecovering() || plane->yanjingsheTime > 0.0f);

  float peak = 0.0f;
  // Steps one frame at a time for three seconds, because the highest point lies somewhere inside
  // the climb and a check at the end would miss it.
  for (int i = 0; i < 180; ++i) {
    Frames(1);
    peak = std::max(peak, T().position().y - level);
  }
  EXPECT_LT(peak, 20.0f);
  EXPECT_FALSE(plane->isRecovering());
  EXPECT_NEAR(BodyPitch(), 90.0f, 0.05f);
  EXPECT_EQ(plane->downSpeed, 0.0f);
  EXPECT_NEAR(T().position().y, level, 0.1f);
  EXPECT_NEAR(glm::dot(plane->velocity(), T().forward()), 24.0f, 0.01f);
}

TEST_F(FlightTest, WithoutRecoveryRatesTheManoeuvreLeavesItsBrakingOn) {
  MakePlane();
  plane->DoYanjingshe(0.3f);
  Frames(120);
  EXPECT_NEAR(plane->downSpeed, 24.0f, 2.0f);
  // The model turns by 170 degrees per second for 0.3 s: 90 - 51 = 39, and it stays there.
  EXPECT_NEAR(BodyPitch(), 90.0f - 170.0f * 0.3f, 1.0f);
}

TEST_F(FlightTest, AnOverheatedGaugeRefusesBothUntilItHasDrained) {
  MakePlane();
  int frames = 0;
  // The request is renewed every frame so the boost never runs out. The gauge gains 1 - 0.5 = 0.5
  // per second and needs 5 s, or 300 frames, to reach 2.5; the cap of 600 ends the loop if it
  // never fills.
  while (!plane->isOutEnergy && frames < 600) {
    plane->DoAddspeed(0.5f);
    Frames(1);
    ++frames;
  }
  ASSERT_TRUE(plane->isOutEnergy);
  EXPECT_NEAR(frames * kDt, 5.0f, 0.1f);  // fills by 1/s, drains by 0.5/s
  plane->DoYanjingshe(0.3f);
  EXPECT_EQ(plane->yanjingsheTime, 0.0f);
  float boosted = plane->addSpeed;
  plane->DoAddspeed(1.0f);
  Frames(60);
  EXPECT_LT(plane->addSpeed, boosted);
  // Together with the 60 frames above this makes 6 s, one more than the drain needs from a full
  // gauge.
  Frames(5 * 60);  // 2.5 / 0.5 s to drain
  EXPECT_FALSE(plane->isOutEnergy);
  EXPECT_LE(plane->energy, 0.0f);
}

TEST_F(FlightTest, CrashModeDropsTheNoseAndSpins) {
  MakePlane();
  Frames(1);
  plane->isCrash = true;
  // x is the pitch part of the fly direction. It starts at 1, so a value above 1 afterwards can
  // only come from the crash itself.
  plane->SetFlyDirection(Vector2(1.0f, 0.0f));
  Frames(30);
  EXPECT_GT(plane->FlyDirection().x, 1.0f);  // the nose drops ever faster
  // No boost was requested in this test, so the added speed also comes from the crash.
  EXPECT_GT(plane->addSpeed, 2.0f);
  EXPECT_GT(T().eulerAngles().x, 1.0f);
}

}  // namespace
