/*
 * Covers the object pool: spawning from named templates, parking instances for reuse, and the
 * notifications components get on the way. The fixture registers a two-level "Plane", whose
 * recorders write each callback to a shared list, and a "Bullet" that despawns itself, so tests
 * can compare the order of events or count frames. An instance goes from built to spawned to
 * parked under the holder and out again, and is built anew only when none is parked. The frame
 * counts rest on 60 frames for each second of game time.
 */
#include <gtest/gtest.h>

#include "engine/core/core.h"
#include "engine/kit/kit.h"

using namespace engine;

namespace {

using Events = std::vector<std::string>;

struct Recorder : Component {
  Events* log = nullptr;
  std::string id;
  int awakeCount = 0;
  // Silent until a log is set, so a recorder works without one.
  void Say(const std::string& what) {
    if (log) log->push_back(id + ":" + what);
  }
  void Awake() override {
    ++awakeCount;
    Say("Awake");
  }
  void OnEnable() override { Say("OnEnable"); }
  void Start() override { Say("Start"); }
  void OnDisable() override { Say("OnDisable"); }
  void OnSpawned() override { Say("OnSpawned"); }
  void OnDespawned() override { Say("OnDespawned"); }
};

// A bullet-like component: lives `lifetime` seconds from each spawn, then goes back to the pool.
struct Lifetime : Component {
  float lifetime = 0.5f;
  int ticks = 0;
  // The routine starts here and not in Start, because Start does not run again when an instance is
  // reused.
  void OnSpawned() override { StartRoutine(Run()); }
  Routine Run() {
    co_await WaitForSeconds(lifetime);
    // This deactivates the object that the routine itself belongs to, while the routine is still
    // running.
    Pool::Despawn(gameObject());
  }
  void Update() override { ++ticks; }
};

struct PoolFixture : ::testing::Test {
  Events events;  // outlives the engine, whose teardown still reports OnDisable
  Engine engine;
  void SetUp() override {
    // The log and id are set only after AddComponent, yet the tests expect "root:Awake" in the
    // list. This works only if Awake waits until the builder has returned.
    engine.RegisterTemplate("Plane", [this]() -> GameObject& {
      GameObject& root = GameObject::Create("Plane");
      auto& r = root.AddComponent<Recorder>();
      r.log = &events;
      r.id = "root";
      GameObject& body = GameObject::Create("Body");
      body.transform().SetParent(&root.transform(), false);
      auto& b = body.AddComponent<Recorder>();
      b.log = &events;
      b.id = "body";
      return root;
    });
    engine.RegisterTemplate("Bullet", []() -> GameObject& {
      GameObject& g = GameObject::Create("Bullet");
      g.AddComponent<Lifetime>();
      return g;
    });
  }
};

TEST_F(PoolFixture, ReuseNotifiesInOrderAndHandsBackTheSameInstance) {
  GameObject* first = Pool::Spawn("Plane", {1, 2, 3}, math::Identity());
  ASSERT_NE(first, nullptr);
  // The whole hierarchy is awake and enabled before the first OnSpawned, so that callback may use
  // any component of the instance. Parents come before children.
  EXPECT_EQ(events, (Events{"root:Awake", "root:OnEnable", "body:Awake", "body:OnEnable", "root:OnSpawned",
                            "body:OnSpawned"}));
  // Lets Start run during the first use, so that the check for a repeated Start after the reuse
  // means something.
  engine.Frame();
  events.clear();

  EXPECT_TRUE(Pool::Despawn(first));
  // OnDespawned comes first, while the objects are still active.
  EXPECT_EQ(events, (Events{"root:OnDespawned", "body:OnDespawned", "root:OnDisable", "body:OnDisable"}));
  EXPECT_FALSE(first->activeSelf());
  EXPECT_FALSE(Pool::IsSpawned(first));
  events.clear();

  GameObject* second = Pool::Spawn("Plane", {4, 5, 6}, math::Euler(0, 90, 0));
  EXPECT_EQ(second, first);
  EXPECT_EQ(events, (Events{"root:OnEnable", "body:OnEnable", "root:OnSpawned", "body:OnSpawned"}));
  EXPECT_TRUE(second->activeInHierarchy());
  EXPECT_EQ(second->transform().position(), Vector3(4, 5, 6));
  EXPECT_NEAR(second->transform().eulerAngles().y, 90.0f, 1e-3f);
  EXPECT_EQ(second->GetComponent<Recorder>()->awakeCount, 1);  // first-activation state is kept
  engine.Frame();
  EXPECT_EQ(std::count(events.begin(), events.end(), "root:Start"), 0);
  EXPECT_EQ(Pool::InstanceCount("Plane"), 1);

  // A second spawn while the first is out builds a new one.
  GameObject* third = Pool::Spawn("Plane", {}, math::Identity());
  EXPECT_NE(third, first);
  EXPECT_EQ(Pool::InstanceCount("Plane"), 2);
}

TEST_F(PoolFixture, InsideGoesUnderTheHolderOutsideToTheActiveScene) {
  GameObject* inside = Pool::Spawn("Plane", {}, math::Identity());
  GameObject* outside = Pool::SpawnOutside("Plane", {}, math::Identity());
  GameObject& parentObject = GameObject::Create("Rack");
  GameObject* under = Pool::Spawn("Plane", {}, math::Identity(), parentObject.transform());
  Transform& holder = Pool::Holder();
  EXPECT_EQ(inside->transform().parent(), &holder);
  EXPECT_EQ(outside->transform().parent(), nullptr);
  EXPECT_EQ(outside->scene(), &engine.activeScene());
  EXPECT_EQ(under->transform().parent(), &parentObject.transform());
  EXPECT_EQ(holder.gameObject().scene(), &engine.persistentScene());

  // Parked instances wait under the holder and survive a scene change; one still out in the scene dies with
  // it.
  Pool::Despawn(under);
  // Refs turn false when their object is destroyed, so they can be tested after the scene change,
  // where a raw pointer could dangle.
  Ref<GameObject> parked(under), out(outside), in(inside);
  EXPECT_EQ(under->transform().parent(), &holder);
  engine.RegisterScene("Next", [] {});
  engine.LoadScene("Next");
  engine.Frame();
  EXPECT_TRUE(parked);
  EXPECT_TRUE(in);
  EXPECT_FALSE(out);
  // Three were built and the one in the old scene died, which leaves the parked one and the one
  // under the holder. Only the latter is still spawned.
  EXPECT_EQ(Pool::InstanceCount("Plane"), 2);
  EXPECT_EQ(Pool::SpawnedCount(), 1);

  // A parked instance spawned outside moves to the active scene's root.
  GameObject* again = Pool::SpawnOutside("Plane", {}, math::Identity());
  EXPECT_EQ(again, parked.get());
  EXPECT_EQ(again->transform().parent(), nullptr);
  EXPECT_EQ(again->scene(), &engine.activeScene());
}

TEST_F(PoolFixture, DespawnAllTakesBackEverythingItSpawned) {
  std::vector<GameObject*> spawned;
  for (int i = 0; i < 3; ++i) spawned.push_back(Pool::Spawn("Plane", {}, math::Identity()));
  for (int i = 0; i < 2; ++i) spawned.push_back(Pool::SpawnOutside("Bullet", {}, math::Identity()));
  Pool::Despawn(spawned[0]);
  GameObject& bystander = GameObject::Create("NotPooled");
  // Five were spawned and one was sent back, so four are out.
  EXPECT_EQ(Pool::SpawnedCount(), 4);

  EXPECT_EQ(Pool::DespawnAll(), 4);
  EXPECT_EQ(Pool::SpawnedCount(), 0);
  // The list includes the instance parked before DespawnAll, which must be left parked.
  for (GameObject* g : spawned) {
    EXPECT_FALSE(Pool::IsSpawned(g));
    EXPECT_FALSE(g->activeSelf());
    EXPECT_EQ(g->transform().parent(), &Pool::Holder());
  }
  EXPECT_TRUE(bystander.activeSelf());
  EXPECT_EQ(Pool::DespawnAll(), 0);
  // Everything is reused afterwards.
  for (int i = 0; i < 3; ++i) Pool::Spawn("Plane", {}, math::Identity());
  EXPECT_EQ(Pool::InstanceCount("Plane"), 3);
}

TEST_F(PoolFixture, BadDespawnsAreRefusedQuietlyOrWithAWarning) {
  LogCapture log;
  GameObject& plain = GameObject::Create("Plain");
  EXPECT_FALSE(Pool::Despawn(&plain));
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 1);
  EXPECT_TRUE(plain.activeSelf());
  // Null is refused without a warning: the count is still 1 when it is checked again further down.
  EXPECT_FALSE(Pool::Despawn(nullptr));

