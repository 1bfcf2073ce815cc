/*
 * Exercises objects, components and transforms through a running engine: parenting, handles,
 * callback order, messages and lookups. Each test creates its own Engine first, and
 * GameObject::Create then works without being handed one. Destruction takes effect at the end of a
 * frame, so tests call Destroy, run a frame and only then expect handles to read null. Callback
 * order is checked by a component that writes each call into a vector owned by the test.
 */
#include <gtest/gtest.h>

#include "engine/core/core.h"

using namespace engine;

namespace {

// Records its callbacks as "id:name" in a vector the test owns. Until log is set, calls are
// dropped silently, so which callbacks show up depends on when the test assigns it.
struct Recorder : Component {
  std::vector<std::string>* log = nullptr;
  std::string id;
  void Say(const std::string& what) {
    if (log) log->push_back(id + ":" + what);
  }
  void Awake() override { Say("Awake"); }
  void OnEnable() override { Say("OnEnable"); }
  void Start() override { Say("Start"); }
  void Update() override { Say("Update"); }
  void LateUpdate() override { Say("LateUpdate"); }
  void FixedUpdate() override { Say("FixedUpdate"); }
  void OnDisable() override { Say("OnDisable"); }
  void OnDestroy() override { Say("OnDestroy"); }
};

// Has no callbacks or data; it serves as a type to attach, look up and hold handles to.
struct Plain : Component {};

TEST(Transform, ParentingKeepsOrResetsTheWorldPose) {
  Engine engine;
  GameObject& parent = GameObject::Create("parent");
  GameObject& child = GameObject::Create("child");
  parent.transform().SetPosition({10, 0, 0});
  parent.transform().SetEulerAngles({0, 90, 0});
  child.transform().SetPosition({10, 0, 5});
  // With true the world pose stays and the local one is recomputed: the child lies 5 along world
  // +z from the parent, which is -5 along the parent's right.
  child.transform().SetParent(&parent.transform(), true);
  EXPECT_NEAR(child.transform().position().z, 5.0f, 1e-4f);
  EXPECT_NEAR(child.transform().localPosition().x, -5.0f, 1e-4f);  // parent's right is world -z... forward is +x
  child.transform().SetParent(nullptr, true);
  // With false the local values stay, here (10, 0, 5) from its time without a parent, and the
  // world pose moves: x = 10 + 5 = 15.
  child.transform().SetParent(&parent.transform(), false);
  EXPECT_NEAR(child.transform().localPosition().z, 5.0f, 1e-4f);
  EXPECT_NEAR(child.transform().position().x, 15.0f, 1e-4f);  // local +z is the parent's forward, world +x
  EXPECT_EQ(parent.transform().Find("child"), &child.transform());
  // A cycle is refused.
  LogCapture log;
  // The child already hangs under this parent, so the call must leave the hierarchy as it was and
  // log one error.
  parent.transform().SetParent(&child.transform());
  EXPECT_EQ(parent.transform().parent(), nullptr);
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 1);
}

TEST(Transform, DirectionsRotateAndLookAt) {
  Engine engine;
  Transform& t = GameObject::Create().transform();
  t.SetEulerAngles({0, 90, 0});
  EXPECT_NEAR(t.forward().x, 1.0f, 1e-5f);
  EXPECT_NEAR(t.right().z, -1.0f, 1e-5f);
  // Adds to the present yaw: 90 + 90 = 180.
  t.Rotate({0, 90, 0});
  EXPECT_NEAR(t.eulerAngles().y, 180.0f, 1e-3f);
  t.LookAt(Vector3(0, 0, 10));
  EXPECT_NEAR(t.forward().z, 1.0f, 1e-5f);
  t.SetPosition({1, 2, 3});
  // The object faces +z again after LookAt, so moving along its own or the world's z gives the
  // same 3 + 1 = 4.
  t.Translate({0, 0, 1});
  EXPECT_NEAR(t.position().z, 4.0f, 1e-5f);
}

