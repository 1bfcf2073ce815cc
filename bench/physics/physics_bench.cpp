// Physics step cost in a scene shaped like a busy level: 500 static boxes (half of them triggers, like
// building colliders), 200 planes flying by velocity (a trigger volume on the root, a solid box on a child)
// and 2000 pooled bullets (small sphere triggers at 80 units per second, each taken back and fired again
// after 25 steps).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "engine/core/core.h"
#include "engine/physics/physics.h"

namespace {
std::atomic<long long> g_news{0};
}  // namespace

// Counts every allocation of the program (the physics library's own go through its allocator hook).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  g_news.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
#pragma GCC diagnostic pop

namespace {

using namespace engine;

constexpr float kStep = 0.02f;

struct HitCounter : Component {
  long long* hits = nullptr;
  void OnTriggerEnter(Collider&) override { ++*hits; }
  void OnCollisionEnter(const Collision&) override { ++*hits; }
};

struct Plane {
  Rigidbody* body;
  Vector3 centre;
  float radius, angle, rate;
};

struct Bullet {
  GameObject* object;
  Rigidbody* body;
  Vector3 direction;
  int age;
};

class Level {
 public:
  // With `bulletLayer`, bullets sit on a layer of their own that does not meet itself (as a game would set it
  // up: bullets never hit bullets).
  explicit Level(bool bulletLayer = false, int planes = 200, int boxes = 500, int bullets = 2000)
      : engine_(EngineOptions{true, kStep, 7}) {
    Physics::ResetSettings();
    if (bulletLayer) {
      Layers::Register(10, "Bullet");
      Physics::IgnoreLayerCollision(10, 10);
    }
    std::uniform_real_distribution<float> area(-200.0f, 200.0f), size(3.0f, 10.0f), unit(0.0f, 1.0f);
    engine_.BeginConstruction();
    for (int i = 0; i < boxes; ++i) {
      GameObject& g = GameObject::Create("Building");
      g.transform().SetPosition({area(rng_), 2.5f, area(rng_)});
      auto& box = g.AddComponent<BoxCollider>();
      box.size = {size(rng_), 5.0f, size(rng_)};
      box.isTrigger = i % 2 == 0;
    }
    for (int i = 0; i < planes; ++i) {
      GameObject& g = GameObject::Create("Plane");
      auto& rb = g.AddComponent<Rigidbody>();
      rb.useGravity = false;
      rb.freezeRotation = true;
      auto& volume = g.AddComponent<SphereCollider>();
      volume.radius = 2.0f;
      volume.isTrigger = true;
      g.AddComponent<HitCounter>().hits = &hits_;
      GameObject& hull = GameObject::Create("Hull");
      hull.transform().SetParent(&g.transform());
      hull.AddComponent<BoxCollider>().size = {2.0f, 1.0f, 4.0f};
      Plane p{&rb,
              {area(rng_), 3.0f, area(rng_)},
              20.0f + 100.0f * unit(rng_),
              6.283f * unit(rng_),
              (unit(rng_) < 0.5f ? -1.0f : 1.0f) * 30.0f};
      g.transform().SetPosition(p.centre + Vector3(std::cos(p.angle), 0, std::sin(p.angle)) * p.radius);
      planes_.push_back(p);
    }
    GameObject& pool = GameObject::Create("Pool");
    for (int i = 0; i < bullets; ++i) {
      GameObject& g = GameObject::Create("Bullet");
      g.layer = bulletLayer ? 10 : 0;
      g.transform().SetParent(&pool.transform());
      auto& rb = g.AddComponent<Rigidbody>();
      rb.useGravity = false;
      auto& s = g.AddComponent<SphereCollider>();
      s.radius = 0.1f;
      s.isTrigger = true;
      g.AddComponent<HitCounter>().hits = &hits_;
      bullets_.push_back({&g, &rb, {}, 0});
      Fire(bullets_.back());
      bullets_.back().age = i % 25;  // spent in turn: 80 go back to the pool and out again each step
    }
    engine_.EndConstruction();
    physics_ = &engine_.GetSubsystem<PhysicsWorld>();
  }

  // What the game's components do before each physics step: planes set their velocity and heading, bullets
  // keep flying along their nose, and spent bullets go back to the pool and are fired again.
  void Drive() {
    for (Plane& p : planes_) {
      p.angle += p.rate / p.radius * kStep;
      Vector3 tangent(-std::sin(p.angle) * p.rate, 0.0f, std::cos(p.angle) * p.rate);
      p.body->SetVelocity(tangent);
      p.body->transform().SetRotation(math::LookRotation(tangent));
    }
    for (Bullet& b : bullets_) {
      if (++b.age >= 25) {
        b.object->SetActive(false);
        Fire(b);
        b.object->SetActive(true);
      }
      b.body->SetVelocity(b.direction * 80.0f);
    }
  }

