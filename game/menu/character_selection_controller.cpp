/*
 * Slides a row of models one place at a time and knows which one stands in the centre. Start reads
 * the stored index and PlaceCharacters lays the row out around it; from then on Update works out
 * which directions are open, turns key presses into TryMove calls and spins the centre model.
 * TryMove takes lockMovement and Move starts the tweens, whose completion gives the lock back
 * through OnMoveComplete. The present index is found by looking up selectedObject in the row;
 * savedIndex follows it only when SaveSelection runs.
 */
#include "game/menu/character_selection_controller.h"

#include "engine/input/codes.h"
#include "engine/input/devices.h"
#include "engine/io/io.h"

namespace tidewing {

using engine::Vector3;

void CharacterSelectionController::Start() {
  // Derived once, so a later change of m_Spacing leaves these steps at the old width while
  // SlideDuration already uses the new one.
  moveLeft.x = -m_Spacing;
  moveRight.x = m_Spacing;
  moveForward.z = m_ZoomZ;
  float n = static_cast<float>(m_Characters.size());
  maxLeft = m_Spacing - m_Spacing * n;
  maxRight = m_Spacing * n - m_Spacing;
  savedIndex = engine::Preferences::GetInt(savedIndexKey, savedIndex);
  PlaceCharacters();
}

engine::GameObject* CharacterSelectionController::GetObjectAtIndex(int index) const {
  if (index < 0 || index >= static_cast<int>(m_Characters.size())) return nullptr;
  return m_Characters[static_cast<size_t>(index)].get();
}

int CharacterSelectionController::GetSelectedObjectIndex() const {
  engine::GameObject* selected = selectedObject.get();
  // Without this test an empty entry in the row would match an empty selection.
  if (!selected) return -1;
  for (size_t i = 0; i < m_Characters.size(); ++i) {
    if (m_Characters[i].get() == selected) return static_cast<int>(i);
  }
  return -1;
}

void CharacterSelectionController::SaveSelection() {
  int index = GetSelectedObjectIndex();
  if (index < 0) return;  // nothing in the centre: the stored choice stays
  savedIndex = index;
  engine::Preferences::SetInt(savedIndexKey, savedIndex);
}

void CharacterSelectionController::PlaceCharacters() {
  int n = static_cast<int>(m_Characters.size());
  selectedObject = nullptr;
  if (n == 0) return;
  // A stored index from another row length (or a damaged store) still leaves a model in the centre.
  savedIndex = engine::math::Clamp(savedIndex, 0, n - 1);
  // The row is laid out along x from where the turntable stands (the origin, as a rule).
  Vector3 origin = transform().position();
  // With savedIndex 2 and a spacing of 4 the models stand at x -8, -4 and 0, which puts the third
  // in the centre. x also advances past an empty entry, so its gap stays.
  float x = -static_cast<float>(savedIndex) * m_Spacing;
  for (int i = 0; i < n; ++i) {
    if (engine::GameObject* model = GetObjectAtIndex(i))
      model->transform().SetPosition(origin + Vector3(x, 0.0f, 0.0f));
    x += m_Spacing;
  }
  selectedObject = GetObjectAtIndex(savedIndex);
  if (engine::GameObject* centre = selectedObject.get()) {
    centre->transform().SetPosition(origin + Vector3(0.0f, 0.0f, m_ZoomZ));
  }
}

float CharacterSelectionController::SlideDuration() const {
  return m_MovementSpeed > 0.0f ? m_Spacing / m_MovementSpeed : 0.0f;
}

void CharacterSelectionController::MoveLeft() {
  Move(SlideDuration(), transform().position() + moveLeft, +1);
}

void CharacterSelectionController::MoveRight() {
  Move(SlideDuration(), transform().position() + moveRight, -1);
}

// selectedObject changes before the slide begins, so the index already describes the new centre
// while the row moves. The target is measured from the row's present position, so a call in
// mid-slide would end between two places; TryMove's lock prevents that.
void CharacterSelectionController::Move(float duration, const Vector3& target, int nextIndex) {
  engine::GameObject* next = GetObjectAtIndex(GetSelectedObjectIndex() + nextIndex);
  if (!next) {
    // No tween starts on this path, so no completion would release the lock that TryMove took.
    lockMovement = false;
    return;
  }
  if (engine::GameObject* old = selectedObject.get()) {
    engine::Tweens::MoveLocalZ(old->transform(), 0.0f, duration).SetEase(zoomEaseType);
  }
  selectedObject = next;
  engine::Tweens::MoveLocalZ(next->transform(), m_ZoomZ, duration).SetEase(zoomEaseType);
  engine::Tweens::Move(transform(), target, duration).SetEase(moveEaseType).OnComplete([this] {
    OnMoveComplete();
  });
}

bool CharacterSelectionController::TryMove(int direction) {
  if (lockMovement) return false;
  if (direction < 0 ? !scrollLeft : !scrollRight) return false;
  lockMovement = true;
  if (direction < 0) {
    MoveLeft();
  } else {
    MoveRight();
  }
  return true;
}

void CharacterSelectionController::Update() {
  // The ends come from the centre index: after an eased slide the models' x need not be exactly the end
  // value.
  int index = GetSelectedObjectIndex();
  int n = static_cast<int>(m_Characters.size());
  // With three models, index 0 opens only the left slide and index 2 only the right one; index -1
  // closes both.
  scrollLeft = index >= 0 && index < n - 1;
  scrollRight = index > 0;

  using engine::Input;
  using engine::KeyCode;
  if (Input::GetKeyDown(KeyCode::LeftArrow) || Input::GetGamepadButtonDown(engine::GamepadButton::DPadLeft)) {
    TryMove(-1);
  }
  if (Input::GetKeyDown(KeyCode::RightArrow) ||
      Input::GetGamepadButtonDown(engine::GamepadButton::DPadRight)) {
    TryMove(+1);
  }
  if (engine::GameObject* centre = selectedObject.get()) {
    centre->transform().Rotate(Vector3(0.0f, 1.0f, 0.0f), m_RotateSpeed * engine::Time::deltaTime(),
                               engine::Space::Self);
  }
}

}  // namespace tidewing
