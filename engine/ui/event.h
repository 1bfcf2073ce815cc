// engine/ui: Event, a list of listeners called in order (a button's onClick, a toggle's onValueChanged).
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace engine::ui {

// Events: listeners called in the order they were added. A listener may add or remove listeners while the
// event runs (added ones wait for the next call).

template <class... Args>
class Event {
 public:
  using Listener = std::function<void(Args...)>;
  int AddListener(Listener listener) {
    int id = nextId_++;
    listeners_.push_back({id, std::move(listener)});
    return id;
  }
  void RemoveListener(int id) {
    for (auto& l : listeners_)
      if (l.id == id) l.fn = nullptr;
    Compact();
  }
  void RemoveAllListeners() {
    for (auto& l : listeners_) l.fn = nullptr;
    Compact();
  }
  void Invoke(Args... args) {
    ++depth_;
    size_t n = listeners_.size();
    for (size_t i = 0; i < n && i < listeners_.size(); ++i) {
      if (!listeners_[i].fn) continue;
      Listener fn = listeners_[i].fn;  // the list may grow while it runs
      fn(args...);
    }
    --depth_;
    Compact();
  }
  int listenerCount() const {
    int n = 0;
    for (auto& l : listeners_) n += l.fn ? 1 : 0;
    return n;
  }

 private:
  void Compact() {
    if (depth_ == 0) std::erase_if(listeners_, [](const Entry& e) { return !e.fn; });
  }
  struct Entry {
    int id;
    Listener fn;
  };
  std::vector<Entry> listeners_;
  int nextId_ = 1;
  int depth_ = 0;
};

}  // namespace engine::ui
