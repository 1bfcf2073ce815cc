// DisplaySettingsGUI: the settings screen's second panel — the frame cap (30, 60 or none), waiting for the
// display (VSync), and the music and effects volumes. It shows the stored values whenever the panel opens and
// writes every change through GameSettings and the AudioManager, which remember them.
#pragma once

#include "engine/core/core.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace tidewing {

class DisplaySettingsGUI : public engine::Component {
 public:
  engine::Ref<engine::ui::Text> frameCapLabel;
  engine::Ref<engine::ui::Text> vsyncLabel;
  engine::Ref<engine::ui::Slider> musicVolume;
  engine::Ref<engine::ui::Slider> effectsVolume;

  void CycleFrameCap();
  void ToggleVSync();
  void OnMusicVolume(float v);
  void OnEffectsVolume(float v);
  // Shows the stored settings.
  void Refresh();

  void OnEnable() override { Refresh(); }
  void Start() override { Refresh(); }
};

}  // namespace tidewing
