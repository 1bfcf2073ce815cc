#include "game/fx/tween_text.h"

#include "engine/core/log.h"
#include "engine/ui/text.h"

namespace tidewing {

void TweenText::Start() {
  auto* text = GetComponent<engine::ui::Text>();
  if (!text) {
    engine::Log::Warning("TweenText on \"{}\" has no text to pulse", gameObject().name);
    return;
  }
  pulse_ = engine::Tweens::Fade(*text, kLowAlpha, kHalfPeriod)
               .SetLoops(-1, engine::LoopType::Yoyo)
               .SetIgnoreTimeScale();
}

void TweenText::OnDestroy() {
  // The text may outlive this component; the pulse stops with it.
  pulse_.Kill();
}

}  // namespace tidewing
