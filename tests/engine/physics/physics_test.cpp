#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/core.h"
#include "engine/physics/physics.h"

using namespace engine;

namespace {

using Log_ = std::vector<std::string>;

// Writes "<receiver> <kind> <other>" for every event it hears.
struct Recorder : Component {
  Log_* log = nullptr;
  std::function<void(Collider&)> onTriggerEnter;
  std::function<void(const Collision&)> onCollisionEnter;
  std::vector<Collision> collisions;

  void Say(const char* kind, const GameObject& other) {
    if (log) log->push_back(gameObject().name + " " + kind + " " + other.name);
  }
  void OnTriggerEnter(Collider& other) override {
    Say("TriggerEnter", other.gameObject());
    if (onTriggerEnter) onTriggerEnter(other);
  }
  void OnTriggerExit(Collider& other) override { Say("TriggerExit", other.gameObject()); }
  void OnCollisionEnter(const Collision& c) override {
    Say("CollisionEnter", *c.gameObject);
    collisions.push_back(c);
    if (onCollisionEnter) onCollisionEnter(c);
  }
  void OnCollisionExit(const Collision& c) override { Say("CollisionExit", *c.gameObject); }
};

enum class Body { None, Kinematic, Dynamic };

struct PhysicsTest : ::testing::Test {
  Log_ events;  // outlives the engine
  Engine engine{EngineOptions{true, 0.02, 1}};

  void SetUp() override {
    Physics::ResetSettings();
    Layers::Reset();
  }
  void TearDown() override {
    Physics::ResetSettings();
    Layers::Reset();
  }

  // One object with a collider (and a body) built in one go, so that the fields are set before it wakes.
  template <class C = BoxCollider>
  GameObject& Make(const std::string& name, const Vector3& pos, Body body = Body::None, bool trigger = false,
                   const std::type_identity_t<std::function<void(C&)>>& shape = {}) {
    engine.BeginConstruction();
    GameObject& g = GameObject::Create(name);
    g.transform().SetPosition(pos);
    if (body != Body::None) {
      auto& rb = g.AddComponent<Rigidbody>();
      rb.isKinematic = body == Body::Kinematic;
      rb.useGravity = false;
    }
    auto& c = g.AddComponent<C>();
    c.isTrigger = trigger;
    if (shape) shape(c);
    g.AddComponent<Recorder>().log = &events;
    engine.EndConstruction();
    return g;
  }

  int Count(const std::string& line) const {
    return static_cast<int>(std::count(events.begin(), events.end(), line));
  }
  void Frames(int n) { engine.RunFrames(n); }
};

// ---------------------------------------------------------------------------------------------------------------
// Layers and tags

TEST_F(PhysicsTest, LayersAreNamedAtRunTime) {
  EXPECT_EQ(Layers::NameToLayer("Default"), 0);
  EXPECT_EQ(Layers::NameToLayer("Ignore Raycast"), 2);
  EXPECT_EQ(Layers::NameToLayer("Enemy"), -1);
  EXPECT_TRUE(Layers::Register(8, "Player"));
  EXPECT_TRUE(Layers::Register(9, "Enemy"));
  EXPECT_EQ(Layers::NameToLayer("Enemy"), 9);
  EXPECT_EQ(Layers::LayerToName(8), "Player");
  EXPECT_EQ(Layers::LayerToName(31), "");
  {
    LogCapture log;
    EXPECT_FALSE(Layers::Register(10, "Enemy"));  // a name belongs to one layer
    EXPECT_FALSE(Layers::Register(32, "Far"));
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 2);
  }
  LayerMask mask = LayerMask::GetMask({"Player", "Enemy"});
  EXPECT_EQ(mask.value, (1u << 8) | (1u << 9));
  EXPECT_TRUE(mask.Contains(9));
  EXPECT_FALSE(mask.Contains(0));
  EXPECT_FALSE(mask.Contains(-1));
  LogCapture log;
  EXPECT_EQ(LayerMask::GetMask({"Nope"}).value, 0u);
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 1);
  EXPECT_TRUE(LayerMask(-1).Contains(31));

  Tags::Register("Bullet");
  Tags::Register("Bullet");
  EXPECT_TRUE(Tags::Exists("Bullet"));
  EXPECT_TRUE(Tags::Exists("Untagged"));
  std::vector<std::string> tags = Tags::All();
  EXPECT_EQ(std::count(tags.begin(), tags.end(), "Bullet"), 1);
  Tags::Reset();
}

// ---------------------------------------------------------------------------------------------------------------
// Events

