// The engine object: scenes, templates, time, the frame loop and its phases, deferred destruction, routines.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <typeindex>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace engine {

// ---------------------------------------------------------------------------------------------------------------
// Time (read anywhere during a frame)

class Time {
 public:
  // Scaled frame time, clamped; inside FixedUpdate it is the fixed step.
  static float deltaTime();
  static float unscaledDeltaTime();
  // Game time: the sum of scaled frame times.
  static float time();
  static double timeAsDouble();
  static float unscaledTime();
  // Unscaled game time in double precision: the timers of drivers and replays, which must not read the wall clock.
  static double unscaledTimeAsDouble();
  // Real seconds since the engine started (with a fixed frame time: frames × frame time).
  static float realtimeSinceStartup();
  static double realtimeAsDouble();
  static float timeScale();
  static void SetTimeScale(float scale);
  static float fixedDeltaTime();
  static void SetFixedDeltaTime(float step);
  static long long frameCount();
  static constexpr float kMaximumDeltaTime = 1.0f / 3.0f;
};

// ---------------------------------------------------------------------------------------------------------------
// Engine modules hook into the frame through a Subsystem.

class Subsystem {
 public:
  virtual ~Subsystem() = default;
  virtual void BeginFrame() {}                // input: poll events
  virtual void FixedStep(float /*step*/) {}   // after the FixedUpdate callbacks of one fixed step
  virtual void AfterRoutines() {}             // tweens
  virtual void AfterLateUpdate() {}           // audio listener, particles
  virtual void Render() {}                    // cameras, canvas, immediate mode
  virtual void EndOfFrame() {}                // screen captures
  virtual void OnSceneUnloading(Scene&) {}    // before a scene's objects are destroyed
  virtual void OnSceneLoaded(Scene&) {}       // after a scene's builder ran
  // Subsystems are torn down in reverse order of creation, after every object is gone.
};

// ---------------------------------------------------------------------------------------------------------------
// Scenes

class Scene {
 public:
  // Room for a level's objects, so that instances moved into it in play do not grow the list.
  explicit Scene(std::string name) : name_(std::move(name)) { objects_.reserve(1024); }
  const std::string& name() const { return name_; }
  // Every object of the scene, in creation order (destroyed ones are removed at the end of the frame).
  const std::vector<GameObject*>& objects() const { return objects_; }
  std::vector<GameObject*> rootObjects() const;

 private:
  friend class Engine;
  friend class GameObject;
  std::string name_;
  std::vector<GameObject*> objects_;  // owned; deleted by the engine
};

// Progress of a background scene load; `progress` moves from 0 to 0.9 while the scene's assets are prepared on
// a worker thread, and to 1 with `isDone` once the scene has been activated on the main thread.
class AsyncOperation {
 public:
  float progress() const { return progress_.load(); }
  bool isDone() const { return done_.load(); }
  bool allowSceneActivation = true;
  const std::string& sceneName() const { return sceneName_; }

 private:
  friend class Engine;
  friend class LoadProgress;
  std::string sceneName_;
  std::atomic<float> progress_{0.0f};
  std::atomic<bool> prepared_{false};
  std::atomic<bool> done_{false};
};

// Given to a scene's prepare step so that it can report progress (0..1 of the preparation).
class LoadProgress {
 public:
  explicit LoadProgress(AsyncOperation* op) : op_(op) {}
  void Report(float fraction);

 private:
  AsyncOperation* op_;
};

struct SceneDefinition {
  // Builds the scene's objects on the main thread (during activation).
  std::function<void()> build;
  // Optional slow work (decoding assets into caches); runs on a worker thread for background loads.
  std::function<void(LoadProgress&)> prepare;
};

// A named template (prefab) used as a field: instantiated by name.
struct Prefab {
  std::string name;
  Prefab() = default;
  Prefab(std::string n) : name(std::move(n)) {}  // NOLINT: a name reads naturally as a template
  Prefab(const char* n) : name(n) {}             // NOLINT
  explicit operator bool() const { return !name.empty(); }
  bool operator==(const Prefab&) const = default;
};

struct EngineOptions {
  // When set, every frame lasts exactly `frameTime` (tests, benchmarks, --fixed-dt); otherwise the clock decides.
  bool fixedFrameTime = true;
  double frameTime = 1.0 / 60.0;
  uint64_t seed = 1;
  // When set, a background scene load activates at the end of the frame after it was asked for, waiting for its
  // worker if need be, so the frame a scene appears on never depends on the worker's speed (replays, --fixed-dt).
  bool deterministicLoads = false;
};

// ---------------------------------------------------------------------------------------------------------------

namespace internal {
class EngineAccess;
}  // namespace internal

