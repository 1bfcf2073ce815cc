// The game's two singleton patterns: persistent managers that survive scene loads (first copy wins), and
// scene-local singletons looked up on demand (SingletonBehaviour).
#pragma once

#include "engine/core/core.h"

namespace tidewing {

// For a persistent manager's Awake: the first copy becomes `instance`, a later copy destroys its own object,
// and the object always survives scene loads. Returns true when `self` is the instance.
template <class T>
bool ClaimPersistentInstance(T* self, engine::Ref<T>& instance) {
  bool mine = true;
  if (!instance) {
    instance = self;
  } else if (instance.get() != self) {
    engine::Destroy(self->gameObject());
    mine = false;
  }
  engine::DontDestroyOnLoad(self->gameObject());
  return mine;
}

// A scene-local singleton: `instance()` returns the cached object while it lives, else the first active object
// of type T in the loaded scenes (or null: the HUD does not exist in the menu).
template <class T>
class SingletonBehaviour : public engine::Component {
 public:
  static T* instance() {
    if (T* cached = _instance.get()) return cached;
    if (!engine::Engine::Exists()) return nullptr;
    _instance = engine::Engine::Current().FindObjectOfType<T>();
    return _instance.get();
  }

 private:
  static inline engine::Ref<T> _instance;
};

}  // namespace tidewing
