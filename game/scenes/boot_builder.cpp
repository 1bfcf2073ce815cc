#include "game/scenes/boot_builder.h"

#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/text.h"
#include "game/core/game_loader.h"
#include "game/core/screen_manager.h"
#include "game/fx/tween_text.h"
#include "game/scenes/level_builder.h"
#include "game/scenes/ui_factory.h"

namespace tidewing {

using engine::GameObject;
namespace ui = engine::ui;
using namespace ui_factory;

namespace {

// The night-sea backdrop over the whole screen (a plain dark blue when the texture is missing).
void Backdrop(engine::Transform& canvas) {
  GameObject& go = MakeFullScreen(canvas, "Backdrop");
  auto& image = go.AddComponent<ui::Image>();
  image.texture = Sprite("Textures/Splash");
  image.color = image.texture ? engine::Color(1.0f) : engine::Color(0.03f, 0.09f, 0.2f, 1.0f);
  image.raycastTarget = false;
}

// The logo in a box given by anchors, so it fits a wide and a narrow screen alike.
GameObject& Logo(engine::Transform& parent, engine::Vector2 anchorMin, engine::Vector2 anchorMax) {
  GameObject& go = MakeFullScreen(parent, "Logo");
  auto& rect = *go.GetComponent<ui::RectTransform>();
  rect.anchorMin = anchorMin;
  rect.anchorMax = anchorMax;
  auto& image = go.AddComponent<ui::Image>();
  image.texture = Sprite("Textures/Logo");
  image.preserveAspect = true;
  image.raycastTarget = false;
  if (!image.texture) {
    image.color = engine::Color(0.0f);
    ui::Text& title = MakeLabel(go.transform(), "Title", "TIDEWING: AIR COMBAT", {0.5f, 0.5f}, {0.0f, 0.0f},
                                {900.0f, 120.0f}, 64.0f, ui::TextAnchor::MiddleCenter, true, kAccent);
    title.gameObject().GetComponent<ui::RectTransform>()->Stretch();
  }
  return go;
}

}  // namespace

void BuildStartScene() {
  // The managers live from here on, so the ads exist before the loader runs.
  PlaceManagers();
  GameObject& canvasGo = MakeCanvas("StartCanvas", 0);
  Backdrop(canvasGo.transform());
  GameObject& logo = Logo(canvasGo.transform(), {0.14f, 0.2f}, {0.86f, 0.8f});
  auto& group = logo.AddComponent<ui::CanvasGroup>();
  group.alpha = 0.0f;
  group.blocksRaycasts = false;

  GameObject& managerGo = GameObject::Create("ScreenManager");
  managerGo.AddComponent<ScreenManager>().logo = &group;
}

void BuildLoadingScene() {
  GameObject& canvasGo = MakeCanvas("LoadingCanvas", 0);
  engine::Transform& canvas = canvasGo.transform();
  Backdrop(canvas);
  Logo(canvas, {0.3f, 0.5f}, {0.7f, 0.92f});
  ui::Text& loading = MakeLabel(canvas, "Text", "LOADING...", {0.5f, 0.0f}, {0.0f, 150.0f}, {600.0f, 70.0f},
                                44.0f, ui::TextAnchor::MiddleCenter, true, kAccent);
  loading.gameObject().AddComponent<TweenText>();
  // A light rim keeps the empty track visible over the dark sea.
  GameObject& rim = MakeBox(canvas, "LoadingBarRim", {0.5f, 0.0f}, {0.0f, 84.0f}, {652.0f, 42.0f});
  auto& rimImage = rim.AddComponent<ui::Image>();
  rimImage.texture = Sprite("UI/Bar");
  rimImage.color = engine::Color(0.55f, 0.75f, 1.0f, 0.45f);
  rimImage.raycastTarget = false;
  ui::Image& fill = MakeBar(canvas, "LoadingBar", {0.5f, 0.0f}, {0.0f, 90.0f}, {640.0f, 30.0f}, kEnergy);
  fill.fillAmount = 0.0f;

  GameObject& loaderGo = GameObject::Create("GameLoader");
  loaderGo.AddComponent<GameLoader>().progressBar = &fill;
}

}  // namespace tidewing