// The engine of one process: what a game calls. The calls objects and modules make on it are private
// (engine/core/engine_internal.h).
class Engine {
 public:
  explicit Engine(EngineOptions options = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine of this process (there is one at a time).
  static Engine& Current();
  static bool Exists();

  // Frames.
  void Frame();
  void RunFrames(int count);
  // Runs until Quit, or until `maxGameSeconds` of game time when it is positive. Returns the frames run.
  long long Run(double maxGameSeconds = 0.0);
  void Quit() { quit_ = true; }
  bool quitRequested() const { return quit_; }
  const EngineOptions& options() const { return options_; }
  // Hook run at the very end of each frame (frame-time statistics, soak checks).
  void SetFrameObserver(std::function<void()> observer) { frameObserver_ = std::move(observer); }
  // Hook that decides each frame's raw length in seconds from the measured one (input recording sees it,
  // a replay replaces it with the recorded one). Empty: the measured length.
  void SetFrameTimeSource(std::function<double(double measured)> source) { frameTimeSource_ = std::move(source); }

  // Subsystems: one per type, created on first use, torn down after every object.
  template <class T>
  T& GetSubsystem();
  template <class T>
  T* FindSubsystem() const;

  // Scenes.
  void RegisterScene(std::string name, SceneDefinition definition);
  void RegisterScene(std::string name, std::function<void()> build) { RegisterScene(std::move(name), {std::move(build), {}}); }
  bool HasScene(std::string_view name) const;
  // The scene switch happens at the end of the frame; an unknown name logs an error and changes nothing.
  void LoadScene(std::string_view name);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
  Scene& activeScene() { return *active_; }
  Scene& persistentScene() { return *persistent_; }
  void DontDestroyOnLoad(GameObject& object);

  // Templates.
  void RegisterTemplate(std::string name, std::function<GameObject&()> build);
  bool HasTemplate(std::string_view name) const;
  // Runs the template's builder; Awake runs on the new objects after the position and rotation are set.
  GameObject* Instantiate(const Prefab& prefab, const Vector3& position, const Quaternion& rotation,
                          Transform* parent = nullptr);
  GameObject* Instantiate(const Prefab& prefab);

  // Destruction: at the end of the frame (or after `delay` seconds of game time).
  void Destroy(GameObject* object, float delay = 0.0f);
  void Destroy(Component* component);
  void DestroyImmediate(GameObject* object);

  // Finding (active objects only).
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
  // The same into the caller's list (cleared first), so a search repeated every frame reuses its capacity.
  void FindGameObjectsWithTag(std::string_view tag, std::vector<GameObject*>& out) const;
  GameObject* Find(std::string_view name) const;
  template <class T>
  T* FindObjectOfType() const;
  template <class T>
  std::vector<T*> FindObjectsOfType() const;
  void ForEachObject(const std::function<void(GameObject&)>& fn) const;

  // While a construction scope is open, Awake and OnEnable of new components wait until it closes, so builders
  // can set fields first. Scene builders and Instantiate open one themselves.
  void BeginConstruction() { ++constructionDepth_; }
  void EndConstruction();

  // Routines alive now (tests check that finished ones are freed).
  size_t routineCount() const { return routines_.size(); }
  // Scenes activated so far (a frame that activates one, or runs its first frame, is a load frame).
  long long sceneActivations() const { return sceneActivations_; }
  // A scene load has been asked for and not activated yet.
  bool loadPending() const { return !loads_.empty(); }

 private:
  // What objects, components and the engine's own modules call (engine/core/engine_internal.h).
  friend class internal::EngineAccess;
  void DispatchOnGUI();
  void OnComponentAttached(Component& c);
  void TryAwake(Component& c);
  void QueueStart(Component& c);
  RoutineId StartRoutine(Component& owner, Routine routine);
  void StopRoutine(RoutineId id);
  void StopRoutinesOf(const Component& owner);
  Scene* sceneForNewObjects() { return active_.get(); }
  void AddObject(GameObject* object, Scene* scene);
  void MoveToScene(GameObject& object, Scene* scene);
  long long endOfFramePass() const { return endOfFramePass_; }
  // The frame a wait begins in: between frames, waits count from the frame that just ended.
  long long waitStamp() const { return inFrame_ ? clock_.frameCount : clock_.frameCount - 1; }

  // Time state, read through Time:: and written by the frame loop.
  struct Clock {
    double deltaTime = 0, unscaledDeltaTime = 0, time = 0, unscaledTime = 0, realtime = 0;
    double fixedDeltaTime = 0.02, fixedAccumulator = 0, timeScale = 1;
    long long frameCount = 0;
    bool inFixedStep = false;
  };

  struct RoutineEntry {
    RoutineId id;
    Ref<Component> owner;
    std::vector<Routine::Handle> stack;
    bool stopped = false;
    bool running = false;
  };
  void Awaken(Component& c);
  struct PendingLoad {
    std::string name;
    std::shared_ptr<AsyncOperation> operation;  // null for LoadScene
    std::thread worker;
    long long requestFrame = 0;
  };
  struct DelayedDestroy {
    Ref<GameObject> object;
    double at;
  };

  void RunStarts();
  void RunRoutines(bool endOfFrame);
  bool RoutineReady(const Routine::promise_type& p, bool endOfFrame) const;
  void ResumeRoutine(RoutineEntry& e);
  void DestroyRoutine(RoutineEntry& e);
  void FinishFrame();
  void ProcessDestroys();
  void DestroyNow(GameObject* object);
  void ActivateScene(const std::string& name, bool alreadyPrepared);
  void Compact();
  void TearDown();

  EngineOptions options_;
  Clock clock_;
  bool quit_ = false;
  bool inFrame_ = false;
  std::function<void()> frameObserver_;
  std::function<double(double)> frameTimeSource_;

  std::vector<std::pair<std::type_index, std::unique_ptr<Subsystem>>> subsystems_;
  std::map<std::string, SceneDefinition, std::less<>> sceneDefs_;
  std::map<std::string, std::function<GameObject&()>, std::less<>> templates_;
  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> persistent_;
  std::vector<std::unique_ptr<PendingLoad>> loads_;

  // Callback lists: entries go null-checked through `destroyed_` and are compacted at the end of a frame.
  std::vector<Component*> update_, lateUpdate_, fixedUpdate_, onGUI_, startQueue_, startScratch_;
  std::vector<Component*> pendingAwake_;
  int constructionDepth_ = 0;

  std::vector<std::unique_ptr<RoutineEntry>> routines_;
  std::vector<std::unique_ptr<RoutineEntry>> freeRoutines_;  // finished entries, reused by StartRoutine
  long long endOfFramePass_ = 0;
  long long sceneActivations_ = 0;
  RoutineId nextRoutineId_ = 1;

  std::vector<Ref<GameObject>> destroyQueue_;
  std::vector<Ref<Component>> componentDestroyQueue_;
  std::vector<DelayedDestroy> delayedDestroys_;
  std::vector<std::unique_ptr<Component>> deadComponents_;
  std::vector<GameObject*> deadObjects_;
  std::vector<Ref<GameObject>> destroyScratch_;
  std::vector<Ref<Component>> componentDestroyScratch_;
  std::vector<GameObject*> deadScratch_;
  bool needsCompaction_ = false;
  double lastRealClock_ = 0;
};

// Shorthands for the current engine.
inline Engine& CurrentEngine() { return Engine::Current(); }
inline GameObject* Instantiate(const Prefab& p, const Vector3& pos, const Quaternion& rot, Transform* parent = nullptr) {
  return Engine::Current().Instantiate(p, pos, rot, parent);
}
inline void Destroy(GameObject* o, float delay = 0.0f) { Engine::Current().Destroy(o, delay); }
inline void Destroy(GameObject& o, float delay = 0.0f) { Engine::Current().Destroy(&o, delay); }
inline void DontDestroyOnLoad(GameObject& o) { Engine::Current().DontDestroyOnLoad(o); }

// ---------------------------------------------------------------------------------------------------------------

template <class T>
T& Engine::GetSubsystem() {
  for (auto& [type, s] : subsystems_) {
    if (type == std::type_index(typeid(T))) return static_cast<T&>(*s);
  }
  auto owned = std::make_unique<T>();
  T& ref = *owned;
  subsystems_.emplace_back(std::type_index(typeid(T)), std::move(owned));
  return ref;
}

template <class T>
T* Engine::FindSubsystem() const {
  for (auto& [type, s] : subsystems_) {
    if (type == std::type_index(typeid(T))) return static_cast<T*>(s.get());
  }
  return nullptr;
}

template <class T>
T* Engine::FindObjectOfType() const {
  T* found = nullptr;
  for (Scene* s : {active_.get(), persistent_.get()}) {
    if (!s) continue;
    for (GameObject* o : s->objects()) {
      if (!o->alive() || !o->activeInHierarchy()) continue;
      for (const auto& c : o->components()) {
        if (!c->alive() || !c->enabled()) continue;
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
      }
    }
  }
  return found;
}

template <class T>
std::vector<T*> Engine::FindObjectsOfType() const {
  std::vector<T*> out;
  for (Scene* s : {active_.get(), persistent_.get()}) {
    if (!s) continue;
    for (GameObject* o : s->objects()) {
      if (!o->alive() || !o->activeInHierarchy()) continue;
      for (const auto& c : o->components()) {
        if (!c->alive() || !c->enabled()) continue;
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
      }
    }
  }
  return out;
}

}  // namespace engine
