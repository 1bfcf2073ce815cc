#include "engine/io/resources.h"

#include <unistd.h>
#include <cstdlib>
#include <set>

#include "engine/core/log.h"

namespace engine {
namespace {

struct State {
  std::mutex mutex;
  std::filesystem::path folder;
  bool folderSet = false;
  std::map<std::type_index, std::shared_ptr<const Resources::Loader>> loaders;
  // Looked up by a view of the path: a load of something already loaded allocates nothing.
  struct KeyLess {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      if (a.first != b.first) return a.first < b.first;
      return std::string_view(a.second) < std::string_view(b.second);
    }
  };
  struct Entry {
    std::shared_ptr<void> resource;
    uint64_t asked = 0;  // the sweep during which a Load last asked for it
  };
  // Sweeps are numbered: one begins at each scene load and at each release. The first of the load now due.
  uint64_t loadBegan = 0;
  std::map<std::pair<std::type_index, std::string>, Entry, KeyLess> cache;
  std::set<std::type_index> releasedWithScenes;
  uint64_t sweep = 0;
};

State& S() {
  static State s;
  return s;
}

std::filesystem::path DefaultFolder() {
  if (const char* env = std::getenv("TIDEWING_ASSETS"); env && *env) return env;
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) return exe.parent_path() / "assets";
  return "assets";
}

// Only plain relative paths below the assets folder are accepted.
bool SafeRelative(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  std::filesystem::path p(path);
  for (const auto& part : p) {
    if (part == "..") return false;
  }
  return true;
}

}  // namespace

void Resources::SetAssetFolder(std::filesystem::path folder) {
  std::lock_guard lock(S().mutex);
  S().folder = std::move(folder);
  S().folderSet = true;
  S().cache.clear();
}

const std::filesystem::path& Resources::AssetFolder() {
  std::lock_guard lock(S().mutex);
  if (!S().folderSet) {
    S().folder = DefaultFolder();
    S().folderSet = true;
  }
  return S().folder;
}

void Resources::RegisterErased(std::type_index type, Loader loader) {
  std::lock_guard lock(S().mutex);
  // A second registration replaces the first; a load already running keeps its copy.
  S().loaders[type] = std::make_shared<const Loader>(std::move(loader));
}

std::filesystem::path Resources::ResolveWith(std::type_index type, std::string_view path) {
  if (!SafeRelative(path)) return {};
  const std::filesystem::path& root = AssetFolder();
  std::shared_ptr<const Loader> loader;
  {
    std::lock_guard lock(S().mutex);
    auto it = S().loaders.find(type);
    if (it == S().loaders.end()) return {};
    loader = it->second;
  }
  for (const std::string& ext : loader->extensions) {
    std::filesystem::path candidate = root / (std::string(path) + ext);
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  return {};
}

std::shared_ptr<void> Resources::LoadErased(std::type_index type, std::string_view path) {
  std::shared_ptr<const Loader> loader;
  {
    std::lock_guard lock(S().mutex);
    if (auto it = S().cache.find(std::make_pair(type, path)); it != S().cache.end()) {
      it->second.asked = S().sweep;
      return it->second.resource;
    }
    auto lit = S().loaders.find(type);
    if (lit == S().loaders.end()) {
      Log::Error("No resource loader is registered for the type of \"{}\"", path);
      return nullptr;
    }
    loader = lit->second;
  }
  std::filesystem::path file = ResolveWith(type, path);
  if (file.empty()) return nullptr;
  std::shared_ptr<void> loaded = loader->load(file);
  if (!loaded) return nullptr;
  std::lock_guard lock(S().mutex);
  auto [it, inserted] =
      S().cache.emplace(std::make_pair(type, std::string(path)), State::Entry{loaded, S().sweep});
  it->second.asked = S().sweep;
  return it->second.resource;  // another thread may have loaded it first: share that one
}

void Resources::MarkReleasedWithScenes(std::type_index type) {
  std::lock_guard lock(S().mutex);
  S().releasedWithScenes.insert(type);
}

void Resources::BeginSceneLoad() {
  std::lock_guard lock(S().mutex);
  S().loadBegan = ++S().sweep;
}

size_t Resources::ReleaseUnused() {
  std::vector<std::shared_ptr<void>> dropped;  // freed outside the lock
  {
    std::lock_guard lock(S().mutex);
    State& s = S();
    for (auto it = s.cache.begin(); it != s.cache.end();) {
      const State::Entry& e = it->second;
      if (s.releasedWithScenes.count(it->first.first) && e.asked < s.loadBegan && e.resource.use_count() == 1) {
        dropped.push_back(std::move(it->second.resource));
        it = s.cache.erase(it);
      } else {
        ++it;
      }
    }
    // Until a load begins, what is asked for counts as the scene's that has just begun.
    s.loadBegan = ++s.sweep;
  }
  return dropped.size();
}

void Resources::ClearCache() {
  std::lock_guard lock(S().mutex);
  S().cache.clear();
}

}  // namespace engine
