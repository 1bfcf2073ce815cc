/*
 * Turns queued device events into a per-frame picture of keys, mouse, touches and gamepad. The
 * Inject methods only append to the queue; BeginFrame clears the last frame's edges, then passes
 * the events to Apply in arrival order, so readers see one steady state between two calls. Touch
 * events that must wait a frame go to a deferred list that is applied ahead of the next frame's
 * queue. The public touch list and its private bookkeeping run in parallel and must grow and
 * shrink together.
 */
#include <algorithm>

#include "engine/input/input.h"

namespace engine {

// Room for a usual frame, so that the vectors rarely allocate during play; larger bursts simply
// grow them.
InputState::InputState() {
  queue_.reserve(64);
  deferred_.reserve(16);
  scratch_.reserve(64);
  touches_.reserve(10);
  live_.reserve(10);
}

void InputState::InjectKey(KeyCode key, bool down) {
  // Count would index one past the end of the key bitsets in Apply, which does no range check of
  // its own.
  if (key == KeyCode::None || key == KeyCode::Count) return;
  queue_.push_back({EventType::Key, static_cast<int>(key), down});
}

void InputState::InjectMouseButton(int button, bool down) {
  if (!InRange(button)) return;
  queue_.push_back({EventType::MouseButton, button, down});
}

void InputState::InjectMouseButton(int button, bool down, Vector2 position) {
  if (!InRange(button)) return;
  // The final true marks the position as valid, so Apply moves the pointer before it handles the
  // button.
  queue_.push_back({EventType::MouseButton, button, down, 0, position, true});
}

void InputState::InjectMouseMove(Vector2 position) {
  queue_.push_back({EventType::MouseMove, 0, false, 0, position, true});
}

void InputState::InjectMouseWheel(Vector2 delta) {
  queue_.push_back({EventType::MouseWheel, 0, false, 0, delta});
}

void InputState::InjectTouchBegin(int64_t id, Vector2 position) {
  queue_.push_back({EventType::TouchBegin, 0, true, id, position, true});
}

void InputState::InjectTouchMove(int64_t id, Vector2 position) {
  queue_.push_back({EventType::TouchMove, 0, true, id, position, true});
}

void InputState::InjectTouchEnd(int64_t id, Vector2 position) {
  queue_.push_back({EventType::TouchEnd, 0, false, id, position, true});
}

void InputState::InjectTouchCancel(int64_t id) {
  // Carries no position, so the touch is canceled where it was last seen.
  queue_.push_back({EventType::TouchCancel, 0, false, id});
}

void InputState::InjectGamepadConnected(bool connected) {
  queue_.push_back({EventType::PadConnected, 0, connected});
}

void InputState::InjectGamepadButton(GamepadButton button, bool down) {
  if (button == GamepadButton::Count) return;
  queue_.push_back({EventType::PadButton, static_cast<int>(button), down});
}

void InputState::InjectGamepadAxis(GamepadAxis axis, float value) {
  if (axis == GamepadAxis::Count) return;
  // NaN and infinity become 0, because a clamp alone would let NaN through to the axis.
  float v = std::isfinite(value) ? math::Clamp(value, -1.0f, 1.0f) : 0.0f;
  queue_.push_back({EventType::PadAxis, static_cast<int>(axis), false, 0, Vector2(v, 0.0f)});
}

void InputState::SetScreenSize(int width, int height) {
  if (width > 0 && height > 0) {
    screenWidth_ = width;
    screenHeight_ = height;
  }
}

void InputState::ReleaseAll() {
  // Queued rather than done at once, so a key pressed after this call is still held once the frame
  // has begun.
  queue_.push_back({EventType::ReleaseAll});
}

const Touch& InputState::GetTouch(int index) const {
  // Static because the method returns a reference. Its phase is Began, so callers must check
  // touchCount() to tell it from a real touch.
  static const Touch kNone{};
  if (index < 0 || index >= touchCount()) return kNone;
  return touches_[static_cast<size_t>(index)];
}

int InputState::TouchIndexOf(int64_t id) const {
  for (size_t i = 0; i < live_.size(); ++i) {
    TouchPhase p = touches_[i].phase;
    // Finished touches are skipped, so a finger that lifts and lands again under the same id gets
    // a new entry.
    if (live_[i].id == id && p != TouchPhase::Ended && p != TouchPhase::Canceled) return static_cast<int>(i);
  }
  return -1;
}

// Returns the lowest number not in the list: with 0 and 2 taken it gives 1. A lifted finger keeps
// its number until the next BeginFrame removes it.
int InputState::FreeFingerId() const {
  for (int candidate = 0;; ++candidate) {
    bool used = std::any_of(touches_.begin(), touches_.end(),
                            [&](const Touch& t) { return t.fingerId == candidate; });
    if (!used) return candidate;
  }
}

void InputState::BeginFrame(double now) {
  // Last frame's edges end; lifted fingers leave the list.
  keysDown_.reset();
  keysUp_.reset();
  mouseDown_.reset();
  mouseUp_.reset();
  padDown_.reset();
  padUp_.reset();
  mouseScroll_ = Vector2(0.0f);
  // Taken before any event is applied, so that mouseDelta_ below is the net movement of the whole
  // frame.
  mouseFramePosition_ = mousePosition_;
  mouseFromTouch_ = pendingMouseFromTouch_;
  // Runs backwards so that an erase doesn't shift the entries still to be visited.
  for (size_t i = touches_.size(); i-- > 0;) {
    TouchPhase p = touches_[i].phase;
    if (p == TouchPhase::Ended || p == TouchPhase::Canceled) {
      touches_.erase(touches_.begin() + static_cast<std::ptrdiff_t>(i));
      live_.erase(live_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  // Stationary is the starting guess; a move applied below turns it into Moved.
  for (size_t i = 0; i < touches_.size(); ++i) {
    touches_[i].phase = TouchPhase::Stationary;
    touches_[i].deltaPosition = Vector2(0.0f);
    live_[i].beganThisFrame = false;
  }

  // Events held back last frame go first, then the new ones, in arrival order.
  if (eventTap_) {
    // Deferred events are left out because the tap already saw them when they were new; a replay
    // would otherwise inject them twice. The tap must not inject events itself, as growing queue_
    // would break this loop.
    for (const Event& e : queue_) eventTap_(e);
  }
  scratch_.clear();
  // The swap leaves deferred_ empty, so Apply can add to it while scratch_ is being walked.
  scratch_.swap(deferred_);
  scratch_.insert(scratch_.end(), queue_.begin(), queue_.end());
  queue_.clear();
  for (const Event& e : scratch_) Apply(e, now, deferred_);
  scratch_.clear();

  mouseDelta_ = mousePosition_ - mouseFramePosition_;
}

// Applies one event, or puts it in `deferred` for the next frame. e.code must already be a valid
// index. Two quick taps queued together unfold like this: the first frame shows the first touch as
// Began, the second shows it Ended and the second touch Began, and the third ends the second
// touch.
void InputState::Apply(const Event& e, double now, std::vector<Event>& deferred) {
  // Once an event of a finger is held back, the finger's later events wait too, to keep their order.
  auto isDeferred = [&](int64_t id) {
    return std::any_of(deferred.begin(), deferred.end(), [&](const Event& d) {
      return d.id == id && (d.type == EventType::TouchBegin || d.type == EventType::TouchMove ||
                            d.type == EventType::TouchEnd || d.type == EventType::TouchCancel);
    });
  };
  switch (e.type) {
    case EventType::Key: {
      size_t k = static_cast<size_t>(e.code);
      if (e.down) {
        // The edge is set only on a change, so repeated key-down events don't count as new
        // presses. A press and release within one frame set both edges and leave the key not held.
        if (!keysHeld_[k]) keysDown_[k] = true;
        keysHeld_[k] = true;
      } else if (keysHeld_[k]) {
        keysHeld_[k] = false;
        keysUp_[k] = true;
      }
      break;
    }
    case EventType::MouseButton: {
      size_t b = static_cast<size_t>(e.code);
      if (e.hasPosition) mousePosition_ = e.v;
      if (e.down) {
        if (!mouseHeld_[b]) mouseDown_[b] = true;
        mouseHeld_[b] = true;
      } else if (mouseHeld_[b]) {
        mouseHeld_[b] = false;
        mouseUp_[b] = true;
      }
      break;
    }
    case EventType::MouseMove:
      mousePosition_ = e.v;
      break;
    case EventType::MouseWheel:
      // Summed, since several wheel events can arrive in one frame.
      mouseScroll_ += e.v;
      break;
    case EventType::TouchBegin: {
      if (isDeferred(e.id)) {
        deferred.push_back(e);
        break;
      }
      int existing = TouchIndexOf(e.id);
      if (existing >= 0) {
        // A platform that repeats a begin for a finger already down: treat it as a move.
        Event move = e;
        move.type = EventType::TouchMove;
        Apply(move, now, deferred);
        break;
      }
      Touch t;
      // Chosen before the push; once in the list, the new touch's default id of 0 would count as
      // taken.
      t.fingerId = FreeFingerId();
      t.position = t.rawPosition = e.v;
      t.phase = TouchPhase::Began;
      // After a single tap that ended at 2.0 s, a begin at 2.3 s and 30 pixels away gets tapCount
      // 2; at 2.6 s it would start again at 1.
      bool quick =
          now - lastTapEnd_ <= kMultiTapSeconds && glm::length(e.v - lastTapPosition_) <= kMultiTapPixels;
      t.tapCount = quick ? lastTapCount_ + 1 : 1;
      touches_.push_back(t);
      live_.push_back({e.id, now, now, true});
      break;
    }
    case EventType::TouchMove:
    case EventType::TouchEnd:
    case EventType::TouchCancel: {
      if (isDeferred(e.id)) {
        deferred.push_back(e);
        break;
      }
      int i = TouchIndexOf(e.id);
      if (i < 0) break;  // a finger we never saw go down
      Touch& t = touches_[static_cast<size_t>(i)];
      LiveTouch& l = live_[static_cast<size_t>(i)];
      if (e.type != EventType::TouchMove && l.beganThisFrame) {
        // Down and up within one frame: the touch shows as began now and ends next frame.
        deferred.push_back(e);
        break;
      }
      if (e.hasPosition) {
        // Adds up over the frame's events: moves from x = 10 to 14 and then to 11 leave a delta of
        // 1.
        t.deltaPosition += e.v - t.position;
        t.position = e.v;
      }
      t.deltaTime = static_cast<float>(now - l.changedAt);
      l.changedAt = now;
      if (e.type == EventType::TouchMove) {
        // A touch that moves in its first frame stays Began, so readers don't miss its start;
        // position and delta still change.
        if (t.phase != TouchPhase::Began && glm::length(t.deltaPosition) > 0.0f) t.phase = TouchPhase::Moved;
      } else {
        t.phase = e.type == EventType::TouchEnd ? TouchPhase::Ended : TouchPhase::Canceled;
        bool shortTap =
            now - l.beganAt <= kMultiTapSeconds && glm::length(t.position - t.rawPosition) <= kMultiTapPixels;
        // Long presses, drags and cancels leave the last tap's record as it was.
        if (e.type == EventType::TouchEnd && shortTap) {
          lastTapEnd_ = now;
          lastTapPosition_ = t.position;
          lastTapCount_ = t.tapCount;
        }
      }
      break;
    }
    case EventType::PadConnected:
      gamepadConnected_ = e.down;
      if (!e.down) {
        // Buttons held at the moment of disconnecting report an up edge, so code waiting for the
        // release still gets it.
        for (size_t b = 0; b < padHeld_.size(); ++b)
          if (padHeld_[b]) padUp_[b] = true;
        padHeld_.reset();
        padAxes_.fill(0.0f);
      }
      break;
    case EventType::PadButton: {
      size_t b = static_cast<size_t>(e.code);
      if (e.down) {
        if (!padHeld_[b]) padDown_[b] = true;
        padHeld_[b] = true;
      } else if (padHeld_[b]) {
        padHeld_[b] = false;
        padUp_[b] = true;
      }
      break;
    }
    case EventType::PadAxis:
      padAxes_[static_cast<size_t>(e.code)] = e.v.x;
      break;
    case EventType::ReleaseAll:
      // Must come before the reset, which wipes the held bits; the OR keeps up edges already set
      // this frame.
      keysUp_ |= keysHeld_;
      keysHeld_.reset();
      mouseUp_ |= mouseHeld_;
      mouseHeld_.reset();
      padUp_ |= padHeld_;
      padHeld_.reset();
      // Touches that already ended keep that phase. For a canceled one, an end still waiting in
      // the deferred list finds no match next frame and is dropped.
      for (Touch& t : touches_)
        if (t.phase != TouchPhase::Ended) t.phase = TouchPhase::Canceled;
      break;
  }
}

}  // namespace engine
