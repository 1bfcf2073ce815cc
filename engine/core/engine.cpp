/*
 * Drives the game loop: the engine holds the scenes, the clock, the subsystems and the running
 * coroutines, and calls component callbacks in a fixed order each frame. Components pass through
 * Awake and Start before their first Update. Destroy requests, scene loads and stopped routines
 * are only noted when asked for and carried out at set points, mostly in FinishFrame, because the
 * callback lists hold raw pointers. Dead objects are freed in Compact, after those pointers are
 * dropped. The Time functions and routine waits reach the engine through one global pointer.
 */
#include "engine/core/engine.h"

#include <malloc.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "engine/core/engine_internal.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/io/resources.h"

namespace engine {
namespace {

// Set by the constructor and by each Frame call. TearDown clears it only if it still points to the
// engine being torn down.
Engine* g_current = nullptr;

// The steady clock's starting point is arbitrary, so only the difference between two readings
// means anything.
double MonotonicSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Time

namespace {
// The current engine's clock, or null between engines (Time then reads as stopped).
auto* CurrentClock() { return internal::EngineAccess::Clock(g_current); }

// One value of the current clock as T, or `stopped` between engines.
template <class T, class Field>
T ReadClock(Field field, T stopped) {
  // Each getter passes a lambda that picks its field, and the value to report without an engine: 0
  // for times, 1 for the scale, 0.02 for the fixed step.
  auto* c = CurrentClock();
  return c ? static_cast<T>(field(*c)) : stopped;
}
}  // namespace

float Time::deltaTime() {
  // Inside the fixed-step loop this gives the step length, so the same movement code works in
  // FixedUpdate and in Update.
  return ReadClock([](const auto& c) { return c.inFixedStep ? c.fixedDeltaTime : c.deltaTime; }, 0.0f);
}
float Time::unscaledDeltaTime() { return ReadClock([](const auto& c) { return c.unscaledDeltaTime; }, 0.0f); }
float Time::time() { return ReadClock([](const auto& c) { return c.time; }, 0.0f); }
double Time::timeAsDouble() { return ReadClock([](const auto& c) { return c.time; }, 0.0); }
float Time::unscaledTime() { return ReadClock([](const auto& c) { return c.unscaledTime; }, 0.0f); }
double Time::unscaledTimeAsDouble() { return ReadClock([](const auto& c) { return c.unscaledTime; }, 0.0); }
float Time::realtimeSinceStartup() { return ReadClock([](const auto& c) { return c.realtime; }, 0.0f); }
double Time::realtimeAsDouble() { return ReadClock([](const auto& c) { return c.realtime; }, 0.0); }
float Time::timeScale() { return ReadClock([](const auto& c) { return c.timeScale; }, 1.0f); }
void Time::SetTimeScale(float scale) {
  // Negative scales become 0: game time can stop but never runs backwards.
  if (auto* c = CurrentClock()) c->timeScale = std::max(0.0f, scale);
}
float Time::fixedDeltaTime() { return ReadClock([](const auto& c) { return c.fixedDeltaTime; }, 0.02f); }
void Time::SetFixedDeltaTime(float step) {
  // A step of zero or less is ignored, since Frame subtracts the step from its accumulator until
  // too little is left and would never finish.
  if (auto* c = CurrentClock(); c && step > 0.0f) c->fixedDeltaTime = step;
}
long long Time::frameCount() { return ReadClock([](const auto& c) { return c.frameCount; }, 0LL); }

// ---------------------------------------------------------------------------------------------------------------
// Routine promise

void Routine::promise_type::unhandled_exception() noexcept {
  Log::Error("A routine threw an exception; the program cannot continue");
  std::abort();
}

// Like the overloads below, except the one for a child routine, this records the kind of wait and
// a stamp, then suspends. RoutineReady later compares them with the clock. Engine::Current aborts
// if no engine exists.
std::suspend_always Routine::promise_type::await_transform(NextFrame) {
  wait = WaitKind::NextFrame;
  frame = internal::EngineAccess::WaitStamp(Engine::Current());
  return {};
}
std::suspend_always Routine::promise_type::await_transform(WaitForEndOfFrame) {
  wait = WaitKind::EndOfFrame;
  // Stamped with the pass number, not the frame: a wait begun during end-of-frame pass 7 is ready
  // in pass 8, so a routine cannot loop within one pass.
  frame = internal::EngineAccess::EndOfFramePass(Engine::Current());
  return {};
}
std::suspend_always Routine::promise_type::await_transform(WaitForSeconds w) {
  wait = WaitKind::GameTime;
  frame = internal::EngineAccess::WaitStamp(Engine::Current());
  // Due in game time, so a time scale of 0.5 doubles the real wait and a scale of 0 holds it.
  until = Time::timeAsDouble() + w.seconds;
  return {};
}
std::suspend_always Routine::promise_type::await_transform(WaitForSecondsRealtime w) {
  wait = WaitKind::RealTime;
  frame = internal::EngineAccess::WaitStamp(Engine::Current());
  // realtime grows by the raw frame length, so this wait ignores both the time scale and the cap
  // on long frames.
  until = Time::realtimeAsDouble() + w.seconds;
  return {};
}
std::suspend_always Routine::promise_type::await_transform(WaitUntil w) {
  wait = WaitKind::Until;
  frame = internal::EngineAccess::WaitStamp(Engine::Current());
  predicate = std::move(w.predicate);
  return {};
}
std::suspend_always Routine::promise_type::await_transform(WaitWhile w) {
  wait = WaitKind::Until;
  frame = internal::EngineAccess::WaitStamp(Engine::Current());
  // Stored as the opposite condition, so RoutineReady needs only the Until case.
  predicate = [p = std::move(w.predicate)] { return !p(); };
  return {};
}
std::suspend_always Routine::promise_type::await_transform(std::shared_ptr<AsyncOperation> op) {
  wait = WaitKind::Operation;
  frame = internal::EngineAccess::WaitStamp(Engine::Current());
  operation = std::move(op);
  return {};
}
std::suspend_always Routine::promise_type::await_transform(Routine&& c) {
  wait = WaitKind::Child;
  // Release gives up the coroutine frame. ResumeRoutine moves it onto the entry's stack, which
  // then has to destroy it.
  child = c.Release();
  return {};
}

// ---------------------------------------------------------------------------------------------------------------
// Scenes and loading

std::vector<GameObject*> Scene::rootObjects() const {
  std::vector<GameObject*> out;
  for (GameObject* o : objects_) {
    if (o->alive() && !o->transform().parent()) out.push_back(o);
  }
  return out;
}

void LoadProgress::Report(float fraction) {
  // Reports fill the range up to 0.9, so 0.5 is stored as 0.45. FinishFrame writes 1.0 once the
  // scene has been switched.
  op_->progress_.store(0.9f * std::clamp(fraction, 0.0f, 1.0f));
}

// ---------------------------------------------------------------------------------------------------------------
// Engine

Engine::Engine(EngineOptions options) : options_(options) {
  if (g_current) {
    Log::Error("A second engine was created while one is running; the new one takes over");
  }
  g_current = this;
  Random::InitState(options_.seed);
  active_ = std::make_unique<Scene>("Untitled");
  persistent_ = std::make_unique<Scene>("DontDestroyOnLoad");
  lastRealClock_ = MonotonicSeconds();
  // Routine bookkeeping for a busy scene (every bullet in flight runs one), made before play needs it.
  constexpr size_t kRoutineRoom = 256;
  routines_.reserve(kRoutineRoom);
  freeRoutines_.reserve(kRoutineRoom);
  // Builds 128 entries, half of the room. StartRoutine takes entries from here and RunRoutines
  // puts finished ones back.
  for (size_t i = 0; i < kRoutineRoom / 2; ++i) {
    auto entry = std::make_unique<RoutineEntry>();
    entry->stack.reserve(4);
    freeRoutines_.push_back(std::move(entry));
  }
}

Engine::~Engine() { TearDown(); }

Engine& Engine::Current() {
  if (!g_current) {
    Log::Error("No engine exists");
    std::abort();
  }
  return *g_current;
}

bool Engine::Exists() { return g_current != nullptr; }

// The order matters. Coroutine frames go first, while their owners still exist; then the load
// workers are joined; subsystems go last and in reverse, so OnDisable and OnDestroy can still use
// them.
void Engine::TearDown() {
  for (auto& e : routines_) {
    e->stopped = true;
    DestroyRoutine(*e);
  }
  routines_.clear();
  for (auto& load : loads_) {
    if (load->worker.joinable()) load->worker.join();
  }
  loads_.clear();
  for (Scene* s : {active_.get(), persistent_.get()}) {
    // A copy, because callbacks may change objects_ during the loop. Its pointers stay valid since
    // deletion waits for Compact.
    std::vector<GameObject*> all = s->objects_;
    for (GameObject* o : all) {
      if (!o->destroyed_ && !o->transform().parent()) DestroyNow(o);
    }
    for (GameObject* o : all) {
      if (!o->destroyed_) DestroyNow(o);
    }
  }
  Compact();
  for (auto it = subsystems_.rbegin(); it != subsystems_.rend(); ++it) it->second.reset();
  subsystems_.clear();
  if (g_current == this) g_current = nullptr;
}

void Engine::AddObject(GameObject* object, Scene* scene) {
  object->scene_ = scene;
  // A plain pointer, yet the engine owns the object: Compact deletes it once DestroyNow has marked
  // it.
  scene->objects_.push_back(object);
}

void Engine::MoveToScene(GameObject& object, Scene* scene) {
  if (object.scene_ != scene) {
    auto& from = object.scene_->objects_;
    from.erase(std::remove(from.begin(), from.end(), &object), from.end());
    object.scene_ = scene;
    scene->objects_.push_back(&object);
  }
  for (Transform* c : object.transform().children()) MoveToScene(c->gameObject(), scene);
}

void Engine::DontDestroyOnLoad(GameObject& object) {
  // Starts at the root, because a child moved alone would still be destroyed with its parent when
  // the active scene is replaced.
  MoveToScene(object.transform().root().gameObject(), persistent_.get());
}

// The lists are filled at once, even if the component cannot run yet; Frame skips it until
// started_ is set. Callbacks therefore run in order of attachment.
void Engine::OnComponentAttached(Component& c) {
  if (c.callbacks_ & detail::kUpdate) update_.push_back(&c);
  if (c.callbacks_ & detail::kLateUpdate) lateUpdate_.push_back(&c);
  if (c.callbacks_ & detail::kFixedUpdate) fixedUpdate_.push_back(&c);
  if (c.callbacks_ & detail::kOnGUI) onGUI_.push_back(&c);
  TryAwake(c);
}

void Engine::TryAwake(Component& c) {
  if (c.awoken_ || c.destroyed_) return;
  // While a scene or template is being built Awake is put off, so it sees the finished objects. A
  // component on an inactive object is not awakened here.
  if (constructionDepth_ > 0) {
    pendingAwake_.push_back(&c);
  } else if (c.gameObject().activeInHierarchy()) {
    Awaken(c);
  }
}

void Engine::Awaken(Component& c) {
  // Set before the call, so an Awake that leads back to TryAwake does not run twice.
  c.awoken_ = true;
  c.Awake();
  // Awake may have destroyed its own component. The memory lasts until Compact, but no further
  // callback is due.
  if (c.destroyed_) return;
  if (c.enabled_ && c.gameObject().activeInHierarchy() && !c.enabledCalled_) {
    c.enabledCalled_ = true;
    c.OnEnable();
  }
  QueueStart(c);
}

void Engine::QueueStart(Component& c) {
  if (c.started_ || c.startQueued_) return;
  c.startQueued_ = true;
  startQueue_.push_back(&c);
}

// Construction nests: a template instantiated by a scene builder raises the depth from 1 to 2, and
// its end only brings it back to 1. Nothing awakens until the builder itself is done.
void Engine::EndConstruction() {
  if (constructionDepth_ <= 0) return;
  if (--constructionDepth_ > 0) return;
  // Awake may create objects (which awaken at once now); take the list first.
  std::vector<Component*> pending;
  pending.swap(pendingAwake_);
  for (Component* c : pending) {
    // Tested again, because an earlier Awake from this list may have destroyed, deactivated or
    // awakened this component.
    if (!c->awoken_ && !c->destroyed_ && c->gameObject().activeInHierarchy()) Awaken(*c);
  }
}

void Engine::RunStarts() {
  if (startQueue_.empty()) return;
  // The two buffers trade places, so components left waiting (disabled or inactive) cost no allocation.
  std::vector<Component*> queue = std::move(startScratch_);
  queue.clear();
  // Components queued by a Start below land in the emptied startQueue_ and wait for the next
  // RunStarts.
  queue.swap(startQueue_);
  for (Component* c : queue) {
    if (c->destroyed_ || c->started_) {
      c->startQueued_ = false;
      continue;
    }
    if (c->isActiveAndEnabled()) {
      c->started_ = true;
      c->startQueued_ = false;
      c->Start();
    } else {
      startQueue_.push_back(c);  // starts once it is enabled and active
    }
  }
  queue.clear();
  startScratch_ = std::move(queue);
}

// ---------------------------------------------------------------------------------------------------------------
// Frame

void Engine::Frame() {
  g_current = this;
  inFrame_ = true;
  Clock& c = clock_;
  double raw;
  if (options_.fixedFrameTime) {
    raw = options_.frameTime;
  } else {
    double now = MonotonicSeconds();
    // The first frame has no earlier one to measure from, so it takes the configured length.
    raw = c.frameCount == 0 ? options_.frameTime : now - lastRealClock_;
    lastRealClock_ = now;
  }
  if (frameTimeSource_) raw = frameTimeSource_(raw);
  c.realtime += raw;
  // Only realtime advances by the full length of a very long frame; the other clocks use this
  // capped value.
  c.unscaledDeltaTime = std::min(raw, static_cast<double>(Time::kMaximumDeltaTime));
  c.deltaTime = c.unscaledDeltaTime * c.timeScale;
  c.unscaledTime += c.unscaledDeltaTime;
  c.time += c.deltaTime;

  for (size_t i = 0; i < subsystems_.size(); ++i) subsystems_[i].second->BeginFrame();

  RunStarts();
  c.fixedAccumulator += c.deltaTime;
  // Runs the whole steps that fit and carries the rest. With a step of 0.02 and frames of 0.05,
  // the first frame runs two steps and keeps 0.01; the next has 0.06 and runs three. The small
  // tolerance keeps rounding from losing a step.
  while (c.fixedAccumulator + 1e-9 >= c.fixedDeltaTime) {
    c.fixedAccumulator -= c.fixedDeltaTime;
    c.inFixedStep = true;
    // The count is fixed before the loop, so components attached by a callback wait for the next
    // step. An index, unlike an iterator, survives the list growing. The update loops below work
    // the same way.
    size_t n = fixedUpdate_.size();
    for (size_t i = 0; i < n; ++i) {
      Component* comp = fixedUpdate_[i];
      if (comp->started_ && comp->isActiveAndEnabled()) comp->FixedUpdate();
    }
    for (size_t i = 0; i < subsystems_.size(); ++i) subsystems_[i].second->FixedStep(static_cast<float>(c.fixedDeltaTime));
    c.inFixedStep = false;
  }

  // Runs again for components queued since the first call, so that they can start before this
  // frame's Update.
  RunStarts();
  {
    size_t n = update_.size();
    for (size_t i = 0; i < n; ++i) {
      Component* comp = update_[i];
      if (comp->started_ && comp->isActiveAndEnabled()) comp->Update();
    }
  }
  RunRoutines(false);
  for (size_t i = 0; i < subsystems_.size(); ++i) subsystems_[i].second->AfterRoutines();
  {
    size_t n = lateUpdate_.size();
    for (size_t i = 0; i < n; ++i) {
      Component* comp = lateUpdate_[i];
      if (comp->started_ && comp->isActiveAndEnabled()) comp->LateUpdate();
    }
  }
  for (size_t i = 0; i < subsystems_.size(); ++i) subsystems_[i].second->AfterLateUpdate();
  for (size_t i = 0; i < subsystems_.size(); ++i) subsystems_[i].second->Render();
  FinishFrame();
}

void Engine::FinishFrame() {
  RunRoutines(true);
  for (size_t i = 0; i < subsystems_.size(); ++i) subsystems_[i].second->EndOfFrame();
  ProcessDestroys();

  // Scene switches: a plain load switches now; a background load once prepared (never in the frame it began).
  for (size_t i = 0; i < loads_.size();) {
    PendingLoad& load = *loads_[i];
    // Setting allowSceneActivation to false holds the load back. One requested in frame 10 is due
    // from frame 11 on.
    bool due = load.operation && load.operation->allowSceneActivation && clock_.frameCount > load.requestFrame;
    // Blocks until the worker is done, so the frame of the switch does not depend on thread speed.
    if (due && options_.deterministicLoads && load.worker.joinable()) load.worker.join();
    bool ready = !load.operation || (due && load.operation->prepared_.load());
    if (!ready) {
      ++i;
      continue;
    }
    if (load.worker.joinable()) load.worker.join();
    // Taken off the list first: a scene builder may request more loads and grow loads_, and
    // ActivateScene tests whether the list is empty.
    std::unique_ptr<PendingLoad> taken = std::move(loads_[i]);
    loads_.erase(loads_.begin() + static_cast<long>(i));
    ActivateScene(taken->name, taken->operation != nullptr);
    if (taken->operation) {
      taken->operation->progress_.store(1.0f);
      taken->operation->done_.store(true);
    }
  }
  Compact();
  if (frameObserver_) frameObserver_();
  ++clock_.frameCount;
  inFrame_ = false;
}

void Engine::RunFrames(int count) {
  for (int i = 0; i < count && !quit_; ++i) Frame();
}

long long Engine::Run(double maxGameSeconds) {
  long long frames = 0;
  while (!quit_) {
    Frame();
    ++frames;
    // Tested after the frame, against the engine's total game time rather than the time since this
    // call. Zero or less means no limit.
    if (maxGameSeconds > 0.0 && clock_.time >= maxGameSeconds) break;
  }
  return frames;
}

void Engine::DispatchOnGUI() {
  size_t n = onGUI_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* comp = onGUI_[i];
    if (comp->isActiveAndEnabled()) comp->OnGUI();
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Scenes

void Engine::RegisterScene(std::string name, SceneDefinition definition) { sceneDefs_[std::move(name)] = std::move(definition); }

bool Engine::HasScene(std::string_view name) const { return sceneDefs_.find(name) != sceneDefs_.end(); }

// Only queues the request: the current frame finishes with the old scene, and FinishFrame
// switches.
void Engine::LoadScene(std::string_view name) {
  if (!HasScene(name)) {
    Log::Error("Scene \"{}\" couldn't be loaded because it has not been registered", name);
    return;
  }
  Resources::BeginSceneLoad();
  auto load = std::make_unique<PendingLoad>();
  load->name = std::string(name);
  load->requestFrame = clock_.frameCount;
  loads_.push_back(std::move(load));
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(std::string_view name) {
  auto it = sceneDefs_.find(name);
  if (it == sceneDefs_.end()) {
    Log::Error("Scene \"{}\" couldn't be loaded because it has not been registered", name);
    return nullptr;
  }
  Resources::BeginSceneLoad();
  auto op = std::make_shared<AsyncOperation>();
  op->sceneName_ = std::string(name);
  auto load = std::make_unique<PendingLoad>();
  load->name = op->sceneName_;
  load->operation = op;
  load->requestFrame = clock_.frameCount;
  if (it->second.prepare) {
    auto prepare = it->second.prepare;
    // The worker holds its own copies, so the operation stays alive and a change to sceneDefs_
    // cannot touch it. prepare runs off the main thread here but on it for a plain load, so it
    // must work on both.
    load->worker = std::thread([op, prepare] {
      LoadProgress progress(op.get());
      prepare(progress);
      op->progress_.store(0.9f);
      // Stored last, because FinishFrame takes it as the sign that preparation is complete.
      op->prepared_.store(true);
    });
  } else {
    op->progress_.store(0.9f);
    op->prepared_.store(true);
  }
  loads_.push_back(std::move(load));
  return op;
}

void Engine::ActivateScene(const std::string& name, bool alreadyPrepared) {
  auto it = sceneDefs_.find(name);
  if (it == sceneDefs_.end()) return;
  ++sceneActivations_;
  for (size_t i = 0; i < subsystems_.size(); ++i) subsystems_[i].second->OnSceneUnloading(*active_);
  std::vector<GameObject*> all = active_->objects_;
  for (GameObject* o : all) {
    if (!o->destroyed_) DestroyNow(o);
  }
  // Has to run while active_ is still the old scene, as Compact takes the dead objects off that
  // scene's list before deleting them.
  Compact();
  active_ = std::make_unique<Scene>(name);
  SceneDefinition def = it->second;  // the builder may register scenes
  if (def.prepare && !alreadyPrepared) {
    // A plain load prepares on the main thread; a background load already did on its worker.
    AsyncOperation local;
    // Nothing reads this operation; it only gives prepare somewhere to report.
    LoadProgress progress(&local);
    def.prepare(progress);
  }
  BeginConstruction();
  if (def.build) def.build();
  EndConstruction();
  for (size_t i = 0; i < subsystems_.size(); ++i) subsystems_[i].second->OnSceneLoaded(*active_);
  // Not while another load reads ahead: what it has read would look unused. The freed pages go back to the
  // system at once rather than sit in the allocator's free lists.
  if (loads_.empty() && Resources::ReleaseUnused() > 0) malloc_trim(0);
}

// ---------------------------------------------------------------------------------------------------------------
// Templates

void Engine::RegisterTemplate(std::string name, std::function<GameObject&()> build) {
  templates_[std::move(name)] = std::move(build);
}

bool Engine::HasTemplate(std::string_view name) const { return templates_.find(name) != templates_.end(); }

GameObject* Engine::Instantiate(const Prefab& prefab, const Vector3& position, const Quaternion& rotation,
                                Transform* parent) {
  auto it = templates_.find(prefab.name);
  if (it == templates_.end()) {
    Log::Error("The template \"{}\" you want to instantiate is not registered", prefab.name);
    return nullptr;
  }
  BeginConstruction();
  GameObject& root = it->second();
  // Parent, position and rotation are set before EndConstruction, so Awake finds the object
  // already in place.
  if (parent) root.transform().SetParent(parent, false);
  root.transform().SetPosition(position);
  root.transform().SetRotation(rotation);
  EndConstruction();
  // An Awake may have destroyed the new object, in which case the caller gets null.
  return root.alive() ? &root : nullptr;
}

GameObject* Engine::Instantiate(const Prefab& prefab) {
  return Instantiate(prefab, Vector3(0.0f), math::Identity());
}

// ---------------------------------------------------------------------------------------------------------------
// Destruction

void Engine::Destroy(GameObject* object, float delay) {
  if (!object || !object->alive()) return;
  if (delay > 0.0f) {
    // Stored as a due time in game time. The object may die sooner, which is why ProcessDestroys
    // tests the reference.
    delayedDestroys_.push_back({Ref<GameObject>(object), clock_.time + delay});
    return;
  }
  if (object->destroyQueued_) return;
  object->destroyQueued_ = true;
  destroyQueue_.emplace_back(object);
}

void Engine::Destroy(Component* component) {
  if (!component || !component->alive()) return;
  if (dynamic_cast<Transform*>(component)) {
    Log::Error("A Transform cannot be destroyed; destroy its object instead");
    return;
  }
  componentDestroyQueue_.emplace_back(component);
}

// Callbacks run before this returns, but the memory lasts until Compact, so a list being walked
// keeps valid pointers.
void Engine::DestroyImmediate(GameObject* object) {
  if (object && object->alive()) DestroyNow(object);
}

void Engine::ProcessDestroys() {
  for (size_t i = 0; i < delayedDestroys_.size();) {
    if (clock_.time + 1e-9 >= delayedDestroys_[i].at) {
      if (GameObject* o = delayedDestroys_[i].object.get()) Destroy(o);
      // The last entry fills the gap, so i stays where it is to test that one next.
      delayedDestroys_[i] = delayedDestroys_.back();
      delayedDestroys_.pop_back();
    } else {
      ++i;
    }
  }
  // OnDestroy may queue more; keep going until the queues are empty.
  while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
    // The queues and their scratch copies trade buffers, so both keep their capacity.
    std::vector<Ref<Component>>& comps = componentDestroyScratch_;
    comps.clear();
    comps.swap(componentDestroyQueue_);
    for (auto& r : comps) {
      Component* c = r.get();
      if (!c) continue;
      if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->OnDisable();
      }
      if (c->awoken_) c->OnDestroy();
      c->destroyed_ = true;
      c->InvalidateHandle();
      GameObject& go = c->gameObject();
      for (auto& owned : go.components_) {
        if (owned.get() == c) {
          // Kept alive here because the callback lists still hold the raw pointer. Compact drops
          // it from them and then frees the component.
          deadComponents_.push_back(std::move(owned));
          break;
        }
      }
      go.components_.erase(std::remove(go.components_.begin(), go.components_.end(), nullptr), go.components_.end());
      needsCompaction_ = true;
    }
    std::vector<Ref<GameObject>>& objs = destroyScratch_;
    objs.clear();
    objs.swap(destroyQueue_);
    for (auto& r : objs) {
      if (GameObject* o = r.get()) DestroyNow(o);
    }
  }
  componentDestroyScratch_.clear();
  destroyScratch_.clear();
}

void Engine::DestroyNow(GameObject* o) {
  if (o->destroyed_) return;
  o->destroyed_ = true;
  // Snapshot of the children on one shared buffer, each nested call on top of its caller's.
  static std::vector<Transform*> kids;
  // Indices, since nested calls may reallocate the buffer. For an object with children B and C,
  // begin is 0 and end is 2; B's own call adds its children from index 2 and cuts back to 2,
  // leaving C in place.
  const size_t begin = kids.size();
  kids.insert(kids.end(), o->transform().children().begin(), o->transform().children().end());
  const size_t end = kids.size();
  for (size_t i = begin; i < end; ++i) DestroyNow(&kids[i]->gameObject());
  kids.resize(begin);
  o->transform().children_.clear();  // the children left it without erasing themselves one by one
  // Runs OnDisable across the components before the first OnDestroy. Handles are invalidated only
  // after both loops, so OnDestroy can still reach its siblings.
  for (size_t i = 0; i < o->components_.size(); ++i) {
    Component* c = o->components_[i].get();
    if (c->enabledCalled_) {
      c->enabledCalled_ = false;
      c->OnDisable();
    }
  }
  for (size_t i = 0; i < o->components_.size(); ++i) {
    Component* c = o->components_[i].get();
    if (c->awoken_ && !c->destroyed_) c->OnDestroy();
  }
  for (auto& c : o->components_) {
    c->destroyed_ = true;
    c->InvalidateHandle();
  }
  o->activeInHierarchy_ = false;
  o->transform().DetachFromParent();
  o->InvalidateHandle();
  deadObjects_.push_back(o);
  needsCompaction_ = true;
}

void Engine::Compact() {
  if (!needsCompaction_) return;
  needsCompaction_ = false;
  auto dead = [](Component* c) { return c->destroyed_; };
  // Pointers leave the lists before anything is deleted, as the test reads destroyed_ from the
  // component itself. Because entries shift, this must not run while a callback list is being
  // walked.
  for (auto* list : {&update_, &lateUpdate_, &fixedUpdate_, &onGUI_, &startQueue_, &pendingAwake_}) {
    list->erase(std::remove_if(list->begin(), list->end(), dead), list->end());
  }
  for (Scene* s : {active_.get(), persistent_.get()}) {
    auto& v = s->objects_;
    v.erase(std::remove_if(v.begin(), v.end(), [](GameObject* o) { return o->destroyed_; }), v.end());
  }
  std::vector<GameObject*>& objects = deadScratch_;
  objects.clear();
  objects.swap(deadObjects_);
  for (GameObject* o : objects) delete o;
  objects.clear();
  deadComponents_.clear();
}

// ---------------------------------------------------------------------------------------------------------------
// Routines

void* Routine::promise_type::operator new(std::size_t size) { return detail::PoolAllocate(size); }
void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
  detail::PoolFree(frame, size);
}

// Runs the routine up to its first wait before returning. 0 means it was not started; one that has
// already finished still gets an id.
RoutineId Engine::StartRoutine(Component& owner, Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return 0;
  if (!owner.gameObject().activeInHierarchy() || !owner.alive()) {
    Log::Warning("Routine couldn't be started because the object \"{}\" is inactive", owner.name());
    h.destroy();
    return 0;
  }
  std::unique_ptr<RoutineEntry> entry;
  if (!freeRoutines_.empty()) {
    entry = std::move(freeRoutines_.back());
    freeRoutines_.pop_back();
  } else {
    entry = std::make_unique<RoutineEntry>();
  }
  entry->id = nextRoutineId_++;
  entry->owner = &owner;
  entry->stack.push_back(h);
  RoutineId id = entry->id;
  // The entry lives on the heap, so this pointer holds even if the resumed code starts more
  // routines and routines_ grows.
  RoutineEntry* raw = entry.get();
  routines_.push_back(std::move(entry));
  ++owner.routineCount_;
  ResumeRoutine(*raw);
  return id;
}

void Engine::StopRoutine(RoutineId id) {
  for (auto& e : routines_) {
    // Only a mark, because a routine may stop itself and its frame cannot be destroyed while it
    // executes. RunRoutines cleans up.
    if (e->id == id) e->stopped = true;
  }
}

void Engine::StopRoutinesOf(const Component& owner) {
  for (auto& e : routines_) {
    if (e->owner.get() == &owner) e->stopped = true;
  }
}

bool Engine::RoutineReady(const Routine::promise_type& p, bool endOfFrame) const {
  if (endOfFrame) return p.wait == WaitKind::EndOfFrame && p.frame < endOfFramePass_;
  // Keeps a wait from ending in the frame it began, even a wait of 0 seconds.
  bool later = clock_.frameCount > p.frame;
  switch (p.wait) {
    case WaitKind::None: return true;
    case WaitKind::NextFrame: return later;
    case WaitKind::EndOfFrame: return false;
    case WaitKind::GameTime: return later && clock_.time + 1e-9 >= p.until;
    case WaitKind::RealTime: return later && clock_.realtime + 1e-9 >= p.until;
    case WaitKind::Until: return later && p.predicate && p.predicate();
    // A null operation, as LoadSceneAsync returns for an unknown scene, counts as finished. This
    // case has no frame test.
    case WaitKind::Operation: return !p.operation || p.operation->isDone();
    case WaitKind::Child: return false;
  }
  return false;
}

// The top of the stack is the innermost routine. If A awaits B and B waits a frame, the stack
// holds A, B. When B ends it is destroyed and popped, and A goes on within the same call.
void Engine::ResumeRoutine(RoutineEntry& e) {
  e.running = true;
  while (!e.stack.empty() && !e.stopped) {
    Routine::Handle h = e.stack.back();
    h.resume();
    if (h.done()) {
      h.destroy();
      e.stack.pop_back();
      continue;  // the parent resumes at once, right after its co_await
    }
    Routine::promise_type& p = h.promise();
    if (p.wait == WaitKind::Child) {
      if (p.child) {
        e.stack.push_back(p.child);
        p.child = {};
        continue;  // a nested routine runs at once up to its first wait
      }
      // An empty routine was awaited, so the parent simply goes on.
      p.wait = WaitKind::None;
      continue;
    }
    break;
  }
  e.running = false;
  if (e.stack.empty()) e.stopped = true;
}

void Engine::DestroyRoutine(RoutineEntry& e) {
  while (!e.stack.empty()) {
    e.stack.back().destroy();
    e.stack.pop_back();
  }
  if (Component* owner = e.owner.get()) {
    if (owner->routineCount_ > 0) --owner->routineCount_;
  }
}

void Engine::RunRoutines(bool endOfFrame) {
  if (endOfFrame) ++endOfFramePass_;
  // Routines started during this loop lie beyond n; StartRoutine has already run them up to their
  // first wait.
  size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    RoutineEntry& e = *routines_[i];
    if (e.stopped) continue;
    Component* owner = e.owner.get();
    // Deactivating the object ends its routines for good rather than pausing them. Merely
    // disabling the component does not.
    if (!owner || !owner->gameObject().activeInHierarchy()) {
      e.stopped = true;
      continue;
    }
    if (e.stack.empty()) {
      e.stopped = true;
      continue;
    }
    if (RoutineReady(e.stack.back().promise(), endOfFrame)) ResumeRoutine(*routines_[i]);
  }
  // A second pass, so that the indices above stay valid. An entry still inside ResumeRoutine is
  // left for later, and erasing in place keeps the others in starting order.
  for (size_t i = 0; i < routines_.size();) {
    RoutineEntry& e = *routines_[i];
    if (e.stopped && !e.running) {
      DestroyRoutine(e);
      // Kept for the next routine, with its stack's capacity.
      e.owner = Ref<Component>();
      e.stopped = false;
      freeRoutines_.push_back(std::move(routines_[i]));
      routines_.erase(routines_.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Finding

void Engine::ForEachObject(const std::function<void(GameObject&)>& fn) const {
  for (Scene* s : {active_.get(), persistent_.get()}) {
    // A copy, because fn may create or move objects. Those it destroys are skipped by the alive
    // test.
    std::vector<GameObject*> snapshot = s->objects_;
    for (GameObject* o : snapshot) {
      if (o->alive()) fn(*o);
    }
  }
}

// Searches the active scene before the persistent one, each in list order, and passes over
// inactive objects. Find does the same by name.
GameObject* Engine::FindWithTag(std::string_view tag) const {
  for (Scene* s : {active_.get(), persistent_.get()}) {
    for (GameObject* o : s->objects_) {
      if (o->alive() && o->activeInHierarchy() && o->tag == tag) return o;
    }
  }
  return nullptr;
}

std::vector<GameObject*> Engine::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  FindGameObjectsWithTag(tag, out);
  return out;
}

void Engine::FindGameObjectsWithTag(std::string_view tag, std::vector<GameObject*>& out) const {
  // Old contents go but the capacity stays, so a caller that keeps its vector can search
  // repeatedly without allocating each time.
  out.clear();
  for (Scene* s : {active_.get(), persistent_.get()}) {
    for (GameObject* o : s->objects_) {
      if (o->alive() && o->activeInHierarchy() && o->tag == tag) out.push_back(o);
    }
  }
}

GameObject* Engine::Find(std::string_view name) const {
  for (Scene* s : {active_.get(), persistent_.get()}) {
    for (GameObject* o : s->objects_) {
      if (o->alive() && o->activeInHierarchy() && o->name == name) return o;
    }
  }
  return nullptr;
}

}  // namespace engine