  void Step() { physics_->FixedStep(kStep); }
  PhysicsWorld& physics() { return *physics_; }
  long long hits() const { return hits_; }

 private:
  void Fire(Bullet& b) {
    const Plane& from = planes_[static_cast<size_t>(rng_() % planes_.size())];
    float a = std::uniform_real_distribution<float>(0.0f, 6.283f)(rng_);
    b.direction = Vector3(std::cos(a), 0.0f, std::sin(a));
    b.object->transform().SetPosition(from.body->transform().position() + b.direction * 3.0f);
    b.age = 0;
  }

  Engine engine_;
  std::mt19937 rng_{42};
  std::vector<Plane> planes_;
  std::vector<Bullet> bullets_;
  PhysicsWorld* physics_ = nullptr;
  long long hits_ = 0;
};

void Report(benchmark::State& state, Level& level, long long news0, long long lib0, long long hits0) {
  auto steps = static_cast<double>(state.iterations());
  state.counters["newPerStep"] = static_cast<double>(g_news.load() - news0) / steps;
  state.counters["bulletAllocPerStep"] =
      static_cast<double>(level.physics().stats().libraryAllocations - lib0) / steps;
  state.counters["eventsPerStep"] = static_cast<double>(level.hits() - hits0) / steps;
  state.counters["touching"] = level.physics().stats().touchingPairs;
  state.counters["pairs"] = level.physics().stats().broadphasePairs;
}

// The physics subsystem's FixedStep alone (sync, simulate, write back, events).
void BM_PhysicsStep(benchmark::State& state) {
  Level level(state.range(0) != 0, 200, 500, static_cast<int>(state.range(1)));
  for (int i = 0; i < 100; ++i) {  // warm up: pools, pair caches, vectors reach their sizes
    level.Drive();
    level.Step();
  }
  long long news0 = g_news.load(), lib0 = level.physics().stats().libraryAllocations, hits0 = level.hits();
  for (auto _ : state) {
    state.PauseTiming();
    level.Drive();
    state.ResumeTiming();
    level.Step();
  }
  Report(state, level, news0, lib0, hits0);
}
BENCHMARK(BM_PhysicsStep)
    ->ArgNames({"bulletLayer", "bullets"})
    ->Args({0, 2000})
    ->Args({1, 2000})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// A fixed number of steps, for comparing builds by instruction counts (perf stat) on a busy machine.
void BM_PhysicsStepFixed(benchmark::State& state) {
  BM_PhysicsStep(state);
}
BENCHMARK(BM_PhysicsStepFixed)->Args({0, 2000})->Iterations(200)->Unit(benchmark::kMillisecond);

// What the game asks between steps: 20 rays 50 units long (enemies' line of sight, the camera) and 2 blast
// spheres, right after a step.
void BM_QueriesAfterStep(benchmark::State& state) {
  Level level;
  for (int i = 0; i < 100; ++i) {
    level.Drive();
    level.Step();
  }
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> area(-200.0f, 200.0f), angle(0.0f, 6.283f);
  std::vector<Ref<Collider>> found;
  long long hits = 0;
  for (auto _ : state) {
    state.PauseTiming();
    level.Drive();
    level.Step();
    state.ResumeTiming();
    for (int i = 0; i < 20; ++i) {
      float a = angle(rng);
      RaycastHit hit;
      hits += Physics::Raycast({area(rng), 3.0f, area(rng)}, {std::cos(a), 0.0f, std::sin(a)}, hit, 50.0f)
                  ? 1
                  : 0;
    }
    for (int i = 0; i < 2; ++i)
      hits += Physics::OverlapSphereNonAlloc({area(rng), 3.0f, area(rng)}, 20.0f, found);
  }
  state.counters["hitsPerStep"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_QueriesAfterStep)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The same with the game side included (velocity writes, transform turns, 80 pool round trips a step).
void BM_PhysicsStepWithDriving(benchmark::State& state) {
  Level level;
  for (int i = 0; i < 100; ++i) {
    level.Drive();
    level.Step();
  }
  long long news0 = g_news.load(), lib0 = level.physics().stats().libraryAllocations, hits0 = level.hits();
  for (auto _ : state) {
    level.Drive();
    level.Step();
  }
  Report(state, level, news0, lib0, hits0);
}
BENCHMARK(BM_PhysicsStepWithDriving)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
