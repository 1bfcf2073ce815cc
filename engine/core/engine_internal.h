// Internal to the engine: the calls that objects, components and the engine's own modules make on the Engine
// (attaching and awakening components, registering objects and routines, moving objects between scenes, the
// GUI pass, the writable clock). A game never needs them: Engine keeps them private and lets only this through.
#pragma once

#include <utility>

#include "engine/core/engine.h"

namespace engine::internal {

class EngineAccess {
 public:
  static void OnComponentAttached(Engine& e, Component& c) { e.OnComponentAttached(c); }
  static void TryAwake(Engine& e, Component& c) { e.TryAwake(c); }
  static void QueueStart(Engine& e, Component& c) { e.QueueStart(c); }
  static RoutineId StartRoutine(Engine& e, Component& owner, Routine routine) {
    return e.StartRoutine(owner, std::move(routine));
  }
  static void StopRoutine(Engine& e, RoutineId id) { e.StopRoutine(id); }
  static void StopRoutinesOf(Engine& e, const Component& owner) { e.StopRoutinesOf(owner); }
  static Scene* SceneForNewObjects(Engine& e) { return e.sceneForNewObjects(); }
  static void AddObject(Engine& e, GameObject* object, Scene* scene) { e.AddObject(object, scene); }
  static void MoveToScene(Engine& e, GameObject& object, Scene* scene) { e.MoveToScene(object, scene); }
  static void DispatchOnGUI(Engine& e) { e.DispatchOnGUI(); }
  // The frame a wait begins in, and the count of end-of-frame passes (what routines and results wait on).
  static long long WaitStamp(const Engine& e) { return e.waitStamp(); }
  static long long EndOfFramePass(const Engine& e) { return e.endOfFramePass(); }
  // The clock the frame loop writes; null without an engine.
  static auto* Clock(Engine* e) { return e ? &e->clock_ : nullptr; }
};

}  // namespace engine::internal