TEST(Ref, ReadsNullOnceTheObjectIsDestroyedAtTheEndOfTheFrame) {
  Engine engine;
  GameObject& go = GameObject::Create("doomed");
  Plain& comp = go.AddComponent<Plain>();
  Ref<GameObject> ref(go);
  Ref<Plain> compRef(comp);
  Destroy(go);
  EXPECT_TRUE(ref);  // destruction waits for the end of the frame
  engine.Frame();
  EXPECT_FALSE(ref);
  // The component goes with its object, so its handle reads null too.
  EXPECT_FALSE(compRef);
  // A new object reusing the slot does not revive the old handle.
  GameObject& other = GameObject::Create("other");
  EXPECT_FALSE(ref);
  EXPECT_TRUE(Ref<GameObject>(other));
}

TEST(Lifecycle, CallbacksRunInFrameOrderAndStartPrecedesTheFirstUpdate) {
  std::vector<std::string> log;
  // The frame length equals the 0.02 s fixed step, which puts exactly one FixedUpdate in each
  // frame.
  Engine engine(EngineOptions{true, 0.02, 1});  // one fixed step per frame
  GameObject& go = GameObject::Create();
  auto& r = go.AddComponent<Recorder>();
  r.log = &log;  // Awake already ran (outside a construction scope)
  r.id = "a";
  engine.Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"a:Start", "a:FixedUpdate", "a:Update", "a:LateUpdate"}));
  log.clear();
  // The frame that follows adds nothing to the log, because the object is inactive while it runs.
  go.SetActive(false);
  engine.Frame();
  go.SetActive(true);
  // The object still gets this frame's callbacks before OnDisable and OnDestroy. Start is absent
  // from the expected list because it runs once, not on each activation.
  Destroy(go);
  engine.Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"a:OnDisable", "a:OnEnable", "a:FixedUpdate", "a:Update", "a:LateUpdate",
                                           "a:OnDisable", "a:OnDestroy"}));
}

TEST(Lifecycle, ConstructionScopeDelaysAwakeUntilFieldsAreSet) {
  std::vector<std::string> log;
  Engine engine;
  engine.BeginConstruction();
  GameObject& go = GameObject::Create();
  auto& r = go.AddComponent<Recorder>();
  EXPECT_TRUE(log.empty());
  r.log = &log;
  r.id = "b";
  // The delayed callbacks run inside this call, without a frame, and now find log and id set.
  engine.EndConstruction();
  EXPECT_EQ(log, (std::vector<std::string>{"b:Awake", "b:OnEnable"}));
}

TEST(Lifecycle, ComponentsCreatedDuringUpdateStartNextFrame) {
  std::vector<std::string> log;
  // Adds a Recorder from inside its own Update; the done flag keeps later frames from adding more.
  struct Spawner : Component {
    std::vector<std::string>* log;
    bool done = false;
    void Update() override {
      if (done) return;
      done = true;
      auto& r = gameObject().AddComponent<Recorder>();
      // Set within the same Update, so a Start or Update reaching the new component later in this
      // frame would be recorded and fail the test.
      r.log = log;
      r.id = "late";
    }
  };
  Engine engine;
  auto& s = GameObject::Create().AddComponent<Spawner>();
  s.log = &log;
  engine.Frame();
  EXPECT_TRUE(log.empty());  // Awake ran before the recorder knew the log; no Update this frame
  engine.Frame();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "late:Start");
  EXPECT_NE(std::find(log.begin(), log.end(), "late:Update"), log.end());
}

