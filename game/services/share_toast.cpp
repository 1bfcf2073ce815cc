/*
 * Shows a short message on its own canvas, which is built on the first request and kept across
 * scene loads. ShowShareToast sets the text, restarts the clock and switches the box on; Update
 * then fades the group and switches the box off. The component sits on the canvas, not on the box
 * it hides, so hiding the message leaves the component itself active for the next one.
 */
#include "game/services/share_toast.h"

#include "engine/core/core.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/text.h"
#include "game/scenes/ui_factory.h"

namespace tidewing {

namespace ui = engine::ui;
using namespace ui_factory;

namespace {

constexpr float kShownSeconds = 4.0f;
// Added to kShownSeconds, so a message is gone 4.5 s after it was shown.
constexpr float kFadeSeconds = 0.5f;

// Fades its group out once the message has been up long enough, in real time (the game may be paused).
class ShareToast : public engine::Component {
 public:
  // The toast in use; Toast() builds a new one whenever this is empty.
  static inline engine::Ref<ShareToast> current;
  engine::Ref<ui::Text> label;
  engine::Ref<ui::CanvasGroup> group;
  engine::Ref<engine::GameObject> box;
  double shownAt = 0.0;

  void Update() override {
    if (!box || !box->activeSelf()) return;
    double age = engine::Time::realtimeAsDouble() - shownAt;
    // Full opacity up to 4 s, then a linear fall: at age 4.25 alpha is 1 - 0.25 / 0.5 = 0.5.
    if (group)
      group->alpha =
          age < kShownSeconds ? 1.0f : static_cast<float>(1.0 - (age - kShownSeconds) / kFadeSeconds);
    if (age >= kShownSeconds + kFadeSeconds) box->SetActive(false);
  }
};

ShareToast& Toast() {
  if (ShareToast* t = ShareToast::current.get()) return *t;
  engine::GameObject& canvas = MakeCanvas("_ShareToast", 950);
  engine::DontDestroyOnLoad(canvas);
  auto& toast = canvas.AddComponent<ShareToast>();
  ui::Image& panel = MakePanel(canvas.transform(), "Toast", {0.5f, 0.0f}, {0.0f, 14.0f}, {1040.0f, 72.0f},
                               engine::Color(0.03f, 0.07f, 0.12f, 0.94f));
  panel.raycastTarget = false;  // a message, not a control: presses go through
  toast.group = &panel.gameObject().AddComponent<ui::CanvasGroup>();
  // Together with raycastTarget above, this keeps the whole group, icon and label included, from
  // catching presses.
  toast.group->blocksRaycasts = false;
  MakeIcon(panel.gameObject().transform(), "Icon", "Icon_Share", {0.0f, 0.5f}, {24.0f, 0.0f}, {48.0f, 48.0f},
           kAccent);
  ui::Text& label = MakeLabel(panel.gameObject().transform(), "Text", "", {0.0f, 0.5f}, {90.0f, 0.0f},
                              {930.0f, 68.0f}, 26.0f, ui::TextAnchor::MiddleLeft);
  toast.label = &label;
  toast.box = &panel.gameObject();
  ShareToast::current = &toast;
  return toast;
}

}  // namespace

void ShowShareToast(const std::string& message) {
  if (!engine::Engine::Exists()) return;
  ShareToast& toast = Toast();
  if (toast.label) toast.label->text = message;
  // The message being replaced may have been fading already, so the new one starts opaque again.
  if (toast.group) toast.group->alpha = 1.0f;
  toast.shownAt = engine::Time::realtimeAsDouble();
  if (toast.box) toast.box->SetActive(true);
}

}  // namespace tidewing
