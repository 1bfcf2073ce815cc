/*
 * Checks how scenes, templates, cached resources and delayed destruction behave as the engine is
 * stepped. A load is only requested by LoadScene or LoadSceneAsync; the swap happens inside a
 * later Frame, so tests look at the state before and after stepping. A scene may also have a
 * preparation function that runs on a worker thread before its objects are built. Weak references
 * are used to see what was freed without keeping it alive.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/core.h"
#include "engine/io/resources.h"

using namespace engine;

namespace {

struct Marker : Component {
  int awakes = 0;
  void Awake() override { ++awakes; }
};

TEST(Scenes, LoadReplacesTheSceneAtTheEndOfTheFrameAndKeepsSurvivors) {
  Engine engine;
  engine.RegisterScene("A", [] { GameObject::Create("fromA").AddComponent<Marker>(); });
  engine.RegisterScene("B", [] { GameObject::Create("fromB"); });
  engine.LoadScene("A");
  engine.Frame();
  EXPECT_EQ(engine.activeScene().name(), "A");
  GameObject* a = engine.Find("fromA");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetComponent<Marker>()->awakes, 1);
  GameObject& keeper = GameObject::Create("keeper");
  GameObject& keeperChild = GameObject::Create("keeperChild");
  // Only the parent is marked to survive the load; the child is kept because it hangs below it.
  keeperChild.transform().SetParent(&keeper.transform());
  DontDestroyOnLoad(keeper);
  // The raw pointer must not be used once scene B has replaced A, while the Ref turns false when
  // its object is destroyed.
  Ref<GameObject> aRef(a);
  engine.LoadScene("B");
  EXPECT_EQ(engine.activeScene().name(), "A");
  engine.Frame();
  EXPECT_EQ(engine.activeScene().name(), "B");
  EXPECT_FALSE(aRef);
  EXPECT_NE(engine.Find("keeper"), nullptr);
  EXPECT_NE(engine.Find("keeperChild"), nullptr);
  EXPECT_NE(engine.Find("fromB"), nullptr);
  LogCapture log;
  engine.LoadScene("Nowhere");
  engine.Frame();
  // An unknown scene name leaves the current scene in place and logs exactly one error.
  EXPECT_EQ(engine.activeScene().name(), "B");
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 1);
}

TEST(Scenes, AsyncLoadPreparesOnAWorkerAndReachesOne) {
  Engine engine;
  std::atomic<bool> release{false};
  std::thread::id workerThread;
  // The first function builds the objects, the second does the slow preparation. Here it spins
  // until the test sets the flag, so the load cannot finish during the three frames below.
  engine.RegisterScene("Level", SceneDefinition{[] { GameObject::Create("levelObject"); },
                                                [&](LoadProgress& p) {
                                                  workerThread = std::this_thread::get_id();
                                                  p.Report(0.5f);
                                                  while (!release) std::this_thread::yield();
                                                }});
  auto op = engine.LoadSceneAsync("Level");
  ASSERT_TRUE(op);
  engine.RunFrames(3);
  EXPECT_FALSE(op->isDone());
  EXPECT_LE(op->progress(), 0.9f);
  release = true;
  // Frames must keep running for the load to complete. The bound of 2000 rounds makes a stuck load
  // fail the test instead of hanging it.
  for (int i = 0; i < 2000 && !op->isDone(); ++i) {
    engine.Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(op->isDone());
  EXPECT_FLOAT_EQ(op->progress(), 1.0f);
  EXPECT_NE(workerThread, std::this_thread::get_id());
  EXPECT_NE(engine.Find("levelObject"), nullptr);
}

struct Blob {};
struct KeptBlob {};

TEST(Scenes, ResourcesOnlyTheLastSceneUsedGoAtTheNextSceneChange) {
  auto dir = std::filesystem::temp_directory_path() / "tidewing_scene_resources";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  for (const char* name : {"held", "usedByA", "askedLateByA", "readAhead", "kept"})
    std::ofstream(dir / (std::string(name) + ".blob")) << "x";
  // The asset folder is static state that outlives the engine, so the old value is kept and put
  // back at the end for later tests.
  const std::filesystem::path assets = Resources::AssetFolder();
  Resources::SetAssetFolder(dir);
  Resources::RegisterLoader<Blob>({".blob"},
                                  [](const std::filesystem::path&) { return std::make_shared<Blob>(); });
  Resources::RegisterLoader<KeptBlob>(
      {".blob"}, [](const std::filesystem::path&) { return std::make_shared<KeptBlob>(); });
  // Opts in Blob alone. KeptBlob uses the same extension but stays cached across scene changes,
  // since the rule goes by type and not by file.
  Resources::ReleaseWithScenes<Blob>();
  // Weak pointers, so that the cache is the only owner and expiry shows exactly when it lets go.
  std::weak_ptr<Blob> usedByA, askedLateByA, readAhead;
  std::weak_ptr<KeptBlob> kept;
  std::shared_ptr<Blob> held;
  {
    Engine engine;
    engine.RegisterScene("A", [&] {
      held = Resources::Load<Blob>("held");
      usedByA = Resources::Load<Blob>("usedByA");
      kept = Resources::Load<KeptBlob>("kept");  // a type that stays cached
    });
    engine.RegisterScene(
        "B", SceneDefinition{[] {}, [&](LoadProgress&) { readAhead = Resources::Load<Blob>("readAhead"); }});
    engine.LoadScene("A");
    engine.Frame();
    EXPECT_FALSE(usedByA.expired());  // asked for by the scene that just began
    engine.Frame();
    askedLateByA = Resources::Load<Blob>("askedLateByA");  // while A plays, before B's load begins
    auto op = engine.LoadSceneAsync("B");
    for (int i = 0; i < 2000 && !op->isDone(); ++i) {
      engine.Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(op->isDone());
    EXPECT_TRUE(usedByA.expired());
    EXPECT_TRUE(askedLateByA.expired());
    EXPECT_FALSE(readAhead.expired());  // read for B, which may still ask for it
    EXPECT_FALSE(kept.expired());
    // A resource still owned elsewhere comes back as the same object, not as a second copy.
    EXPECT_EQ(Resources::Load<Blob>("held"), held);
  }
  Resources::SetAssetFolder(assets);
  std::filesystem::remove_all(dir);
}

TEST(Scenes, RoutineAwaitsABackgroundLoad) {
  Engine engine;
  engine.RegisterScene("Menu", [] {});
  struct Loader : Component {
    bool loaded = false;
    Routine Run() {
      auto op = Engine::Current().LoadSceneAsync("Menu");
      co_await op;
      loaded = true;
    }
  };
  GameObject& host = GameObject::Create();
  // Without this the load would destroy the host with the old scene, and its routine would end
  // before setting the flag.
  DontDestroyOnLoad(host);
  auto& l = host.AddComponent<Loader>();
  l.StartRoutine(l.Run());
  for (int i = 0; i < 10 && !l.loaded; ++i) engine.Frame();
  EXPECT_TRUE(l.loaded);
  EXPECT_EQ(engine.activeScene().name(), "Menu");
}

TEST(Templates, InstantiateSetsThePoseBeforeAwake) {
  Engine engine;
  struct PoseReader : Component {
    Vector3 seen{-1};
    void Awake() override { seen = transform().position(); }
  };
  engine.RegisterTemplate("Thing", []() -> GameObject& {
    // The component is added here, before the pose is known to the object, so Awake has to wait
    // until Instantiate has placed it.
    GameObject& g = GameObject::Create("Thing");
    g.AddComponent<PoseReader>();
    return g;
  });
  GameObject* g = Instantiate(Prefab("Thing"), {1, 2, 3}, math::Identity());
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->GetComponent<PoseReader>()->seen, Vector3(1, 2, 3));
  LogCapture log;
  EXPECT_EQ(Instantiate(Prefab("Missing"), {}, math::Identity()), nullptr);
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 1);
}

TEST(Destroy, DelayedDestroyWaitsForGameTime) {
  Engine engine;
  Ref<GameObject> r(GameObject::Create());
  Destroy(r.get(), 0.5f);
  // At 1/60 s a frame, 29 frames are 0.483 s and 31 are 0.517 s, one on each side of the 0.5 s
  // delay.
  engine.RunFrames(29);
  EXPECT_TRUE(r);
  engine.RunFrames(2);
  EXPECT_FALSE(r);
}

}  // namespace
