/*
 * Turns keyboard and gamepad input into a focus on one of the menu's controls and frames that
 * control. Update reads the devices and calls Move, Press or Back; LateUpdate places the frame.
 * Move, Press and PlaceOutline each collect the usable controls afresh and check the focus against
 * that list, so a focus left behind by a screen change is replaced before it is used. keyMode_
 * decides only whether the frame is visible; the focus itself is kept while the mouse is in use.
 */
#include "game/menu/menu_navigator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/input/devices.h"
#include "engine/ui/canvas.h"
#include "game/audio/audio_manager.h"
#include "game/menu/menu_gui_manager.h"
#include "game/services/leaderboard_screen.h"
#include "game/services/services.h"

namespace tidewing {

using engine::GamepadAxis;
using engine::GamepadButton;
using engine::Input;
using engine::KeyCode;
using engine::Vector2;
namespace ui = engine::ui;

namespace {

bool Shown(const engine::Ref<engine::GameObject>& o) {
  return o && o->activeInHierarchy();
}

Vector2 Center(const ui::Selectable& s) {
  auto* rt = s.gameObject().GetComponent<ui::RectTransform>();
  return rt ? rt->screenRect().center() : Vector2(0.0f);
}

}  // namespace

void MenuNavigator::Start() {
  // Four bars around the focused control, drawn over every screen (the last child of the canvas).
  engine::GameObject& frame = engine::GameObject::Create("FocusOutline");
  frame.layer = gameObject().layer;
  frame.transform().SetParent(&transform(), false);
  auto& rt = frame.AddComponent<ui::RectTransform>();
  // Anchored to the canvas's lower left corner, so PlaceOutline can use a control's lower left
  // corner directly as the position.
  rt.anchorMin = rt.anchorMax = rt.pivot = Vector2(0.0f);
  // Anchor minimum and maximum of each bar: the bottom, top, left and right edge of the frame. The
  // bars therefore follow when the frame is resized.
  const Vector2 anchors[4][2] = {{{0, 0}, {1, 0}}, {{0, 1}, {1, 1}}, {{0, 0}, {0, 1}}, {{1, 0}, {1, 1}}};
  for (int i = 0; i < 4; ++i) {
    engine::GameObject& bar = engine::GameObject::Create("Bar");
    bar.layer = frame.layer;
    bar.transform().SetParent(&frame.transform(), false);
    auto& b = bar.AddComponent<ui::RectTransform>();
    b.anchorMin = anchors[i][0];
    b.anchorMax = anchors[i][1];
    b.pivot = Vector2(0.5f);
    // Gives the thickness across the edge and also lengthens the bar by the same amount, half at
    // each end, which closes the corners.
    b.sizeDelta = Vector2(outlineWidth);
    auto& img = bar.AddComponent<ui::Image>();
    img.color = engine::Color(1.0f, 0.86f, 0.3f, 1.0f);
    // The bars must not catch clicks meant for the controls beneath them.
    img.raycastTarget = false;
  }
  outline_ = &frame;
  frame.SetActive(false);
}

std::vector<ui::Selectable*> MenuNavigator::Candidates() {
  return Collect();
}

// The returned list is the member buffer itself and is valid only until the next call;
// Candidates() hands out a copy instead.
const std::vector<ui::Selectable*>& MenuNavigator::Collect() {
  // Reused buffers: the menu allocates nothing per frame for its focus.
  candidates_.clear();
  MenuGUIManager* menu = MenuGUIManager::instance();
  if (menu && Shown(menu->popupLoading)) return candidates_;
  const engine::GameObject* layer = &gameObject();
  // While the error popup is up only its own controls count, so the focus cannot reach the screen
  // behind it.
  if (menu && Shown(menu->popupError)) layer = menu->popupError.get();
  scratch_.clear();
  layer->GetComponentsInChildren<ui::Selectable>(scratch_);
  for (ui::Selectable* s : scratch_) {
    if (s->enabled() && s->gameObject().activeInHierarchy() && s->IsInteractable()) candidates_.push_back(s);
  }
  return candidates_;
}

// Keeps a focus that is still among the candidates; with an empty list the focus becomes null.
void MenuNavigator::EnsureFocus(const std::vector<ui::Selectable*>& candidates) {
  if (ui::Selectable* f = focus_.get();
      f && std::find(candidates.begin(), candidates.end(), f) != candidates.end()) {
    return;
  }
  // A new screen: the topmost control, the leftmost of a row.
  ui::Selectable* best = nullptr;
  for (ui::Selectable* s : candidates) {
    if (!best) {
      best = s;
      continue;
    }
    Vector2 c = Center(*s), b = Center(*best);
    // Heights within 1 of each other count as one row: at 200 and 200.4 the control further left
    // wins, not the slightly higher one.
    if (c.y > b.y + 1.0f || (std::abs(c.y - b.y) <= 1.0f && c.x < b.x)) best = s;
  }
  focus_ = best;
}

void MenuNavigator::Move(Direction d) {
  const std::vector<ui::Selectable*>& candidates = Collect();
  ui::Selectable* from = focus_.get();
  // Must be found out before EnsureFocus, which may put the focus on another control.
  bool hadFocus = from && std::find(candidates.begin(), candidates.end(), from) != candidates.end();
  EnsureFocus(candidates);
  if (!hadFocus || !focus_) return;  // the first key only shows where the focus is
  // Left and right move a focused slider by a tenth instead of the focus.
  if (auto* slider = dynamic_cast<ui::Slider*>(from); slider && (d == Direction::Left || d == Direction::Right)) {
    slider->SetValue(slider->value() + (d == Direction::Left ? -0.1f : 0.1f));
    return;
  }
  Vector2 dir = d == Direction::Up     ? Vector2(0, 1)
                : d == Direction::Down ? Vector2(0, -1)
                : d == Direction::Left ? Vector2(-1, 0)
                                       : Vector2(1, 0);
  Vector2 origin = Center(*from);
  ui::Selectable* best = nullptr;
  float bestScore = std::numeric_limits<float>::max();
  for (ui::Selectable* s : candidates) {
    if (s == from) continue;
    Vector2 delta = Center(*s) - origin;
    float along = delta.x * dir.x + delta.y * dir.y;
    // Drops controls behind or level with the current one.
    if (along <= 1.0f) continue;
    float across = std::abs(delta.x * dir.y - delta.y * dir.x);
    // Straight ahead wins over nearer but far off to the side.
    float score = along + 2.0f * across;
    if (score < bestScore) {
      bestScore = score;
      best = s;
    }
  }
  // With nothing in that direction the focus stays; it does not wrap round.
  if (best) focus_ = best;
}

void MenuNavigator::Press() {
  const std::vector<ui::Selectable*>& candidates = Collect();
  ui::Selectable* f = focus_.get();
  // Without a usable focus the press only sets one, so nothing is triggered that the player has
  // not seen outlined.
  if (!f || std::find(candidates.begin(), candidates.end(), f) == candidates.end()) {
    EnsureFocus(candidates);
    return;
  }
  if (auto* button = dynamic_cast<ui::Button*>(f)) {
    button->Click();
  } else if (auto* toggle = dynamic_cast<ui::Toggle*>(f)) {
    toggle->SetIsOn(!toggle->isOn());
  }
}

void MenuNavigator::Back() {
  MenuGUIManager* menu = MenuGUIManager::instance();
  if (!menu || Shown(menu->popupLoading)) return;
  if (GameServicesManager* services = GameServicesManager::instance.get();
      services && services->isShareLoading) {
    return;
  }
  // One press undoes one layer: the popup closes and the screen beneath stays.
  if (menu->IsShowingErrorPopup()) {
    menu->CloseUnlockErrorPopup();
    return;
  }
  GUIState screen = menu->CurrentScreen();
  if (screen == GUIState::LevelSelection || screen == GUIState::Settings || screen == GUIState::Shop) {
    menu->ShowGUI(GUIState::MainMenu);
    if (AudioManager* audio = AudioManager::instance.get())
      audio->PlaySoundEffect(SoundEffects::GUITapSoundEffect);
  }
}

void MenuNavigator::Update() {
  // The leaderboard over the menu takes the keys while it is up (Escape closes it, not the screen below).
  if (LeaderboardScreen::TakesKeys()) return;
  // The shop and its hangar take their own keys (the arrows turn the carousel).
  if (MenuGUIManager* menu = MenuGUIManager::instance(); menu && menu->CurrentScreen() == GUIState::Shop) {
    // Makes LateUpdate hide the outline while the shop is open.
    keyMode_ = false;
    return;
  }
  bool up = Input::GetKeyDown(KeyCode::UpArrow) || Input::GetGamepadButtonDown(GamepadButton::DPadUp);
  bool down = Input::GetKeyDown(KeyCode::DownArrow) || Input::GetGamepadButtonDown(GamepadButton::DPadDown);
  bool left = Input::GetKeyDown(KeyCode::LeftArrow) || Input::GetGamepadButtonDown(GamepadButton::DPadLeft);
  bool right =
      Input::GetKeyDown(KeyCode::RightArrow) || Input::GetGamepadButtonDown(GamepadButton::DPadRight);
  // The stick acts once per push: it must come back to the middle before it moves the focus again.
  float sx = Input::GetGamepadAxis(GamepadAxis::LeftX), sy = Input::GetGamepadAxis(GamepadAxis::LeftY);
  // 0 is up, 1 down, 2 left, 3 right and -1 no push; the larger axis decides, so (0.7, 0.2) gives
  // 3.
  int stick = -1;
  if (std::max(std::abs(sx), std::abs(sy)) > 0.6f) {
    stick = std::abs(sx) > std::abs(sy) ? (sx > 0 ? 3 : 2) : (sy > 0 ? 0 : 1);
  }
  // Between 0.3 and 0.6 the latch is kept, so a stick trembling around 0.6 does not repeat its
  // move. Only the same direction is held back: rolling from right to up counts as a new push.
  if (std::max(std::abs(sx), std::abs(sy)) < 0.3f) stickLatch_ = -1;
  if (stick >= 0 && stick != stickLatch_) {
    stickLatch_ = stick;
    up |= stick == 0;
    down |= stick == 1;
    left |= stick == 2;
    right |= stick == 3;
  }
  bool press = Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::KeypadEnter) ||
               Input::GetGamepadButtonDown(GamepadButton::South);
  bool back = Input::GetKeyDown(KeyCode::Escape) || Input::GetGamepadButtonDown(GamepadButton::East);

