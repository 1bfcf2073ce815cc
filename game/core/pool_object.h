// Marks the object that holds the object pool and keeps it (and the pooled objects) alive across scene loads.
#pragma once

#include "engine/core/core.h"

namespace tidewing {

class PoolObject : public engine::Component {
 public:
  static inline engine::Ref<PoolObject> instance;
  // The pattern runs at the first frame rather than at creation.
  void Start() override;
};

}  // namespace tidewing
