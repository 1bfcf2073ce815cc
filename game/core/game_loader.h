// "LoadingScene"'s loader: sets up tweening and the ads, waits 2 s, then loads "Menu" in the background while
// the loading bar follows the load. It survives the change to "Menu" and stays idle afterwards.
#pragma once

#include "engine/core/core.h"
#include "engine/ui/graphics.h"
#include "game/core/singleton.h"

namespace tidewing {

class GameLoader : public SingletonBehaviour<GameLoader> {
 public:
  engine::Ref<engine::ui::Image> progressBar;  // its fillAmount is the bar

  // True once the load has ended (done, or failed and logged).
  bool finished() const { return finished_; }

  void Start() override;

 private:
  engine::Routine Load();
  void SetFill(float fill);
  bool finished_ = false;
};

}  // namespace tidewing