// Which pairs hear what: a trigger needs a body on at least one side (kinematic counts); a contact needs a
// non-kinematic body on at least one side.
TEST_F(PhysicsTest, EventRulesFollowBodiesAndTriggers) {
  struct Case {
    Body a;
    bool aTrigger;
    Body b;
    bool bTrigger;
    const char* expected;  // event B hears from A, or "" for none
  } cases[] = {
      {Body::None, true, Body::None, false, ""},
      {Body::None, true, Body::None, true, ""},
      {Body::Kinematic, true, Body::None, false, "TriggerEnter"},
      {Body::None, true, Body::Kinematic, false, "TriggerEnter"},
      {Body::Dynamic, true, Body::None, false, "TriggerEnter"},
      {Body::Kinematic, true, Body::Kinematic, true, "TriggerEnter"},
      {Body::Dynamic, false, Body::None, false, "CollisionEnter"},
      {Body::Dynamic, false, Body::Kinematic, false, "CollisionEnter"},
      {Body::Kinematic, false, Body::None, false, ""},
      {Body::Kinematic, false, Body::Kinematic, false, ""},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(i);
    float x = 10.0f * static_cast<float>(i++);
    GameObject& a = Make("A", {x, 0, 0}, c.a, c.aTrigger);
    GameObject& b = Make("B", {x + 0.8f, 0, 0}, c.b, c.bTrigger);
    events.clear();
    Frames(2);
    std::string expected = c.expected;
    EXPECT_EQ(Count("B " + expected + " A"), expected.empty() ? 0 : 1);
    EXPECT_EQ(Count("A " + expected + " B"), expected.empty() ? 0 : 1);
    if (expected.empty()) {
      EXPECT_TRUE(events.empty()) << events.front();
    }
    engine.DestroyImmediate(&a);
    engine.DestroyImmediate(&b);
  }
}

TEST_F(PhysicsTest, TriggerEnterFiresOncePerOverlapAndAgainAfterAnExit) {
  Make("Wall", {0, 0, 0}, Body::None, false, [](BoxCollider& b) { b.size = {1, 4, 4}; });
  GameObject& shot = Make<SphereCollider>("Shot", {-3, 0, 0}, Body::Kinematic, true,
                                          [](SphereCollider& s) { s.radius = 0.25f; });
  auto* rb = shot.GetComponent<Rigidbody>();
  rb->SetVelocity({5, 0, 0});  // 0.1 per step: many steps inside the wall
  Frames(40);                  // x goes -3 .. 1: in and out
  EXPECT_EQ(Count("Wall TriggerEnter Shot"), 1);
  EXPECT_EQ(Count("Shot TriggerEnter Wall"), 1);
  EXPECT_EQ(Count("Wall TriggerExit Shot"), 1);
  EXPECT_EQ(Count("Shot TriggerExit Wall"), 1);
  rb->SetVelocity({-5, 0, 0});
  Frames(40);
  EXPECT_EQ(Count("Wall TriggerEnter Shot"), 2);
  EXPECT_EQ(Count("Wall TriggerExit Shot"), 2);
  EXPECT_NEAR(shot.transform().position().x, -3.0f, 1e-3f);
}

TEST_F(PhysicsTest, CollisionReportsContactsFromEachSide) {
  GameObject& floor = Make("Floor", {0, 0, 0}, Body::None, false, [](BoxCollider& b) {
    b.size = {10, 1, 10};
  });
  GameObject& ball = Make<SphereCollider>("Ball", {0, 1.2f, 0}, Body::Dynamic);
  ball.GetComponent<Rigidbody>()->useGravity = true;
  Frames(30);
  EXPECT_EQ(Count("Ball CollisionEnter Floor"), 1);
  EXPECT_EQ(Count("Floor CollisionEnter Ball"), 1);
  EXPECT_GT(ball.transform().position().y, 0.9f);  // resting on the floor, not through it

  const Collision& seenByBall = ball.GetComponent<Recorder>()->collisions.at(0);
  EXPECT_EQ(seenByBall.gameObject, &floor);
  EXPECT_EQ(seenByBall.collider, floor.GetComponent<BoxCollider>());
  EXPECT_EQ(seenByBall.rigidbody, nullptr);
  ASSERT_GT(seenByBall.contactCount(), 0);
  EXPECT_NEAR(seenByBall.GetContact(0).normal.y, 1.0f, 1e-3f);
  EXPECT_NEAR(seenByBall.GetContact(0).point.y, 0.5f, 0.05f);
  EXPECT_EQ(seenByBall.GetContact(0).thisCollider, ball.GetComponent<SphereCollider>());
  EXPECT_GT(seenByBall.relativeVelocity.y, 0.5f);  // the floor comes up at the falling ball

  const Collision& seenByFloor = floor.GetComponent<Recorder>()->collisions.at(0);
  EXPECT_EQ(seenByFloor.rigidbody, ball.GetComponent<Rigidbody>());
  EXPECT_NEAR(seenByFloor.GetContact(0).normal.y, -1.0f, 1e-3f);
  EXPECT_LT(seenByFloor.relativeVelocity.y, -0.5f);

  // Lifted off: one exit each, and nothing more while it floats.
  auto* rb = ball.GetComponent<Rigidbody>();
  rb->useGravity = false;
  rb->SetVelocity({0, 0, 0});
  ball.transform().SetPosition({0, 3, 0});
  Frames(5);
  EXPECT_EQ(Count("Ball CollisionExit Floor"), 1);
  EXPECT_EQ(Count("Floor CollisionExit Ball"), 1);
  EXPECT_EQ(Count("Ball CollisionEnter Floor"), 1);
}

