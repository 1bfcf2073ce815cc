// The player's ring: it follows the plane on the sea, is centred under it, and hides while there is no plane.
#include <gtest/gtest.h>

#include "engine/render/render.h"
#include "game/core/game_manager.h"
#include "game/fx/ring_follower.h"
#include "game/scenes/templates.h"
#include "tests/game/game_fixture.h"
#include "vellumpaint/engine/vellumpaint_engine.h"

namespace tidewing {
namespace {

using engine::GameObject;
using engine::Vector3;

// Sets up a manager, a bare plane object and the ring. The plane is not yet the manager's
// character, so the ring starts with nothing to follow until a test assigns it.
class PlayerRing : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    manager = &GameObject::Create("GameManager").AddComponent<GameManager>();
    plane = &GameObject::Create("Plane");
    plane->transform().SetPosition(Vector3(40, 12, -25));
    ring = SpawnPlayerRing();
    ASSERT_NE(ring, nullptr);
  }
  void TearDown() override {
    // The static reference is cleared first, so that the next test does not start with this test's
    // manager.
    GameManager::instance = nullptr;
    GameFixture::TearDown();
  }
  // Looks the child up afresh on each call and gives null if it does not exist. RingCentre()
  // dereferences the result, so check it before measuring.
  GameObject* Marker() {
    return ring->transform().Find("Marker") ? &ring->transform().Find("Marker")->gameObject() : nullptr;
  }
  // The middle of the ring's vertices in world space.
  Vector3 RingCentre() {
    auto* circle = Marker()->GetComponent<VellumPaint::CircleLine>();
    VellumPaint::EngineHost* host = VellumPaint::Get_Engine_Host(*circle->line);
    const engine::Matrix4 m = host->Get_Host()->transform().localToWorldMatrix();
    // The bounds start inside out, so the first vertex sets both. The midpoint of the bounds,
    // unlike an average of the vertices, does not shift when they are unevenly spaced.
    Vector3 lo(1e9f), hi(-1e9f);
    for (const Vector3& v : host->Get_Mesh()->vertices()) {
      const Vector3 w(m * glm::vec4(v, 1.0f));
      lo = glm::min(lo, w);
      hi = glm::max(hi, w);
    }
    return (lo + hi) * 0.5f;
  }

  GameManager* manager = nullptr;
  GameObject* plane = nullptr;
  GameObject* ring = nullptr;
};

TEST_F(PlayerRing, HiddenUntilThereIsAPlaneThenCentredUnderItOnTheSea) {
  engine->Frame();
  ASSERT_NE(Marker(), nullptr);
  EXPECT_FALSE(Marker()->activeSelf());

  manager->character = plane;
  engine->RunFrames(2);
  EXPECT_TRUE(Marker()->activeSelf());
  auto* circle = Marker()->GetComponent<VellumPaint::CircleLine>();
  ASSERT_NE(circle->line, nullptr);
  EXPECT_NE(circle->matGlowLine->mainTexture(), nullptr);  // Textures/DashedGlow
  EXPECT_EQ(circle->matGlowLine->shader()->name(), "Particles/Additive");
  const Vector3 c = RingCentre();
  EXPECT_NEAR(c.x, 40.0f, 1e-3f);
  EXPECT_NEAR(c.z, -25.0f, 1e-3f);
  // The height stays at 0.85 although the plane flies at 12: only x and z come from the plane.
  EXPECT_NEAR(c.y, 0.6f + 0.25f, 1e-3f);

  // It keeps up with the plane and scrolls its dashes.
  const float offset = circle->matGlowLine->mainTextureOffset().x;
  plane->transform().SetPosition(Vector3(-10, 13, 5));
  engine->Frame();
  const Vector3 moved = RingCentre();
  EXPECT_NEAR(moved.x, -10.0f, 1e-3f);
  EXPECT_NEAR(moved.z, 5.0f, 1e-3f);
  EXPECT_GT(circle->matGlowLine->mainTextureOffset().x, offset);

  // The plane is shot down: the ring goes away with it.
  engine::Destroy(plane);
  // manager->character is not reset here, so hiding relies on a destroyed plane no longer counting
  // as one.
  engine->RunFrames(2);
  EXPECT_FALSE(Marker()->activeSelf());
}

// No manager is created in this test, so the ring must also get through its frames without one.
TEST(PlayerRingScene, PlacedWhileALevelIsBuiltItGoesWithTheLevel) {
  engine::Engine engine;
  engine.RegisterScene("Level", [] { SpawnPlayerRing(); });
  engine.RegisterScene("Menu", [] {});
  engine.LoadScene("Level");
  engine.RunFrames(2);
  // A Ref reads as empty once its object is destroyed, which lets the test check it after the
  // level has gone; a raw pointer would dangle.
  engine::Ref<GameObject> ring = engine.Find("PlayerRing");
  ASSERT_TRUE(ring);
  EXPECT_EQ(ring->scene(), &engine.activeScene());
  engine.LoadScene("Menu");
  engine.RunFrames(2);
  EXPECT_FALSE(ring);
  // The circle's drawing object is looked up by its own name, since it could outlive the ring if
  // it belonged to another scene or parent.
  EXPECT_EQ(engine.Find("Line Circle"), nullptr);
}

}  // namespace
}  // namespace tidewing
