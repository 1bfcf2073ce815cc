// The combat feedback on the HUD: the damage glow points at the shooter, kill popups come from a fixed pool
// that the oldest one leaves when all are showing, a quick streak of kills flashes once, and a pause holds
// everything where it is.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/ui/graphics.h"
#include "engine/ui/text.h"
#include "game/core/combat_feedback.h"
#include "game/scenes/level_builder.h"
#include "game/scenes/ui_factory.h"
#include "tests/game/game_fixture.h"

namespace tidewing {
namespace {

using engine::Vector2;
using engine::Vector3;
using Edge = CombatFeedback::Edge;

TEST(CombatFeedbackEdges, TheEdgeTowardTheShooterGlowsFullAndTheOthersFaintly) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    Vector2 direction;
    float left, right, bottom, top;
  };
  const Case cases[] = {
      {{1, 0}, 0.25f, 1, 0.25f, 0.25f},
      {{-3, 0}, 1, 0.25f, 0.25f, 0.25f},
      {{0, -0.2f}, 0.25f, 0.25f, 1, 0.25f},
      {{0, 5}, 0.25f, 0.25f, 0.25f, 1},
      {{1, 1}, 0.25f, 0.25f + 0.75f * std::sqrt(0.5f), 0.25f, 0.25f + 0.75f * std::sqrt(0.5f)},
      {{0, 0}, 1, 1, 1, 1},      // no known direction: all round
      {{nan, 1}, 1, 1, 1, 1},    // a broken projection is treated the same
  };
  for (const Case& c : cases) {
    const auto w = CombatFeedback::EdgeWeights(c.direction);
    SCOPED_TRACE(::testing::Message() << c.direction.x << "," << c.direction.y);
    EXPECT_NEAR(w[CombatFeedback::kLeft], c.left, 1e-4f);
    EXPECT_NEAR(w[CombatFeedback::kRight], c.right, 1e-4f);
    EXPECT_NEAR(w[CombatFeedback::kBottom], c.bottom, 1e-4f);
    EXPECT_NEAR(w[CombatFeedback::kTop], c.top, 1e-4f);
  }
}

class CombatFeedbackHud : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    engine::GameObject& canvas = ui_factory::MakeCanvas("Canvas");
    BuildCombatFeedback(canvas.transform());
    feedback = CombatFeedback::instance();
    ASSERT_NE(feedback, nullptr);
  }
  // Game time passes in frames of the engine's frame time.
  void Wait(float seconds) {
    const double until = engine::Time::timeAsDouble() + seconds;
    for (int guard = 0; engine::Time::timeAsDouble() < until && guard < 100000; ++guard) engine->Frame();
  }
  int PopupsShowing() {
    int n = 0;
    for (auto& p : feedback->popups) n += p.get() && p->enabled() ? 1 : 0;
    return n;
  }
  CombatFeedback* feedback = nullptr;
};

TEST_F(CombatFeedbackHud, KillPopupsComeFromTheFixedPoolAndFadeAway) {
  for (auto& p : feedback->popups) ASSERT_NE(p.get(), nullptr);
  for (int i = 0; i < CombatFeedback::kPopups; ++i) {
    feedback->PlayerKill(Vector3(float(i), 10, 0), 300);
    Wait(0.02f);
  }
  EXPECT_EQ(PopupsShowing(), CombatFeedback::kPopups);
  engine::ui::Text* oldest = feedback->popups[0].get();
  Wait(0.3f);
  // One kill more: the oldest popup starts again rather than a new one being made.
  feedback->PlayerKill(Vector3(0, 10, 50), 300);
  engine->Frame();
  EXPECT_EQ(PopupsShowing(), CombatFeedback::kPopups);
  EXPECT_EQ(oldest->text, "+300");
  Wait(CombatFeedback::kPopupTime - 0.15f);
  EXPECT_EQ(PopupsShowing(), 1);  // only the last one is still rising
  Wait(0.2f);
  EXPECT_EQ(PopupsShowing(), 0);
}

TEST_F(CombatFeedbackHud, AQuickStreakFlashesOnItsThirdKillAndASlowOneStartsAgain) {
  engine::ui::Image* flash = feedback->streakFlash.get();
  ASSERT_NE(flash, nullptr);
  feedback->PlayerKill(Vector3(0), 300);
  Wait(1.0f);
  feedback->PlayerKill(Vector3(0), 300);
  engine->Frame();
  EXPECT_FALSE(flash->enabled());
  Wait(1.0f);
  feedback->PlayerKill(Vector3(0), 300);
  engine->Frame();
  EXPECT_EQ(feedback->streak(), 3);
  EXPECT_TRUE(flash->enabled());
  Wait(CombatFeedback::kStreakWindow + 0.5f);
  EXPECT_FALSE(flash->enabled());
  feedback->PlayerKill(Vector3(0), 300);
  EXPECT_EQ(feedback->streak(), 1);
}

TEST_F(CombatFeedbackHud, DamageGlowAndHitMarkerFadeAndAPauseHoldsThem) {
  feedback->PlayerDamaged(Vector3(0), nullptr);
  feedback->PlayerHit(Vector3(0, 10, 0));
  engine->Frame();
  EXPECT_TRUE(feedback->hitMarker->enabled());
  for (auto& edge : feedback->damageEdges) EXPECT_TRUE(edge->enabled());

  engine::Time::SetTimeScale(0.0f);
  const float glow = feedback->edgeGlow(CombatFeedback::kLeft);
  engine->RunFrames(60);
  EXPECT_FLOAT_EQ(feedback->edgeGlow(CombatFeedback::kLeft), glow);
  EXPECT_TRUE(feedback->hitMarker->enabled());
  engine::Time::SetTimeScale(1.0f);

  Wait(CombatFeedback::kDamageTime + 0.1f);
  EXPECT_FALSE(feedback->hitMarker->enabled());
  for (auto& edge : feedback->damageEdges) EXPECT_FALSE(edge->enabled());
}

}  // namespace
}  // namespace tidewing