// Colliders on child objects belong to the body above them; both the child and the body's object hear events.
TEST_F(PhysicsTest, ChildCollidersActForTheirBody) {
  engine.BeginConstruction();
  GameObject& plane = GameObject::Create("Plane");
  auto& rb = plane.AddComponent<Rigidbody>();
  rb.useGravity = false;
  plane.AddComponent<Recorder>().log = &events;
  GameObject& hull = GameObject::Create("Hull");
  hull.transform().SetParent(&plane.transform());
  hull.transform().SetLocalPosition({0, 0, 2});
  hull.AddComponent<BoxCollider>();
  hull.AddComponent<Recorder>().log = &events;
  engine.EndConstruction();
  plane.transform().SetPosition({0, 0, -6});
  Make("Gate", {0, 0, 0}, Body::None, true, [](BoxCollider& b) { b.size = {4, 4, 0.5f}; });
  EXPECT_EQ(hull.GetComponent<BoxCollider>()->attachedRigidbody(), &rb);

  rb.SetVelocity({0, 0, 10});
  Frames(25);  // the hull reaches the gate half a second before the plane's origin does
  EXPECT_EQ(Count("Hull TriggerEnter Gate"), 1);
  EXPECT_EQ(Count("Plane TriggerEnter Gate"), 1);
  EXPECT_EQ(Count("Gate TriggerEnter Hull"), 1);
  // The body moved its child along.
  EXPECT_NEAR(hull.transform().position().z, plane.transform().position().z + 2.0f, 1e-4f);

  // A ray sees the child where the body has carried it.
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({5, 0, hull.transform().position().z}, {-1, 0, 0}, hit));
  EXPECT_EQ(hit.collider, hull.GetComponent<BoxCollider>());
  EXPECT_EQ(hit.rigidbody, &rb);
  EXPECT_EQ(hit.transform, &plane.transform());
}

TEST_F(PhysicsTest, DestroyedObjectsHearNothing) {
  // Two walls the shot reaches in the same step; the first wall's handler destroys the shot at once.
  Make("WallA", {0, 0, 0});
  Make("WallB", {0, 0, 1});
  GameObject& shot = Make<SphereCollider>("Shot", {-3, 0, 0.5f}, Body::Kinematic, true);
  Recorder* wallA = engine.Find("WallA")->GetComponent<Recorder>();
  wallA->onTriggerEnter = [&](Collider& other) { engine.DestroyImmediate(&other.gameObject()); };
  shot.GetComponent<Rigidbody>()->SetVelocity({20, 0, 0});
  Frames(20);
  EXPECT_EQ(Count("WallA TriggerEnter Shot"), 1);
  EXPECT_EQ(Count("Shot TriggerEnter WallA"), 0);
  EXPECT_EQ(Count("WallB TriggerEnter Shot"), 0);
  EXPECT_EQ(Count("WallA TriggerExit Shot"), 0);

  // Destroyed at the end of a frame while touching: nothing afterwards, from either side.
  GameObject& box = Make("Box", {10, 0, 0});
  GameObject& probe = Make("Probe", {10.5f, 0, 0}, Body::Kinematic, true);
  Frames(2);
  EXPECT_EQ(Count("Box TriggerEnter Probe"), 1);
  Destroy(box);
  Frames(1);
  events.clear();
  Frames(5);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(probe.activeInHierarchy());
}

TEST_F(PhysicsTest, ADeactivatedFloorDropsWhatRestsOnIt) {
  GameObject& floor = Make("Floor", {0, 0, 0}, Body::None, false, [](BoxCollider& b) {
    b.size = {10, 1, 10};
  });
  GameObject& ball = Make<SphereCollider>("Ball", {0, 1.0f, 0}, Body::Dynamic);
  ball.GetComponent<Rigidbody>()->useGravity = true;
  Frames(30);
  float resting = ball.transform().position().y;
  EXPECT_NEAR(resting, 1.0f, 0.05f);
  floor.SetActive(false);
  Frames(5);  // in free fall at once: 0.5 g t² = 0.049
  EXPECT_LT(ball.transform().position().y, resting - 0.04f);
}

