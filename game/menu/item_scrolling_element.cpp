/*
 * Moves one model between its slot in the row and the display spot, and dresses it in a material
 * of its own. Init records the slot, which the owner must have set before; Update then eases
 * towards the place that the current state names. The slot is a local position and the spot a
 * world position, so the model must hang under the row again before it shrinks.
 */
#include "game/menu/item_scrolling_element.h"

#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "game/core/script_utility.h"

namespace tidewing {

void ItemScrollingElement::Init() {
  itemTransform = &transform();
  initialLocalPos = transform().localPosition();
  if (!itemMat) return;
  auto material = std::make_shared<engine::Material>(itemMat->shader());
  material->CopyPropertiesFromMaterial(*itemMat);
  material->name = itemData ? itemData->id : itemMat->name;
  if (itemData) {
    if (auto skin = ScriptUtility::LoadPlaneTextureByName(itemData->id))
      material->SetMainTexture(std::move(skin));
  }
  for (engine::MeshRenderer* r : GetComponentsInChildren<engine::MeshRenderer>(true))
    r->SetSharedMaterial(material);
}

void ItemScrollingElement::Grow() {
  if (currentState != State::Big) currentState = State::Growing;
}

void ItemScrollingElement::Shrink() {
  if (currentState != State::Small) currentState = State::Shrinking;
}

void ItemScrollingElement::SetState(State newState) {
  if (newState == State::Small) {
    transform().SetLocalPosition(initialLocalPos);
  } else if (newState == State::Big) {
    if (engine::Transform* spot = targetBigPos.get()) transform().SetPosition(spot->position());
  }
  currentState = newState;
}

void ItemScrollingElement::Update() {
  // At 60 frames a second the default speed gives 15 / 60 = 0.25, a quarter of the remaining way
  // each frame. The clamp keeps a long frame from overshooting.
  float t = engine::math::Clamp01(engine::Time::deltaTime() * zoomSpeed);
  if (currentState == State::Shrinking) {
    transform().SetLocalPosition(engine::math::Lerp(transform().localPosition(), initialLocalPos, t));
  } else if (currentState == State::Growing) {
    if (engine::Transform* spot = targetBigPos.get()) {
      transform().SetPosition(engine::math::Lerp(transform().position(), spot->position(), t));
    }
  }
}

}  // namespace tidewing