  if (up || down || left || right || press || back) keyMode_ = true;
  // Comes after the key test, so a click or touch in the same frame wins and hides the outline.
  if (Input::GetMouseButtonDown(0) || Input::touchCount() > 0) keyMode_ = false;

  if (up) Move(Direction::Up);
  if (down) Move(Direction::Down);
  if (left) Move(Direction::Left);
  if (right) Move(Direction::Right);
  if (press) Press();
  if (back) Back();
}

void MenuNavigator::LateUpdate() {
  PlaceOutline();
}

void MenuNavigator::PlaceOutline() {
  if (!outline_) return;
  if (!keyMode_) {
    if (outline_->activeSelf()) outline_->SetActive(false);
    return;
  }
  const std::vector<ui::Selectable*>& candidates = Collect();
  // The screen may have changed since the last key; this moves the focus to a control of the new
  // one.
  if (keyMode_) EnsureFocus(candidates);
  ui::Selectable* f = focus_.get();
  bool show = keyMode_ && f && std::find(candidates.begin(), candidates.end(), f) != candidates.end();
  if (outline_->activeSelf() != show) outline_->SetActive(show);
  if (!show) return;
  auto* target = f->gameObject().GetComponent<ui::RectTransform>();
  auto* rt = outline_->GetComponent<ui::RectTransform>();
  ui::Canvas* canvas = rt ? rt->canvas() : nullptr;
  if (!target || !rt || !canvas) return;
  // The lower bound keeps the divisions below from dividing by zero.
  float scale = std::max(canvas->scaleFactor(), 1e-4f);
  engine::Rect r = target->screenRect();
  // Screen pixels become canvas units. At scale 2 with margin 7, a control at (200, 100) sized 300
  // by 80 gets a frame at (93, 43) sized 164 by 54.
  rt->anchoredPosition = r.min() / scale - Vector2(outlineMargin);
  rt->sizeDelta = r.size() / scale + Vector2(2.0f * outlineMargin);
}

}  // namespace tidewing