  GameObject* g = Pool::Spawn("Plane", {}, math::Identity());
  EXPECT_TRUE(Pool::Despawn(g));
  events.clear();
  EXPECT_FALSE(Pool::Despawn(g));  // twice in a frame: the second does nothing
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 1);

  // A child of a pooled instance is not an instance.
  GameObject* h = Pool::Spawn("Plane", {}, math::Identity());
  EXPECT_EQ(h, g);
  EXPECT_FALSE(Pool::Despawn(&h->transform().GetChild(0)->gameObject()));
  EXPECT_TRUE(Pool::IsSpawned(h));

  // An unknown template name gives null and one error, so callers have to check the result.
  EXPECT_EQ(Pool::Spawn("Missing", {}, math::Identity()), nullptr);
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 1);

  // An instance destroyed while out is forgotten; the next spawn builds a fresh one.
  Ref<GameObject> doomed(h);
  Destroy(h);
  // Destruction takes effect during the frame, and only then is the instance expected to be gone
  // from the count.
  engine.Frame();
  EXPECT_FALSE(doomed);
  EXPECT_EQ(Pool::InstanceCount("Plane"), 0);
  EXPECT_EQ(Pool::DespawnAll(), 0);
  EXPECT_NE(Pool::Spawn("Plane", {}, math::Identity()), nullptr);
  EXPECT_EQ(Pool::InstanceCount("Plane"), 1);
}

