// Cost of the audio module per frame (sync of sources and listener, plus the silent mix without a sound card)
// and of a preference save (atomic replace with fsync).
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <benchmark/benchmark.h>

#include "engine/audio/audio.h"
#include "engine/core/core.h"
#include "engine/io/io.h"

namespace {

std::shared_ptr<engine::AudioClip> Tone() {
  std::vector<int16_t> pcm(44100);
  for (size_t i = 0; i < pcm.size(); ++i)
    pcm[i] = static_cast<int16_t>(8000 * std::sin(0.06 * static_cast<double>(i)));
  return engine::AudioClip::Create("tone", std::move(pcm), 1, 44100);
}

// One engine frame with `range(0)` looping 3D sources on moving objects; range(1) picks the back end.
void BM_AudioFrame(benchmark::State& state) {
  engine::Log::SetEchoToStderr(false);
  engine::AudioSystem::SetBackend(state.range(1) ? engine::AudioBackend::Null : engine::AudioBackend::None);
  engine::Engine engine;
  engine.GetSubsystem<engine::AudioSystem>();
  auto clip = Tone();
  std::vector<engine::Transform*> movers;
  for (int i = 0; i < state.range(0); ++i) {
    auto& s = engine::GameObject::Create("Plane").AddComponent<engine::AudioSource>();
    s.clip = clip;
    s.loop = true;
    s.spatialBlend = 1.0f;
    s.Play();
    movers.push_back(&s.transform());
  }
  engine::GameObject::Create("Camera").tag = "MainCamera";
  float t = 0.0f;
  for (auto _ : state) {
    t += 0.016f;
    for (size_t i = 0; i < movers.size(); ++i) {
      movers[i]->SetPosition(engine::Vector3(std::sin(t + static_cast<float>(i)) * 50.0f, 0.0f, 20.0f));
    }
    engine.Frame();
  }
  state.SetLabel(state.range(1) ? "null mixer" : "no mixer");
}
BENCHMARK(BM_AudioFrame)
    ->Args({0, 1})
    ->Args({8, 1})
    ->Args({32, 1})
    ->Args({32, 0})
    ->Unit(benchmark::kMicrosecond);

void BM_PreferencesSave(benchmark::State& state) {
  engine::Log::SetEchoToStderr(false);
  std::string pattern = (std::filesystem::temp_directory_path() / "tidewing-bench-XXXXXX").string();
  std::filesystem::path dir = ::mkdtemp(pattern.data());
  engine::PreferenceStore store(dir / "prefs.json");
  for (int i = 0; i < 20; ++i) store.SetInt("PlanePurchasedPlane_" + std::to_string(i), i % 2);
  int n = 0;
  for (auto _ : state) {
    store.SetInt("Credits", ++n);
    benchmark::DoNotOptimize(store.Save());
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PreferencesSave)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
