/*
 * Checks the turntable on its own, with plain objects as models and no menu around it. The stored
 * index decides which model starts in the centre, an arrow key starts a slide of two seconds, and
 * lockMovement stays set until that slide ends. The selected index already names the target while
 * the row is still moving, so tests can check it before the slide is over.
 */
#include "game/menu/character_selection_controller.h"

#include "../game_fixture.h"
#include "engine/input/input.h"
#include "engine/io/io.h"

namespace tidewing {
namespace {

using engine::GameObject;
using engine::KeyCode;
using engine::Vector3;

class TurntableTest : public testing::GameFixture {
 protected:
  // The index is stored before the component exists and the models are added before the first
  // frame, so that frame already finds both. That frame also counts as time passed for spinning.
  CharacterSelectionController& Build(int models, int storedIndex) {
    if (storedIndex != kNoStoredIndex) engine::Preferences::SetInt("SelectedIndex", storedIndex);
    GameObject& go = GameObject::Create("Turntable");
    auto& t = go.AddComponent<CharacterSelectionController>();
    for (int i = 0; i < models; ++i) {
      GameObject& m = GameObject::Create("Model" + std::to_string(i));
      m.transform().SetParent(&go.transform(), false);
      t.m_Characters.emplace_back(&m);
    }
    engine->Frame();
    return t;
  }
  // Only the frame with the keys down is run, so a test can look at the turntable right at the
  // start of a slide.
  void Press(KeyCode a, KeyCode b = KeyCode::None) {
    engine::Input::state().InjectKey(a, true);
    if (b != KeyCode::None) engine::Input::state().InjectKey(b, true);
    engine->Frame();
    engine::Input::state().InjectKey(a, false);
    if (b != KeyCode::None) engine::Input::state().InjectKey(b, false);
  }
  static float X(const CharacterSelectionController& t, int i) {
    return t.GetObjectAtIndex(i)->transform().position().x;
  }
  // Means that no index is written at all, which differs from storing a negative one such as -3.
  static constexpr int kNoStoredIndex = -1000;
};

TEST_F(TurntableTest, StoredIndexPlacesTheRowAndPullsTheCentreForward) {
  auto& t = Build(5, 2);
  // With index 2 in the centre the five models stand at -8, -4, 0, 4 and 8.
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(X(t, i), -8.0f + 4.0f * static_cast<float>(i));
  EXPECT_EQ(t.GetSelectedObjectIndex(), 2);
  EXPECT_FLOAT_EQ(t.GetSelectedObject()->transform().position().z, -4.0f);
  EXPECT_FLOAT_EQ(t.GetObjectAtIndex(1)->transform().position().z, 0.0f);
  // The limit is the first model's x when the last one is centred: four places of 4 each.
  EXPECT_FLOAT_EQ(t.maxLeft, -16.0f);
  EXPECT_FLOAT_EQ(t.maxRight, 16.0f);
}

TEST_F(TurntableTest, StoredIndexOutsideTheRowIsClamped) {
  struct Case {
    int stored, centre;
  };
  for (Case c : {Case{-3, 0}, {5, 4}, {99, 4}, {kNoStoredIndex, 0}}) {
    Relaunch();
    // Without this the index stored by the round before would still be there when the last case
    // stores none.
    engine::Preferences::DeleteAll();
    auto& t = Build(5, c.stored);
    EXPECT_EQ(t.GetSelectedObjectIndex(), c.centre) << c.stored;
    EXPECT_FLOAT_EQ(t.GetSelectedObject()->transform().position().x, 0.0f);
  }
}

TEST_F(TurntableTest, ArrowsSlideOnePlaceOnlyWhenIdleAndNotAtAnEnd) {
  auto& t = Build(3, 0);
  Press(KeyCode::RightArrow);  // the first model is centred: the row cannot slide right
  EXPECT_FALSE(t.lockMovement);
  Press(KeyCode::LeftArrow, KeyCode::RightArrow);  // both at once: only the left slide
  EXPECT_TRUE(t.lockMovement);
  EXPECT_EQ(t.GetSelectedObjectIndex(), 1);
  engine->RunFrames(30);
  Press(KeyCode::LeftArrow);  // during a slide: ignored
  EXPECT_EQ(t.GetSelectedObjectIndex(), 1);
  // Together with the frames before it this makes more than the 120 frames that two seconds take.
  engine->RunFrames(100);  // 2 s slide in all
  EXPECT_FALSE(t.lockMovement);
  EXPECT_NEAR(X(t, 1), 0.0f, 1e-4f);
  EXPECT_NEAR(t.GetObjectAtIndex(1)->transform().localPosition().z, -4.0f, 1e-4f);
  EXPECT_NEAR(t.GetObjectAtIndex(0)->transform().localPosition().z, 0.0f, 1e-4f);

  Press(KeyCode::LeftArrow);
  engine->RunFrames(130);
  EXPECT_EQ(t.GetSelectedObjectIndex(), 2);
  // The last model is centred, wherever the eased slide left its x: no further left slide.
  t.transform().SetPosition(t.transform().position() + Vector3(1e-4f, 0.0f, 0.0f));
  ASSERT_NE(X(t, 0), t.maxLeft);
  Press(KeyCode::LeftArrow);
  EXPECT_FALSE(t.lockMovement);
  EXPECT_EQ(t.GetSelectedObjectIndex(), 2);
  Press(KeyCode::RightArrow);
  EXPECT_TRUE(t.lockMovement);

  t.SaveSelection();
  // The save happens while the slide is still running and stores the place it leads to.
  EXPECT_EQ(engine::Preferences::GetInt("SelectedIndex", -1), 1);
}

TEST_F(TurntableTest, CentreModelSpins) {
  auto& t = Build(3, 1);
  engine->RunFrames(60);
  // The frame in Build and the 60 here make 61, at 50 degrees a second about 50.8 degrees.
  EXPECT_NEAR(t.GetSelectedObject()->transform().localEulerAngles().y, 61.0f * 50.0f / 60.0f,
              0.01f);  // the first frame turns too
  EXPECT_NEAR(t.GetObjectAtIndex(0)->transform().localEulerAngles().y, 0.0f, 1e-3f);
}

TEST_F(TurntableTest, EmptyTurntableDoesNothing) {
  auto& t = Build(0, 3);
  // A stored index of 3 has no model to point at, and a key press must not start a slide.
  Press(KeyCode::LeftArrow);
  EXPECT_EQ(t.GetSelectedObject(), nullptr);
  EXPECT_EQ(t.GetSelectedObjectIndex(), -1);
  EXPECT_FALSE(t.lockMovement);
}

}  // namespace
}  // namespace tidewing