TEST_F(PhysicsTest, DeactivatedObjectsHearNothingAndLeaveQueries) {
  Make("Target", {0, 0, 5});
  GameObject& shot = Make("Shot", {0, 0, 4.5f}, Body::Kinematic, true);
  // The shot goes back to its pool when it hits.
  shot.GetComponent<Recorder>()->onTriggerEnter = [&](Collider&) { shot.SetActive(false); };
  Frames(2);
  EXPECT_EQ(Count("Shot TriggerEnter Target"), 1);
  EXPECT_EQ(Count("Target TriggerEnter Shot"), 1);  // the target heard first (lower serial)
  EXPECT_FALSE(shot.activeInHierarchy());

  events.clear();
  GameObject* target = engine.Find("Target");
  target->SetActive(false);
  // Gone from queries at once, without waiting for a step.
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
  EXPECT_TRUE(Physics::OverlapSphere({0, 0, 5}, 1.0f).empty());
  Frames(3);
  EXPECT_TRUE(events.empty());

  target->SetActive(true);
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
  shot.SetActive(true);  // spawned again where it was: a new overlap
  Frames(2);
  EXPECT_EQ(Count("Target TriggerEnter Shot"), 1);
}

// ---------------------------------------------------------------------------------------------------------------
// Queries

TEST_F(PhysicsTest, RayHitsTheNearestColliderInTheMask) {
  Layers::Register(8, "Enemy");
  Layers::Register(9, "BuildingCollider");
  GameObject& near = Make("Near", {0, 0, 5});
  near.layer = 8;
  Make<SphereCollider>("Mid", {0, 0, 10}, Body::None, true);
  GameObject& far = Make<CapsuleCollider>("Far", {0, 0, 15}, Body::None, false,
                                          [](CapsuleCollider& c) { c.direction = 0; });
  far.layer = 9;
  GameObject& ignored = Make("Hidden", {0, 0, 2});
  ignored.layer = Layers::kIgnoreRaycast;

  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 2}, hit));  // direction need not be unit
  EXPECT_EQ(hit.collider->gameObject().name, "Near");
  EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
  EXPECT_NEAR(hit.point.z, 4.5f, 1e-4f);
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
  EXPECT_EQ(hit.rigidbody, nullptr);
  EXPECT_EQ(hit.transform, &near.transform());

  struct Case {
    LayerMask mask;
    QueryTriggerInteraction triggers;
    float maxDistance;
    const char* expected;  // nullptr: no hit
    float distance;
  } cases[] = {
      {LayerMask(Physics::kDefaultRaycastLayers) & ~LayerMask::FromLayer(8),
       QueryTriggerInteraction::UseGlobal, 100, "Mid", 9.5f},
      {LayerMask(Physics::kDefaultRaycastLayers) & ~LayerMask::FromLayer(8), QueryTriggerInteraction::Ignore,
       100, "Far", 14.5f},
      {LayerMask::GetMask({"BuildingCollider"}), QueryTriggerInteraction::UseGlobal, 100, "Far", 14.5f},
      {LayerMask::FromLayer(Layers::kIgnoreRaycast), QueryTriggerInteraction::UseGlobal, 100, "Hidden", 1.5f},
      {Physics::kDefaultRaycastLayers, QueryTriggerInteraction::UseGlobal, 4.0f, nullptr, 0},
      {LayerMask::GetMask({"BuildingCollider"}), QueryTriggerInteraction::UseGlobal, 14.0f, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected ? c.expected : "none");
    RaycastHit h;
    bool got = Physics::Raycast({0, 0, 0}, {0, 0, 1}, h, c.maxDistance, c.mask, c.triggers);
    ASSERT_EQ(got, c.expected != nullptr);
    if (got) {
      EXPECT_EQ(h.collider->gameObject().name, c.expected);
      EXPECT_NEAR(h.distance, c.distance, 1e-3f);
    }
  }

  // A ray that starts inside a collider does not see it.
  ASSERT_TRUE(Physics::Raycast({0, 0, 5}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider->gameObject().name, "Mid");

  std::vector<RaycastHit> all = Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 100.0f, Physics::kAllLayers);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].collider->gameObject().name, "Hidden");
  EXPECT_EQ(all[3].collider->gameObject().name, "Far");
  Physics::SetQueriesHitTriggers(false);
  EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 100.0f).size(), 2u);

  // Moved by game code: seen there after a step (or a sync).
  near.transform().SetPosition({0, 0, 3});
  Physics::SyncTransforms();
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 2.5f, 1e-4f);
}

