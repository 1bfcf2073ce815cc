// Resources by path: "PlaneTextures/Plane_0" is found under the assets folder by trying the extensions that the
// loader of the requested type knows. Loaded resources are cached and shared; a missing one is null.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace engine {

class Resources {
 public:
  // The folder that resource paths are relative to: --assets, else $TIDEWING_ASSETS, else "assets" next to the
  // executable.
  static void SetAssetFolder(std::filesystem::path folder);
  static const std::filesystem::path& AssetFolder();

  // A loader turns a file into a resource; modules register one per type at start-up (thread-safe).
  template <class T>
  static void RegisterLoader(std::vector<std::string> extensions,
                             std::function<std::shared_ptr<T>(const std::filesystem::path&)> load);

  // Null when no file with a known extension exists at that path, or it fails to load. Thread-safe: background
  // scene loads warm the cache from a worker thread.
  template <class T>
  static std::shared_ptr<T> Load(std::string_view path);

  // The file a resource path resolves to for type T (empty when none exists). Paths that climb out of the
  // assets folder ("..", absolute paths) resolve to nothing.
  template <class T>
  static std::filesystem::path Resolve(std::string_view path);

  static void ClearCache();
  // Resources of type T go with the scenes that use them: see ReleaseUnused.
  template <class T>
  static void ReleaseWithScenes() {
    MarkReleasedWithScenes(std::type_index(typeid(T)));
  }
  // Called when a scene load begins: what Load is asked for from then on counts as the new scene's.
  static void BeginSceneLoad();
  // Called at each scene change: drops the cached resources of the types above that nothing outside the cache
  // holds and that no Load asked for since the load of the new scene began. The last scene's textures go once
  // the new one does not use them, even those it asked for late (the shop's skins), while what a background
  // load has just read for the new scene stays. Returns how many.
  static size_t ReleaseUnused();

  struct Loader {
    std::vector<std::string> extensions;
    std::function<std::shared_ptr<void>(const std::filesystem::path&)> load;
  };

 private:
  static std::filesystem::path ResolveWith(std::type_index type, std::string_view path);
  static std::shared_ptr<void> LoadErased(std::type_index type, std::string_view path);
  static void RegisterErased(std::type_index type, Loader loader);
  static void MarkReleasedWithScenes(std::type_index type);
};

template <class T>
void Resources::RegisterLoader(std::vector<std::string> extensions,
                               std::function<std::shared_ptr<T>(const std::filesystem::path&)> load) {
  RegisterErased(std::type_index(typeid(T)),
                 Loader{std::move(extensions), [load = std::move(load)](const std::filesystem::path& p) {
                          return std::static_pointer_cast<void>(load(p));
                        }});
}

template <class T>
std::shared_ptr<T> Resources::Load(std::string_view path) {
  return std::static_pointer_cast<T>(LoadErased(std::type_index(typeid(T)), path));
}

template <class T>
std::filesystem::path Resources::Resolve(std::string_view path) {
  return ResolveWith(std::type_index(typeid(T)), path);
}

}  // namespace engine