TEST(Lifecycle, InactiveObjectsGetNoCallbacksAndAwakeOnFirstActivation) {
  std::vector<std::string> log;
  Engine engine;
  GameObject& parent = GameObject::Create();
  GameObject& child = GameObject::Create();
  child.transform().SetParent(&parent.transform());
  // Deactivated before the component is added, so the child is already inactive in the hierarchy
  // and Awake is held back.
  parent.SetActive(false);
  auto& r = child.AddComponent<Recorder>();
  r.log = &log;
  r.id = "c";
  engine.RunFrames(3);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(child.activeInHierarchy());
  parent.SetActive(true);
  engine.Frame();
  // Awake is recorded here because log was assigned while the object was still inactive.
  EXPECT_EQ(log[0], "c:Awake");
  EXPECT_EQ(log[1], "c:OnEnable");
  EXPECT_EQ(log[2], "c:Start");
}

struct DamageInfo {
  int amount;
};
// Registers its handlers by message name in the constructor, so an instance can receive messages
// as soon as it exists. One handler takes a payload and the other takes none.
struct Health : Component {
  int hp = 100;
  int deaths = 0;
  Health() {
    OnMessage("ApplyDamage", &Health::ApplyDamage);
    OnMessage("OnDead", &Health::Dead);
  }
  void ApplyDamage(const DamageInfo& d) { hp -= d.amount; }
  void Dead() { ++deaths; }
};

TEST(Messages, DeliverToEveryMatchingComponentAndUpwards) {
  Engine engine;
  GameObject& root = GameObject::Create("root");
  GameObject& leaf = GameObject::Create("leaf");
  leaf.transform().SetParent(&root.transform());
  auto& a = leaf.AddComponent<Health>();
  auto& b = leaf.AddComponent<Health>();
  auto& top = root.AddComponent<Health>();
  leaf.AddComponent<Plain>();
  // Reaches both Health components on the leaf but not the parent's.
  leaf.SendMessage("ApplyDamage", DamageInfo{10});
  EXPECT_EQ(a.hp, 90);
  EXPECT_EQ(b.hp, 90);
  EXPECT_EQ(top.hp, 100);
  // Starts at the leaf itself and then climbs: 90 - 5 = 85 there and 100 - 5 = 95 at the root.
  leaf.SendMessageUpwards("ApplyDamage", DamageInfo{5});
  EXPECT_EQ(a.hp, 85);
  EXPECT_EQ(top.hp, 95);
  // Goes the other way, from the root down, and includes the root: one death for each of the three
  // components.
  root.BroadcastMessage("OnDead");
  EXPECT_EQ(a.deaths + b.deaths + top.deaths, 3);
  LogCapture log;
  leaf.SendMessage("NobodyListens", DamageInfo{1});  // no receiver is not an error
  EXPECT_EQ(log.Lines().size(), 0u);
  leaf.SetActive(false);
  leaf.SendMessage("ApplyDamage", DamageInfo{50});  // inactive objects take no messages
  EXPECT_EQ(a.hp, 85);
}

TEST(Ref, StaysNullWhenANewObjectTakesTheFreedMemory) {
  Engine engine;
  // Handles are kept past the objects' destruction, and as many new objects are created afterwards
  // to give freed memory a chance to be used again.
  std::vector<Ref<GameObject>> old;
  for (int i = 0; i < 8; ++i) {
    GameObject& g = GameObject::Create("old");
    g.AddComponent<Plain>();
    g.AddComponent<Plain>();
    old.emplace_back(&g);
    Destroy(g);
  }
  engine.Frame();
  for (int i = 0; i < 8; ++i) {
    GameObject& g = GameObject::Create("new");
    EXPECT_EQ(g.components().size(), 1u);  // its transform only: a recycled list comes empty
    EXPECT_EQ(g.GetComponent<Plain>(), nullptr);
  }
  // Checked while the new objects are alive, since a handle that compared only addresses could
  // then point at one of them.
  for (const auto& r : old) EXPECT_FALSE(r);
}