// Queries between steps against every collider tested one by one: moving bodies of every kind (trigger-only,
// kinematic, bouncing off walls) must be found where they are, never where they were.
TEST_F(PhysicsTest, QueriesAfterStepsMatchEveryColliderTestedDirectly) {
  Random::InitState(3);
  auto rng = [](float a, float b) { return Random::Range(a, b); };
  std::vector<Collider*> all;
  for (int i = 0; i < 20; ++i) {
    all.push_back(Make("Wall", {rng(-20.0f, 20.0f), 0, rng(-20.0f, 20.0f)}, Body::None, i % 2 == 0,
                       [&](BoxCollider& b) {
                         b.size = {rng(1.0f, 4.0f), 2, rng(1.0f, 4.0f)};
                       })
                      .GetComponent<Collider>());
  }
  GameObject& pool = GameObject::Create("Pool");
  pool.transform().SetPosition({1, 0, 0});
  for (int i = 0; i < 60; ++i) {
    Body body = i % 3 == 0 ? Body::Kinematic : Body::Dynamic;
    bool trigger = i % 3 != 2;  // every third one a solid body that bounces
    GameObject& g = Make<SphereCollider>("Mover", {rng(-20.0f, 20.0f), 0, rng(-20.0f, 20.0f)}, body, trigger,
                                         [](SphereCollider& s) { s.radius = 0.3f; });
    if (i % 4 == 0) g.transform().SetParent(&pool.transform());
    g.GetComponent<Rigidbody>()->SetVelocity({rng(-30.0f, 30.0f), 0, rng(-30.0f, 30.0f)});
    if (i % 5 == 0) g.GetComponent<Rigidbody>()->SetAngularVelocity({0, 3, 0});
    all.push_back(g.GetComponent<Collider>());
  }
  int checked = 0;
  for (int frame = 0; frame < 30; ++frame) {
    Frames(1);
    for (int q = 0; q < 20; ++q) {
      Vector3 c(rng(-20.0f, 20.0f), 0, rng(-20.0f, 20.0f));
      float r = rng(0.5f, 4.0f);
      std::vector<Ref<Collider>> found = Physics::OverlapSphere(c, r);
      for (Collider* col : all) {
        float d = glm::distance(col->ClosestPoint(c), c);
        if (std::fabs(d - r) < 1e-3f) continue;  // on the edge: either answer will do
        bool listed =
            std::any_of(found.begin(), found.end(), [&](const Ref<Collider>& f) { return f.get() == col; });
        EXPECT_EQ(listed, d < r) << col->gameObject().name << " frame " << frame;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 40000);

  // A resting ball shoved by a kinematic pusher moves in a step nothing foresaw; queries still find it.
  GameObject& ball = Make<SphereCollider>("Ball", {100, 0, 0}, Body::Dynamic);
  GameObject& pusher = Make("Pusher", {98.6f, 0, 0}, Body::Kinematic);
  pusher.GetComponent<Rigidbody>()->SetVelocity({30, 0, 0});
  for (int frame = 0; frame < 10; ++frame) {
    Frames(1);
    Vector3 at = ball.transform().position();
    std::vector<Ref<Collider>> found = Physics::OverlapSphere(at, 0.01f);
    EXPECT_TRUE(std::any_of(found.begin(), found.end(),
                            [&](const Ref<Collider>& f) { return f.get() == ball.GetComponent<Collider>(); }))
        << "frame " << frame;
  }
  EXPECT_GT(ball.transform().position().x, 103.0f);  // it was pushed along

  // A trigger-only body moved by game code is found at its new place after a sync, and no longer at the old.
  GameObject& shot = Make<SphereCollider>("Shot", {200, 0, 0}, Body::Dynamic, true);
  Frames(1);
  shot.transform().SetPosition({300, 0, 0});
  Physics::SyncTransforms();
  EXPECT_EQ(Physics::OverlapSphere({300, 0, 0}, 0.1f).size(), 1u);
  EXPECT_TRUE(Physics::OverlapSphere({200, 0, 0}, 0.1f).empty());
}

TEST_F(PhysicsTest, RayHitsEachShapeOnItsSurface) {
  struct Case {
    const char* name;
    Quaternion rotation;
    Vector3 boxSize;
    Vector3 origin, dir;
    float distance;
    Vector3 normal;
  } cases[] = {
      {"box", math::Identity(), {2, 2, 2}, {-5, 0.3f, 0}, {1, 0, 0}, 4.0f, {-1, 0, 0}},
      // Tipped over: its long local Y axis lies along Z.
      {"turned box", math::Euler(90, 0, 0), {2, 4, 2}, {0.2f, 0, -5}, {0, 0, 1}, 3.0f, {0, 0, -1}},
      {"sphere", math::Identity(), {}, {0, 5, 0}, {0, -1, 0}, 4.0f, {0, 1, 0}},
      {"capsule side", math::Identity(), {}, {5, 0.5f, 0}, {-1, 0, 0}, 4.0f, {1, 0, 0}},
      {"capsule cap", math::Identity(), {}, {0, -6, 0}, {0, 1, 0}, 4.0f, {0, -1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.BeginConstruction();
    GameObject& g = GameObject::Create(c.name);
    g.transform().SetRotation(c.rotation);
    std::string n = c.name;
    if (n.find("box") != std::string::npos) {
      g.AddComponent<BoxCollider>().size = c.boxSize;
    } else if (n == "sphere") {
      g.AddComponent<SphereCollider>().radius = 1.0f;
    } else {
      auto& cap = g.AddComponent<CapsuleCollider>();
      cap.radius = 1.0f;
      cap.height = 4.0f;  // caps centred at y = ±1
    }
    engine.EndConstruction();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(c.origin, c.dir, hit));
    EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
    EXPECT_NEAR(glm::distance(hit.normal, c.normal), 0.0f, 1e-4f);
    // Bounds and closest points agree with the shape.
    Bounds b = g.GetComponent<Collider>()->bounds();
    EXPECT_TRUE(b.Contains(hit.point - hit.normal * 1e-3f));
    Vector3 q = g.GetComponent<Collider>()->ClosestPoint(c.origin);
    EXPECT_LE(glm::distance(q, c.origin), c.distance + 1e-3f);
    engine.DestroyImmediate(&g);
  }
}

TEST_F(PhysicsTest, OverlapSphereFindsChildCollidersAndRespectsTheMask) {
  Layers::Register(9, "Enemy");
  engine.BeginConstruction();
  GameObject& enemy = GameObject::Create("Enemy");
  enemy.transform().SetPosition({20, 0, 0});
  enemy.AddComponent<Rigidbody>().useGravity = false;
  enemy.AddComponent<SphereCollider>().isTrigger = true;
  GameObject& body = GameObject::Create("Body");
  body.transform().SetParent(&enemy.transform());
  body.transform().SetLocalPosition({0, 0, 3});
  body.layer = 9;
  body.AddComponent<BoxCollider>();
  engine.EndConstruction();
  Make("Building", {26, 0, 3});

  std::vector<Ref<Collider>> hits = Physics::OverlapSphere({20, 0, 4}, 1.0f);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].get(), body.GetComponent<BoxCollider>());
  EXPECT_EQ(hits[0]->attachedRigidbody(), enemy.GetComponent<Rigidbody>());

  EXPECT_EQ(Physics::OverlapSphere({20, 0, 2}, 2.0f).size(), 2u);  // the root's trigger and the child's box
  EXPECT_EQ(Physics::OverlapSphere({20, 0, 2}, 2.0f, LayerMask::GetMask({"Enemy"})).size(), 1u);
  EXPECT_EQ(Physics::OverlapSphere({20, 0, 2}, 2.0f, -1, QueryTriggerInteraction::Ignore).size(), 1u);
  EXPECT_EQ(Physics::OverlapSphere({23, 0, 3}, 2.6f).size(), 2u);  // box faces at 20.5 and 25.5
  EXPECT_TRUE(Physics::CheckSphere({25.45f, 0, 3}, 0.1f));
  EXPECT_FALSE(Physics::CheckSphere({23, 0, 3}, 1.0f));

  // The body carries its child; a moved child is found where it went.
  enemy.GetComponent<Rigidbody>()->SetVelocity({0, 10, 0});
  Frames(10);
  EXPECT_TRUE(Physics::OverlapSphere({20, 0, 4}, 1.0f).empty());
  EXPECT_EQ(Physics::OverlapSphere({20, 2, 4}, 1.0f).size(), 1u);
}

// ---------------------------------------------------------------------------------------------------------------
// Bodies

TEST_F(PhysicsTest, BodyAndTransformFollowEachOther) {
  GameObject& g = Make("Body", {0, 10, 0}, Body::Dynamic);
  auto* rb = g.GetComponent<Rigidbody>();
  rb->SetVelocity({3, 0, 0});
  Frames(50);  // one second
  EXPECT_NEAR(g.transform().position().x, 3.0f, 1e-3f);
  EXPECT_NEAR(g.transform().position().y, 10.0f, 1e-5f);  // no gravity

  // Game code teleports it; the velocity carries on from there.
  g.transform().SetPosition({100, 0, 0});
  Frames(1);
  EXPECT_NEAR(rb->position().x, 100.06f, 1e-3f);
  EXPECT_NEAR(g.transform().position().x, 100.06f, 1e-3f);

  // Gravity switched on mid-flight pulls it down from then on.
  rb->useGravity = true;
  Frames(50);
  EXPECT_NEAR(rb->velocity().y, -9.81f, 0.05f);
  EXPECT_LT(g.transform().position().y, -4.0f);
  EXPECT_NEAR(rb->velocity().x, 3.0f, 1e-3f);

  // Kinematic: gravity and forces leave it alone, a set velocity moves it.
  rb->isKinematic = true;
  Frames(1);
  EXPECT_EQ(rb->velocity(), Vector3(0.0f));  // turned kinematic, it stops
  float y = g.transform().position().y;
  rb->AddForce({0, 1000, 0});
  Frames(5);
  EXPECT_FLOAT_EQ(g.transform().position().y, y);
  rb->SetVelocity({0, 0, 2});
  Frames(10);
  EXPECT_NEAR(g.transform().position().z, 0.4f, 1e-4f);
}

TEST_F(PhysicsTest, ForceModesChangeVelocityAsDocumented) {
  struct Case {
    ForceMode mode;
    float expected;  // velocity change for a push of 10 on a mass of 2, one 0.02 s step
  } cases[] = {
      {ForceMode::Force, 10 * 0.02f / 2},
      {ForceMode::Acceleration, 10 * 0.02f},
      {ForceMode::Impulse, 10 / 2.0f},
      {ForceMode::VelocityChange, 10},
  };
  for (const Case& c : cases) {
    GameObject& g = Make("Body", {0, 0, 0}, Body::Dynamic);
    auto* rb = g.GetComponent<Rigidbody>();
    rb->mass = 2.0f;
    rb->AddForce({10, 0, 0}, c.mode);
    Frames(1);
    EXPECT_NEAR(rb->velocity().x, c.expected, 1e-4f) << static_cast<int>(c.mode);
    Frames(1);  // a continuous force lasts one step
    EXPECT_NEAR(rb->velocity().x, c.expected, 1e-4f) << static_cast<int>(c.mode);
    engine.DestroyImmediate(&g);
  }
  // In the body's own axes.
  GameObject& g = Make("Turned", {0, 0, 0}, Body::Dynamic);
  g.transform().SetRotation(math::Euler(0, 90, 0));
  g.GetComponent<Rigidbody>()->AddRelativeForce({0, 0, 1}, ForceMode::VelocityChange);
  EXPECT_NEAR(g.GetComponent<Rigidbody>()->velocity().x, 1.0f, 1e-5f);
}

TEST_F(PhysicsTest, ExplosionForceFallsOffWithDistance) {
  // Unit spheres whose nearest points lie 1.5, 4.5 and 9.5 from the blast; radius 6.
  std::vector<Rigidbody*> bodies;
  for (float x : {2.0f, 5.0f, 10.0f}) {
    bodies.push_back(Make<SphereCollider>("Body", {x, 0, 0}, Body::Dynamic).GetComponent<Rigidbody>());
  }
  for (Rigidbody* rb : bodies) rb->AddExplosionForce(100.0f, {0, 0, 0}, 6.0f, 0.0f, ForceMode::Impulse);
  EXPECT_NEAR(bodies[0]->velocity().x, 100.0f * (1 - 1.5f / 6), 1e-3f);
  EXPECT_NEAR(bodies[1]->velocity().x, 100.0f * (1 - 4.5f / 6), 1e-3f);
  EXPECT_EQ(bodies[2]->velocity(), Vector3(0.0f));
  EXPECT_NEAR(bodies[0]->velocity().y, 0.0f, 1e-5f);

  // The upwards modifier lowers the centre the push comes from: level bodies are lifted.
  GameObject& lifted = Make<SphereCollider>("Lifted", {0, 0, 3}, Body::Dynamic);
  auto* rb = lifted.GetComponent<Rigidbody>();
  rb->AddExplosionForce(100.0f, {0, 0, 0}, 10.0f, 3.0f, ForceMode::Impulse);
  Vector3 v = rb->velocity();
  EXPECT_NEAR(v.y, v.z, 1e-3f);  // from (0, -3, 0) towards (0, 0, 3): 45 degrees up
  EXPECT_NEAR(glm::length(v), 100.0f * (1 - 2.5f / 10), 1e-2f);
}

// ---------------------------------------------------------------------------------------------------------------
// Fast projectiles: 80 units per second at 0.02 s steps is 1.6 units a step; these start where no step ever
// finds them inside the 1-unit box.

TEST_F(PhysicsTest, FastShotsDoNotSkipAThinBox) {
  struct Case {
    const char* name;
    Body body;
    bool trigger;
    bool boxShot;
    const char* expected;
  } cases[] = {
      {"solid ball", Body::Dynamic, false, false, "Box CollisionEnter Shot"},
      {"kinematic trigger", Body::Kinematic, true, false, "Box TriggerEnter Shot"},
      {"dynamic trigger", Body::Dynamic, true, false, "Box TriggerEnter Shot"},
      {"box-shaped trigger", Body::Kinematic, true, true, "Box TriggerEnter Shot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    GameObject& box = Make("Box", {0, 0, 0});
    GameObject& shot = c.boxShot ? Make("Shot", {-10.3f, 0, 0}, c.body, c.trigger,
                                        [](BoxCollider& b) { b.size = Vector3(0.2f); })
                                 : Make<SphereCollider>("Shot", {-10.3f, 0, 0}, c.body, c.trigger,
                                                        [](SphereCollider& s) { s.radius = 0.1f; });
    shot.GetComponent<Rigidbody>()->SetVelocity({80, 0, 0});
    Frames(10);
    EXPECT_EQ(Count(c.expected), 1);
    if (!c.trigger) {
      EXPECT_LT(shot.transform().position().x, 0.0f);  // stopped by the box
    }
    engine.DestroyImmediate(&box);
    engine.DestroyImmediate(&shot);
  }
}

// A fast sphere passing a box's edge: the box grown by the radius has square edges, the true swept shape
// round ones; only a pass within the radius counts.
TEST_F(PhysicsTest, FastSpherePastAnEdgeHitsOnlyWithinItsRadius) {
  struct Case {
    float distance;  // from the box's vertical edge to the shot's path
    int hits;
  } cases[] = {{0.08f, 1}, {0.12f, 0}, {0.3f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    events.clear();
    GameObject& box = Make("Box", {0, 0, 0});
    // The path runs across the diagonal, nearest to the edge at x = y = 0.5 at `distance` from it.
    Vector3 across = glm::normalize(Vector3(1, -1, 0));
    Vector3 nearest = Vector3(0.5f, 0.5f, 0) + glm::normalize(Vector3(1, 1, 0)) * c.distance;
    GameObject& shot = Make<SphereCollider>("Shot", nearest - across * 8.8f, Body::Kinematic, true,
                                            [](SphereCollider& s) { s.radius = 0.1f; });
    shot.GetComponent<Rigidbody>()->SetVelocity(across * 80.0f);  // steps land 0.8 either side of `nearest`
    Frames(12);
    EXPECT_EQ(Count("Box TriggerEnter Shot"), c.hits);
    engine.DestroyImmediate(&box);
    engine.DestroyImmediate(&shot);
  }
}

TEST_F(PhysicsTest, CapsulesLieAlongTheirDirection) {
  Make("Box", {0, 0, 0});
  // Two capsules 1.8 in front of the box, 4 long: only the one along Z reaches it.
  for (int direction : {1, 2}) {
    Make<CapsuleCollider>(direction == 2 ? "AlongZ" : "AlongY", {0, 0, 2.4f}, Body::Kinematic, true,
                          [direction](CapsuleCollider& c) {
                            c.radius = 0.2f;
                            c.height = 4.0f;
                            c.direction = direction;
                          });
  }
  Frames(2);
  EXPECT_EQ(Count("Box TriggerEnter AlongZ"), 1);
  EXPECT_EQ(Count("Box TriggerEnter AlongY"), 0);
}

TEST_F(PhysicsTest, IgnoredPairsNeitherTouchNorHear) {
  GameObject& floor = Make("Floor", {0, 0, 0}, Body::None, false, [](BoxCollider& b) {
    b.size = {10, 1, 10};
  });
  GameObject& ball = Make<SphereCollider>("Ball", {0, 2, 0}, Body::Dynamic);
  ball.GetComponent<Rigidbody>()->useGravity = true;
  Physics::IgnoreCollision(*ball.GetComponent<Collider>(), *floor.GetComponent<Collider>());
  EXPECT_TRUE(Physics::GetIgnoreCollision(*floor.GetComponent<Collider>(), *ball.GetComponent<Collider>()));
  // Kept across a deactivation.
  ball.SetActive(false);
  ball.SetActive(true);
  Frames(50);
  EXPECT_LT(ball.transform().position().y, -1.0f);  // fell through
  EXPECT_TRUE(events.empty());

  // Layers: a trigger on an ignored layer pair hears nothing until the pair is allowed again.
  Layers::Register(8, "Player");
  Layers::Register(9, "Bullet");
  Physics::IgnoreLayerCollision(8, 9);
  GameObject& player = Make("Player", {20, 0, 0}, Body::Kinematic, true);
  player.layer = 8;
  GameObject& bullet = Make("Bullet", {20.5f, 0, 0}, Body::Kinematic, true);
  bullet.layer = 9;
  Frames(3);
  EXPECT_EQ(Count("Player TriggerEnter Bullet"), 0);
  Physics::IgnoreLayerCollision(8, 9, false);
  Frames(2);
  EXPECT_EQ(Count("Player TriggerEnter Bullet"), 1);
}

TEST_F(PhysicsTest, FieldsChangedAfterWakingApplyAtTheNextStep) {
  GameObject& g = GameObject::Create("Late");  // wakes at once: the collider starts as a unit box
  auto& box = g.AddComponent<BoxCollider>();
  box.size = {6, 6, 6};
  box.center = {0, 0, 10};
  EXPECT_FALSE(Physics::CheckSphere({0, 0, 12.5f}, 0.1f));
  Frames(1);
  EXPECT_TRUE(Physics::CheckSphere({0, 0, 12.5f}, 0.1f));
  box.isTrigger = true;
  Frames(1);
  EXPECT_FALSE(Physics::CheckSphere({0, 0, 12.5f}, 0.1f, -1, QueryTriggerInteraction::Ignore));
  EXPECT_TRUE(Physics::CheckSphere({0, 0, 12.5f}, 0.1f));
  // A body added later takes the collider over.
  auto& rb = g.AddComponent<Rigidbody>();
  EXPECT_EQ(box.attachedRigidbody(), &rb);
  engine.Destroy(&rb);
  Frames(1);
  EXPECT_EQ(box.attachedRigidbody(), nullptr);
  EXPECT_TRUE(Physics::CheckSphere({0, 0, 12.5f}, 0.1f));
}

}  // namespace