TEST_F(PoolFixture, ADespawnedInstanceStopsItsRoutinesAndRestartsThemOnSpawn) {
  GameObject* b = Pool::Spawn("Bullet", {}, math::Identity());
  auto* life = b->GetComponent<Lifetime>();
  // 0.5 s is 30 frames. The checks at 29 and 31 leave one frame of slack on either side.
  engine.RunFrames(29);
  EXPECT_TRUE(Pool::IsSpawned(b));
  engine.RunFrames(2);
  EXPECT_FALSE(Pool::IsSpawned(b));  // its own routine sent it back after 0.5 s
  int ticks = life->ticks;
  engine.RunFrames(10);
  EXPECT_EQ(life->ticks, ticks);  // inactive: no updates

  // Despawned early by someone else: the old routine dies with the deactivation, a new one runs from the
  // spawn.
  EXPECT_EQ(Pool::Spawn("Bullet", {}, math::Identity()), b);
  engine.RunFrames(20);
  Pool::Despawn(b);
  EXPECT_EQ(Pool::Spawn("Bullet", {}, math::Identity()), b);
  // Frame 40 since the earlier spawn, but only frame 20 since the last one.
  engine.RunFrames(20);
  EXPECT_TRUE(Pool::IsSpawned(b));  // the first routine would have ended at frame 30
  engine.RunFrames(11);
  EXPECT_FALSE(Pool::IsSpawned(b));
}

TEST_F(PoolFixture, DelayedDespawnSparesALaterSpawnOfTheSameInstance) {
  GameObject* g = Pool::Spawn("Plane", {}, math::Identity());
  Pool::Despawn(g, 0.5f);
  // With time stopped, 60 frames add no game time, so the delay must not run down.
  Time::SetTimeScale(0.0f);
  engine.RunFrames(60);
  EXPECT_TRUE(Pool::IsSpawned(g));  // game time
  Time::SetTimeScale(1.0f);
  engine.RunFrames(31);
  EXPECT_FALSE(Pool::IsSpawned(g));

  EXPECT_EQ(Pool::Spawn("Plane", {}, math::Identity()), g);
  // The delayed call belongs to this spawn. The instance is sent back and spawned again at once,
  // and 40 frames later, well past the 30 of the delay, the new spawn must still be out.
  Pool::Despawn(g, 0.5f);
  Pool::Despawn(g);
  EXPECT_EQ(Pool::Spawn("Plane", {}, math::Identity()), g);
  engine.RunFrames(40);
  EXPECT_TRUE(Pool::IsSpawned(g));
}

TEST_F(PoolFixture, SpawnInsideASceneBuilderNotifiesAfterAwake) {
  engine.RegisterScene("Level", [] { Pool::Spawn("Plane", {}, math::Identity()); });
  engine.LoadScene("Level");
  engine.Frame();
  ASSERT_GE(events.size(), 6u);
  // Gives the position of the first match, or the size of the list when there is none.
  auto at = [&](const std::string& e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
  EXPECT_LT(at("root:Awake"), at("root:OnSpawned"));
  EXPECT_LT(at("body:Awake"), at("root:OnSpawned"));
  // This also catches a missing OnSpawned, whose position would be the end of the list and would
  // pass the comparisons above.
  EXPECT_EQ(std::count(events.begin(), events.end(), "root:OnSpawned"), 1);
}

TEST_F(PoolFixture, APlacedHolderTakesOverAndPreloadFillsIt) {
  GameObject& auto_ = Pool::Holder().gameObject();  // made on demand
  GameObject& placed = GameObject::Create("PoolRoot");
  placed.AddComponent<PoolHolder>();
  // A placed holder replaces the one made on demand.
  EXPECT_EQ(&Pool::Holder(), &placed.transform());
  GameObject& late = GameObject::Create("Second");
  late.AddComponent<PoolHolder>();
  EXPECT_EQ(&Pool::Holder(), &placed.transform());  // the first placed holder stays
  EXPECT_NE(&auto_, &placed);

  Pool::Preload("Plane", 3);
  EXPECT_EQ(Pool::InstanceCount("Plane"), 3);
  EXPECT_EQ(Pool::SpawnedCount(), 0);
  // Preloaded instances are built and parked without counting as spawned, so they get no
  // OnSpawned.
  EXPECT_EQ(std::count(events.begin(), events.end(), "root:OnSpawned"), 0);
  events.clear();
  GameObject* g = Pool::Spawn("Plane", {}, math::Identity());
  EXPECT_EQ(Pool::InstanceCount("Plane"), 3);
  EXPECT_EQ(g->transform().parent(), &placed.transform());
  // Awake is absent because it already ran during the preload.
  EXPECT_EQ(events, (Events{"root:OnEnable", "body:OnEnable", "root:OnSpawned", "body:OnSpawned"}));
}

}  // namespace