TEST(Find, ComponentsInChildrenIntoTheCallersVector) {
  Engine engine;
  GameObject& root = GameObject::Create("root");
  GameObject& mid = GameObject::Create("mid");
  GameObject& leaf = GameObject::Create("leaf");
  mid.transform().SetParent(&root.transform());
  leaf.transform().SetParent(&mid.transform());
  Plain* r = &root.AddComponent<Plain>();
  Plain* m = &mid.AddComponent<Plain>();
  Plain* l = &leaf.AddComponent<Plain>();
  Plain* l2 = &leaf.AddComponent<Plain>();
  std::vector<Plain*> out{l};  // stale content goes
  root.GetComponentsInChildren<Plain>(out);
  // Parents come before their children, and components on one object keep the order they were
  // added in.
  EXPECT_EQ(out, (std::vector<Plain*>{r, m, l, l2}));
  EXPECT_EQ(out, root.GetComponentsInChildren<Plain>());
  // This hides the leaf as well, since it is inactive through its parent.
  mid.SetActive(false);
  root.GetComponentsInChildren<Plain>(out);
  EXPECT_EQ(out, (std::vector<Plain*>{r}));
  // The second argument includes inactive objects; the call through a component searches from that
  // component's object.
  r->GetComponentsInChildren<Plain>(out, true);
  EXPECT_EQ(out, (std::vector<Plain*>{r, m, l, l2}));
}

TEST(Find, ByTagNameAndTypeSeesActiveObjectsOnly) {
  Engine engine;
  GameObject& a = GameObject::Create("alpha");
  a.tag = "Player";
  GameObject& b = GameObject::Create("beta");
  b.tag = "Enemy";
  b.AddComponent<Plain>();
  GameObject& c = GameObject::Create("gamma");
  c.tag = "Enemy";
  EXPECT_EQ(engine.FindWithTag("Player"), &a);
  EXPECT_EQ(engine.FindGameObjectsWithTag("Enemy").size(), 2u);
  EXPECT_EQ(engine.Find("gamma"), &c);
  EXPECT_EQ(engine.FindObjectOfType<Plain>(), b.GetComponent<Plain>());
  // Only gamma is left under the Enemy tag, and the sole Plain is now on an inactive object.
  b.SetActive(false);
  EXPECT_EQ(engine.FindObjectOfType<Plain>(), nullptr);
  EXPECT_EQ(engine.FindGameObjectsWithTag("Enemy").size(), 1u);
}

}  // namespace

namespace {

// A parent's children leave its list in one go when it is destroyed; a child destroyed on its own leaves its
// siblings in order.
TEST(Transform, DestroyingAParentTakesItsChildrenAndSiblingsKeepTheirOrder) {
  Engine engine;
  GameObject& parent = GameObject::Create("parent");
  std::vector<Ref<GameObject>> kids;
  for (int i = 0; i < 5; ++i) {
    GameObject& k = GameObject::Create("k" + std::to_string(i));
    k.transform().SetParent(&parent.transform());
    // Gives each child a child of its own, so that destruction can be checked two levels down.
    GameObject::Create("g").transform().SetParent(&k.transform());
    kids.emplace_back(k);
  }
  // Taken from the middle on purpose: filling the gap with the last child would give k0, k4, k2,
  // k3.
  Destroy(*kids[1]);
  engine.Frame();
  ASSERT_EQ(parent.transform().childCount(), 4);
  std::vector<std::string> order;
  for (Transform* t : parent.transform().children()) order.push_back(t->name());
  EXPECT_EQ(order, (std::vector<std::string>{"k0", "k2", "k3", "k4"}));

  Ref<GameObject> outside(GameObject::Create("outside"));
  // The handle must be taken before the parent is destroyed, while kids[0] can still be followed.
  Ref<GameObject> grandchild(kids[0]->transform().GetChild(0)->gameObject());
  Destroy(parent);
  engine.Frame();
  for (auto& k : kids) EXPECT_EQ(k.get(), nullptr);
  EXPECT_EQ(grandchild.get(), nullptr);
  // An object outside the destroyed hierarchy must survive untouched.
  ASSERT_NE(outside.get(), nullptr);
  EXPECT_EQ(outside->transform().childCount(), 0);
}

}  // namespace
