/*
 * Builds the plane shop, the hangar and the main menu's plane preview, and wires them to the menu.
 * BuildShopScreen makes the 3D sets first, then the panels, whose buttons call ShopManager or
 * HangarView. ShopPanel and HangarView poll the keys every frame but rewrite their texts only when
 * the plane shown, its ownership or the selection has changed. The selected plane's id comes from
 * the DataManager, which ties the three views together. HangarView makes a new turntable on each
 * Open and destroys it on Close, while the other sets stay and are switched on and off.
 */
#include "game/scenes/shop_builder.h"

#include <cmath>
#include <string>

#include "engine/input/codes.h"
#include "engine/input/devices.h"
#include "engine/io/io.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "engine/render/window.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/core/data_manager.h"
#include "game/core/script_utility.h"
#include "game/core/static_config.h"
#include "game/menu/character_selection_controller.h"
#include "game/menu/menu_gui_manager.h"
#include "game/menu/shop_manager.h"
#include "game/scenes/template_builders.h"
#include "game/scenes/ui_factory.h"

namespace tidewing {

using engine::Color;
using engine::GameObject;
using engine::Input;
using engine::KeyCode;
using engine::Vector2;
using engine::Vector3;
namespace ui = engine::ui;
using namespace ui_factory;

namespace {

constexpr const char* kShopLayer = "Shop";  // the stand and the hangar, filmed by their own cameras only
constexpr const char* kPreviewLayer = "Preview";  // the main menu's plane preview
constexpr const char* kShopPlaneTemplate = "ShopPlane";
// Far below the sea and apart from each other, so that no camera ever sees another's set.
const Vector3 kStandOrigin{0.0f, -300.0f, 0.0f};
const Vector3 kHangarOrigin{0.0f, -600.0f, 0.0f};
const Vector3 kPreviewOrigin{0.0f, -900.0f, 0.0f};
// How the fighters face the camera: nose towards the viewer's left, turned a little up to show the top skin.
const Vector3 kModelPose{-12.0f, 145.0f, 0.0f};
const Color kLocked{0.86f, 0.3f, 0.25f, 1.0f};
const Color kOwned{0.45f, 0.85f, 1.0f, 1.0f};
const Color kSelectedColor{0.3f, 0.85f, 0.4f, 1.0f};

// The name is looked up first, so `index` matters only when the name is unknown. Callers shift 1u
// by the result, so it has to be a real, non-negative slot.
int RegisteredLayer(int index, const char* name) {
  int layer = engine::Layers::NameToLayer(name);
  if (layer >= 0) return layer;
  engine::Layers::Register(index, name);
  return engine::Layers::NameToLayer(name);
}

// Reaches only the children attached at the time of the call, so it has to run after a set is
// complete and again for anything added later, as HangarView::Open does for its turntable.
void SetLayer(engine::Transform& t, int layer) {
  t.gameObject().layer = layer;
  for (engine::Transform* child : t.children()) SetLayer(*child, layer);
}

// With a null `parent` the object is a root and `localPosition` is its world position, which is
// how the sets are put at their origins.
GameObject& Node(engine::Transform* parent, const char* name, const Vector3& localPosition) {
  GameObject& go = GameObject::Create(name);
  if (parent) go.transform().SetParent(parent, false);
  go.transform().SetLocalPosition(localPosition);
  return go;
}

// Each call makes a material of its own, so shading one locked plane in the hangar or changing the
// preview's texture leaves the other fighters as they are. The plane's id doubles as its texture
// name.
std::shared_ptr<engine::Material> SkinMaterial(const std::string& id) {
  auto m = engine::Material::Create("Lit");
  m->name = id;
  m->SetMainTexture(ScriptUtility::LoadPlaneTextureByName(id));
  return m;
}

// The displayed plane turns slowly on the display spot; back in the row it turns back to face the camera.
class ShopPlaneSpin : public engine::Component {
 public:
  engine::Ref<ItemScrollingElement> element;
  float degreesPerSecond = 30.0f;
  void Update() override {
    ItemScrollingElement* e = element.get();
    if (!e) return;
    float dt = engine::Time::deltaTime();
    // The spin starts while the plane is still growing, so it is already turning when it reaches
    // full size.
    if (e->currentState == ItemScrollingElement::State::Big ||
        e->currentState == ItemScrollingElement::State::Growing) {
      yaw_ += degreesPerSecond * dt;
    } else {
      // Covers a share of the remaining angle each frame: at 60 frames a second dt * 6 is 0.1, so
      // a yaw of 90 goes to 81, then 72.9, fast at first and then settling.
      yaw_ = engine::math::Lerp(yaw_, 0.0f, dt * 6.0f);
    }
    // One subtraction is enough, as a frame adds about half a degree: 359.8 + 0.5 = 360.3 becomes
    // 0.3. Without it the angle would grow for as long as the plane is displayed.
    if (yaw_ > 360.0f) yaw_ -= 360.0f;
    // The pose is rebuilt from kModelPose every time instead of adding to the current rotation, so
    // the tilt of -12 cannot drift.
    transform().SetLocalEulerAngles(Vector3(kModelPose.x, kModelPose.y + yaw_, kModelPose.z));
  }

 private:
  float yaw_ = 0.0f;
};

// Serves both as the template's builder and as a direct call for the first plane of the row. The
// spin sits on the "Model" child, so turning it leaves the root's own transform to the carousel.
// The fighter gets no material here.
GameObject& BuildShopPlane() {
  engine::render::RegisterResourceLoaders();
  GameObject& root = GameObject::Create("ShopPlane");
  auto& element = root.AddComponent<ItemScrollingElement>();
  GameObject& model = Child(root, "Model");
  model.transform().SetLocalEulerAngles(kModelPose);
  FighterModel(model, nullptr);
  model.AddComponent<ShopPlaneSpin>().element = &element;
  return root;
}

// "Plane_7" gives 7. An id without the prefix, or with no digits after it, gives 0, which is also
// the first plane's index, so the result cannot be used to detect a bad id.
int IndexOf(const std::string& id) {
  const std::string prefix = "Plane_";
  if (id.compare(0, prefix.size(), prefix) != 0) return 0;
  return std::atoi(id.c_str() + prefix.size());
}

// The shop's readouts (which plane, and whether it is locked, owned or selected) and its keys: Enter or the
// south button buys or selects, Escape or the east button goes back, H opens the hangar.
class ShopPanel : public engine::Component {
 public:
  engine::Ref<MenuGUIManager> menu;
  engine::Ref<ShopManager> shop;
  engine::Ref<ui::Text> planeName;
  engine::Ref<ui::Text> status;
  engine::Ref<ui::Button> previous, next;  // the side arrows, hidden at either end of the row
  // May stay empty: H and the north button then do nothing.
  std::function<void()> openHangar;

  void Update() override {
    MenuGUIManager* m = menu.get();
    ShopManager* s = shop.get();
    if (!m || !s) return;
    // While the popup is up it takes the keys alone, so the press that dismisses it cannot also
    // buy a plane or leave the shop.
    if (m->IsShowingErrorPopup()) {
      if (Pressed(KeyCode::Return, engine::GamepadButton::South) ||
          Pressed(KeyCode::Escape, engine::GamepadButton::East)) {
        m->CloseUnlockErrorPopup();
      }
    } else if (Pressed(KeyCode::Return, engine::GamepadButton::South) ||
               Input::GetKeyDown(KeyCode::KeypadEnter)) {
      s->BuyOrSelect();
    } else if (Pressed(KeyCode::Escape, engine::GamepadButton::East) ||
               Input::GetKeyDown(KeyCode::Backspace)) {
      m->ShowGUI(GUIState::MainMenu);
      // The shop is being left, so its readouts are not refreshed any more this frame.
      return;
    } else if (Pressed(KeyCode::H, engine::GamepadButton::North) && openHangar) {
      openHangar();
      return;
    }
    // Runs after the keys are handled, so a purchase or selection made in this frame can show at
    // once.
    Refresh();
  }

  void Refresh() {
    ShopManager* s = shop.get();
    DataManager* data = DataManager::instance.get();
    std::shared_ptr<ItemData> item = s ? s->GetSlectedItem() : nullptr;
    if (!item || !data) return;
    bool selected = item->id == data->GetSelectedPlane();
    // The item alone is not enough to compare: buying the displayed plane keeps the same item but
    // flips `owned`, and selecting it flips `selected`. Either one has to redraw the status.
    if (item.get() == shown_ && selected == shownSelected_ && item->owned == shownOwned_) return;
    shown_ = item.get();
    shownSelected_ = selected;
    shownOwned_ = item->owned;
    // Ids count from 0 and the text from 1, so "Plane_3" reads FIGHTER 4.
    int index = IndexOf(item->id);
    if (planeName) planeName->text = "FIGHTER " + std::to_string(index + 1) + " OF 10";
    if (previous) previous->gameObject().SetActive(index > 0);
    if (next) next->gameObject().SetActive(index < StaticConfig::PLANE_COUNT - 1);
    if (status) {
      // `selected` is tested before `owned`, since the plane flown would otherwise read as merely
      // owned. The colour below follows the same order, so change both together.
      status->text = selected      ? "SELECTED"
                     : item->owned ? "OWNED"
                                   : "LOCKED - " + ScriptUtility::FormatNumber(item->price) + " CREDITS";
      status->color = selected ? kSelectedColor : item->owned ? kOwned : kLocked;
    }
  }

 private:
  static bool Pressed(KeyCode key, engine::GamepadButton pad) {
    return Input::GetKeyDown(key) || Input::GetGamepadButtonDown(pad);
  }
  // Used only for comparison and never dereferenced, so it need not keep the item alive. Null at
  // the start makes the first item count as new.
  const ItemData* shown_ = nullptr;
  bool shownSelected_ = false, shownOwned_ = false;
};

// The hangar: the turntable of the ten fighters, opened from the shop on the selected plane. The arrows slide
// it; FLY THIS PLANE stores the turntable's index and, for a plane the player owns, makes it the plane flown.
class HangarView : public engine::Component {
 public:
  engine::Ref<MenuGUIManager> menu;
  engine::Ref<GameObject> set;    // camera and stand
  engine::Ref<GameObject> panel;  // the hangar's buttons
  engine::Ref<ui::Text> planeName;
  engine::Ref<ui::Text> status;
  engine::Ref<ui::Button> flyButton;
  // Needed after building too: each new turntable has to be put on this layer, or the hangar's
  // camera would not film it.
  int shopLayer = 0;

  CharacterSelectionController* turntable() const { return turntable_.get(); }

  void Open() {
    MenuGUIManager* m = menu.get();
    DataManager* data = DataManager::instance.get();
    // Checked before anything is hidden, so if a piece is missing the shop simply stays on screen.
    if (!m || !data || !set || !panel) return;
    // The stand and the hangar share one layer and their cameras the same depth, so the shop's
    // side is switched off before the hangar's is switched on.
    if (m->shopGUI) m->shopGUI->SetActive(false);
    if (m->shopObj) m->shopObj->SetActive(false);
    if (m->shopCamera) m->shopCamera->gameObject().SetActive(false);
    // Removes a turntable left by an earlier Open that was not closed, so there are never two in
    // the set.
    if (turntable_) engine::Engine::Current().DestroyImmediate(&turntable_->gameObject());

    // Everything up to EndConstruction is one bracket: the controller is added first, but its
    // planes, its settings and the saved index follow only afterwards.
    engine::Engine::Current().BeginConstruction();
    GameObject& table = Node(&set->transform(), "Turntable", Vector3(0.0f));
    auto& controller = table.AddComponent<CharacterSelectionController>();
    controller.m_RotateSpeed = 40.0f;
    // The time of a slide is spacing over speed, here 4.5 / 8 or about 0.56 s, so a change to
    // m_Spacing changes it too.
    controller.m_MovementSpeed = 8.0f;  // a half-second slide
    controller.m_Spacing = 4.5f;
    // The same z as the pedestal block of the hangar set; move the two together.
    controller.m_ZoomZ = -3.0f;
    // The planes are added in the order of their numbers, so a position in m_Characters is also
    // the number in the id. FlyThis and Update rely on that when they turn the index back into
    // "Plane_N".
    for (int i = 0; i < StaticConfig::PLANE_COUNT; ++i) {
      std::string id = "Plane_" + std::to_string(i);
      GameObject& model = Node(&table.transform(), "HangarPlane", Vector3(0.0f));
      GameObject& mesh = Child(model, "Model");
      mesh.transform().SetLocalEulerAngles(Vector3(-10.0f, 150.0f, 0.0f));  // nose towards the viewer
      auto skin = SkinMaterial(id);
      // A cost of -1 marks a plane the player already owns. The shade is decided once per Open,
      // which is enough because the hangar itself sells nothing.
      if (data->GetPlaneCost(id) != -1)
        skin->SetColor(Color(0.45f, 0.45f, 0.5f, 1.0f));  // locked: in the shade
      FighterModel(mesh, skin);
      controller.m_Characters.emplace_back(&model);
    }
    // Runs after the loop, because the layer given to the set when it was built does not pass to
    // objects added later.
    SetLayer(table.transform(), shopLayer);
    // The turntable opens where the player's plane is.
    engine::Preferences::SetInt(controller.savedIndexKey, IndexOf(data->GetSelectedPlane()));
    // Ends the bracket only once the planes and the saved index are in place, so the controller
    // does not begin with an empty row or an old index.
    engine::Engine::Current().EndConstruction();
    turntable_ = &controller;
    set->SetActive(true);
    panel->SetActive(true);
    // The keys Update computes are never negative, so -1 makes it write the texts on its next run.
    shown_ = -1;
  }

  // Each piece is tested, so calling it on a hangar that was never opened does no harm. It brings
  // no other screen up; that is left to Back.
  void Close() {
    if (turntable_) engine::Engine::Current().DestroyImmediate(&turntable_->gameObject());
    if (set) set->SetActive(false);
    if (panel) panel->SetActive(false);
  }

  // Turns none of the shop's objects back on by itself: the panel, stand and camera that Open hid
  // are left to ShowGUI.
  void Back() {
    Close();
    if (MenuGUIManager* m = menu.get()) m->ShowGUI(GUIState::Shop);
  }

  void FlyThis() {
    CharacterSelectionController* t = turntable_.get();
    DataManager* data = DataManager::instance.get();
    // Ignored while the turntable has its movement locked, so no index is stored in the middle of
    // a slide.
    if (!t || !data || t->lockMovement) return;
    t->SaveSelection();
    std::string id = "Plane_" + std::to_string(t->GetSelectedObjectIndex());
    // The fly button is hidden for a locked plane, but Enter and the south button still get here,
    // so ownership has to be checked again.
    if (data->GetPlaneCost(id) == -1) data->SetSelectedPlane(id);
    engine::Preferences::Save();
    shown_ = -1;
  }

  // `direction` is -1 for the left arrow and 1 for the right one; without a turntable the press is
  // dropped.
  void Slide(int direction) {
    if (CharacterSelectionController* t = turntable_.get()) t->TryMove(direction);
  }

  void Update() override {
    if (!panel || !panel->activeInHierarchy()) return;
    if (Input::GetKeyDown(KeyCode::Escape) || Input::GetGamepadButtonDown(engine::GamepadButton::East)) {
      Back();
      // Back has just destroyed the turntable, so nothing below may run in this frame.
      return;
    }
    if (Input::GetKeyDown(KeyCode::Return) || Input::GetGamepadButtonDown(engine::GamepadButton::South))
      FlyThis();
    CharacterSelectionController* t = turntable_.get();
    DataManager* data = DataManager::instance.get();
    if (!t || !data) return;
    int index = t->GetSelectedObjectIndex();
    std::string id = "Plane_" + std::to_string(index);
    bool owned = data->GetPlaneCost(id) == -1, selected = data->GetSelectedPlane() == id;
    // Packs the three facts into one number: the low two bits hold owned and selected, the rest
    // the index. Plane 3, owned and selected, gives 12 + 1 + 2 = 15, and plane 4 with neither
    // gives 16, so no two states collide.
    int key = index * 4 + (owned ? 1 : 0) + (selected ? 2 : 0);
    if (key == shown_) return;
    shown_ = key;
    if (planeName) planeName->text = "FIGHTER " + std::to_string(index + 1) + " OF 10";
    if (status) {
      status->text = selected ? "YOU FLY THIS PLANE" : owned ? "OWNED" : "LOCKED - BUY IT IN THE SHOP";
      status->color = selected ? kSelectedColor : owned ? kOwned : kLocked;
    }
    // Hidden for the plane already flown as well as for a locked one, since pressing it would
    // change nothing in either case.
    if (flyButton) flyButton->gameObject().SetActive(owned && !selected);
  }

 private:
  engine::Ref<CharacterSelectionController> turntable_;
  int shown_ = -1;
};

// The main menu's picture of the plane the player flies, turning in a corner; it follows the selection.
class PlanePreview : public engine::Component {
 public:
  engine::Ref<MenuGUIManager> menu;
  engine::Ref<engine::Camera> camera;
  engine::Ref<engine::MeshRenderer> model;
  engine::Ref<GameObject> frame;  // the card behind the picture, on the main menu panel

  void LateUpdate() override {
    MenuGUIManager* m = menu.get();
    // The picture is painted by a camera and not by the canvas, so hiding the menu panel would not
    // remove it; the camera has to be switched off along with the card.
    bool visible =
        m && m->mainMenuGUI && m->mainMenuGUI->activeInHierarchy() && frame && frame->activeInHierarchy();
    if (engine::Camera* c = camera.get()) {
      if (c->enabled() != visible) c->SetEnabled(visible);
      if (visible) {
        // The card's place on the screen, as a viewport.
        engine::Rect r = frame->GetComponent<ui::RectTransform>()->screenRect();
        // At least 1, so that a window with no size does not lead to a division by zero below.
        float w = static_cast<float>(std::max(1, engine::Screen::width()));
        float h = static_cast<float>(std::max(1, engine::Screen::height()));
        // Pixels become fractions of the screen: a card 300 wide on a screen of 1200 gives a width
        // of 0.25. It is worked out every frame, so the picture stays on its card when the window
        // is resized.
        c->rect = engine::Vector4(r.x / w, r.y / h, r.width / w, r.height / h);
      }
    }
    if (!visible) return;
    if (DataManager* data = DataManager::instance.get()) {
      std::string id = data->GetSelectedPlane();
      // The model is part of the test so that an id is not marked as shown before there is a
      // renderer to carry its texture.
      if (id != shownId_ && model) {
        shownId_ = id;
        // Changing the shared material is fine here because BuildShopScreen made this skin for the
        // preview alone.
        model->sharedMaterial()->SetMainTexture(ScriptUtility::LoadPlaneTextureByName(id));
      }
    }
    // Unscaled time keeps the plane turning when game time is slowed or stopped. At 35 degrees a
    // second a full turn takes a little over ten seconds.
    if (model)
      model->transform().Rotate(Vector3(0.0f, 1.0f, 0.0f), 35.0f * engine::Time::unscaledDeltaTime(),
                                engine::Space::World);
  }

 private:
  std::string shownId_;
};

// The mask holds a single bit, so the camera films one layer and nothing else; layer 12 gives 1u
// << 12 = 4096. The stand and the hangar share a layer, and what separates them is distance: their
// origins are 300 apart and the view ends at 80. The depth is left to the caller.
engine::Camera& SetCamera(GameObject& go, int layer, const Color& background) {
  auto& camera = go.AddComponent<engine::Camera>();
  camera.fieldOfView = 40.0f;
  camera.nearClipPlane = 0.3f;
  camera.farClipPlane = 80.0f;
  camera.cullingMask = 1u << layer;
  camera.backgroundColor = background;
  return camera;
}

// The mask keeps the light off other layers, but it cannot tell the stand from the hangar, which
// share one. `euler` is a world rotation, whatever the parent's own.
void Light(GameObject& parent, int layer, const Vector3& euler, float intensity) {
  GameObject& go = Node(&parent.transform(), "Light", Vector3(0.0f));
  go.transform().SetEulerAngles(euler);
  auto& light = go.AddComponent<engine::Light>();
  light.intensity = intensity;
  light.color = Color(1.0f, 0.96f, 0.9f, 1.0f);
  light.cullingMask = 1u << layer;
}

GameObject& Block(GameObject& parent, const Vector3& localPosition, const Vector3& scale, const Color& color,
                  int layer) {
  GameObject& go = engine::render::CreatePrimitive(engine::PrimitiveType::Cube, color, "Block");
  go.transform().SetParent(&parent.transform(), false);
  go.transform().SetLocalPosition(localPosition);
  go.transform().SetLocalScale(scale);
  go.layer = layer;
  return go;
}

// Bakes the glyphs of every text below `root` at the size the screen draws them, so that showing a button for
// the first time (buy, select) costs no frame of the shop a glyph bake.
void BakeGlyphs(engine::Transform& root, float scale) {
  // Passing true takes in inactive objects as well, which matters because the hangar's panel is
  // already hidden when its glyphs are baked.
  for (ui::Text* t : root.gameObject().GetComponentsInChildren<ui::Text>(true)) t->BakeAtlases(scale);
}

}  // namespace

// The order matters: the layers and the plane template come before the sets that use them, and the
// hangar before the shop button that opens it.
void BuildShopScreen(MenuGUIManager& menu, engine::Transform& canvas) {
  engine::Engine& engine = engine::Engine::Current();
  const int shopLayer = RegisteredLayer(12, kShopLayer);
  const int previewLayer = RegisteredLayer(13, kPreviewLayer);
  // Registered only once per engine, so building the menu again does not register the template a
  // second time.
  if (!engine.HasTemplate(kShopPlaneTemplate)) engine.RegisterTemplate(kShopPlaneTemplate, BuildShopPlane);
  // Clears just these two bits and leaves the rest of the menu camera's mask alone, so the menu's
  // own view does not draw the shop or the preview.
  if (engine::Camera* c = menu.menuCamera.get())
    c->cullingMask &= ~((1u << shopLayer) | (1u << previewLayer));
  menu.shopAmbientIntensity = 1.5f;
  menu.shopAmbientColor = Color(0.3f, 0.32f, 0.38f, 1.0f);

  // --- The stand: the row of fighters, the display spot on its pedestal, a floor, a light and the camera.
  GameObject& stand = Node(nullptr, "ShopStand", kStandOrigin);
  Block(stand, Vector3(0.0f, -1.3f, 4.0f), Vector3(80.0f, 0.2f, 30.0f), Color(0.09f, 0.11f, 0.15f, 1.0f),
        shopLayer);
  Block(stand, Vector3(0.0f, -0.55f, 3.5f), Vector3(80.0f, 0.12f, 1.4f), Color(0.18f, 0.22f, 0.3f, 1.0f),
        shopLayer);
  // The pedestal stands exactly on the floor: its underside is at -0.95 - 0.25 = -1.2, and the
  // floor's top at -1.3 + 0.1 = -1.2.
  Block(stand, Vector3(0.0f, -0.95f, 0.0f), Vector3(3.6f, 0.5f, 3.6f), Color(0.45f, 0.32f, 0.12f, 1.0f),
        shopLayer);
  Light(stand, shopLayer, Vector3(48.0f, -35.0f, 0.0f), 1.3f);
  // Shares z = 3.5 with the long shelf block above, so the waiting planes line up over it.
  GameObject& row = Node(&stand.transform(), "Row", Vector3(0.0f, 0.1f, 3.5f));
  GameObject& spot = Node(&stand.transform(), "DisplaySpot", Vector3(0.0f, 0.5f, 0.0f));
  // Built directly and not from the template, because BuildShopPlane leaves targetBigPos and
  // itemMat unset. This element gets both before the carousel takes it as its initial item.
  GameObject& first = BuildShopPlane();
  auto* element = first.GetComponent<ItemScrollingElement>();
  element->targetBigPos = &spot.transform();
  element->itemMat = engine::Material::Create("Lit");
  element->itemMat->name = "ShopPlane";
  first.transform().SetParent(&row.transform(), false);
  auto& carousel = stand.AddComponent<ItemsScrollingScreen>();
  carousel.scrollRoot = &row.transform();
  carousel.initialItem = element;
  carousel.itemTemplate = kShopPlaneTemplate;
  carousel.itemsCount = StaticConfig::PLANE_COUNT;
  auto& shop = stand.AddComponent<ShopManager>();
  SetLayer(stand.transform(), shopLayer);

  // A root object and not a child of the stand, as the menu holds the two separately and each is
  // switched by itself.
  GameObject& shopCam = Node(nullptr, "ShopCamera", kStandOrigin + Vector3(0.0f, 3.4f, -10.0f));
  shopCam.transform().LookAt(kStandOrigin + Vector3(0.0f, 0.0f, 1.5f));
  engine::Camera& shopCamera = SetCamera(shopCam, shopLayer, Color(0.07f, 0.09f, 0.13f, 1.0f));
  shopCamera.depth = 1.0f;
  menu.shopObj = &stand;
  menu.shopCamera = &shopCamera;

  // --- The shop's panel.
  GameObject& panel = MakeFullScreen(canvas, "ShopGUI");
  menu.shopGUI = &panel;
  engine::Transform& p = panel.transform();
  // The button callbacks outlive this function, so they capture these pointers by value. The menu
  // and the ShopManager must therefore live as long as the panel's buttons.
  MenuGUIManager* m = &menu;
  ShopManager* s = &shop;
  menu.btnBack = &MakeButton(
      p, "Back", "BACK", {0.0f, 1.0f}, {24.0f, -20.0f}, {200.0f, 80.0f},
      [m] { m->ShowGUI(GUIState::MainMenu); }, kButton, "Icon_Back");
  // Left, beside the back button: the menu's credits line takes the top right.
  MakeLabel(p, "Title", "PLANE SHOP", {0.0f, 1.0f}, {250.0f, -18.0f}, {520.0f, 80.0f}, 58.0f,
            ui::TextAnchor::MiddleLeft, true, kAccent);
  // The credits line is the menu's player-info panel, shown over the shop too.
  ui::Text& name = MakeLabel(p, "PlaneName", "", {0.5f, 1.0f}, {0.0f, -100.0f}, {600.0f, 50.0f}, 34.0f,
                             ui::TextAnchor::MiddleCenter, true);
  ui::Text& status = MakeLabel(p, "Status", "", {0.5f, 1.0f}, {0.0f, -146.0f}, {600.0f, 44.0f}, 32.0f,
                               ui::TextAnchor::MiddleCenter, true);
  name.outline = status.outline = true;

  // The carousel is looked up at each press and not now, so ShopManager must have its
  // itemsScrolling by the time an arrow can be clicked.
  ui::Button& previous = MakeIconButton(p, "PreviousPlane", "Icon_Left", {0.0f, 0.5f}, {40.0f, 40.0f}, 120.0f,
                                        [s] { s->itemsScrolling->StepItems(-1); });
  ui::Button& next = MakeIconButton(p, "NextPlane", "Icon_Right", {1.0f, 0.5f}, {-40.0f, 40.0f}, 120.0f,
                                    [s] { s->itemsScrolling->StepItems(1); });

  // Select, Selected and Unlock lie on the same spot with the same size. They are three states of
  // one button, and the menu gets all three so that it can show the one that fits.
  const Vector2 actionAt{0.0f, 40.0f}, actionSize{380.0f, 104.0f};
  ui::Button& select = MakeButton(
      p, "Select", "SELECT", {0.5f, 0.0f}, actionAt, actionSize, [s] { s->SelectItem(); }, kButton);
  ui::Button& selected = MakeButton(
      p, "Selected", "SELECTED", {0.5f, 0.0f}, actionAt, actionSize, [] {}, Color(0.2f, 0.55f, 0.3f, 1.0f),
      "Icon_Star");
  // Only tells the state: it has an empty handler and takes no clicks.
  selected.interactable = false;
  // Its own caption is empty because the word BUY and the price are separate labels, one at each
  // end of the button.
  ui::Button& unlock = MakeButton(
      p, "Unlock", "", {0.5f, 0.0f}, actionAt, actionSize, [s] { s->UnlockItem(); }, kAccent, "Icon_Coin");
  const Color ink{0.1f, 0.1f, 0.15f, 1.0f};
  MakeLabel(unlock.gameObject().transform(), "Buy", "BUY", {0.0f, 0.5f}, {92.0f, 0.0f}, {100.0f, 60.0f},
            32.0f, ui::TextAnchor::MiddleLeft, true, ink);
  menu.txtPlanePrice = &MakeLabel(unlock.gameObject().transform(), "Price", "", {1.0f, 0.5f}, {-24.0f, 0.0f},
                                  {180.0f, 60.0f}, 36.0f, ui::TextAnchor::MiddleRight, true, ink);
  menu.btnSelect = &select;
  menu.btnSelected = &selected;
  menu.btnUnlockPlane = &unlock;
  MakeLabel(p, "Hint", "SWIPE OR USE THE ARROWS", {0.5f, 0.0f}, {0.0f, 150.0f}, {700.0f, 36.0f}, 24.0f,
            ui::TextAnchor::MiddleCenter, false, Color(0.75f, 0.82f, 0.95f, 1.0f));

  auto& shopPanel = panel.AddComponent<ShopPanel>();
  shopPanel.menu = &menu;
  shopPanel.shop = &shop;
  shopPanel.planeName = &name;
  shopPanel.status = &status;
  shopPanel.previous = &previous;
  shopPanel.next = &next;

  // --- The hangar: its set (camera, stand, light; the turntable is made on opening) and its panel.
  GameObject& hangarSet = Node(nullptr, "HangarSet", kHangarOrigin);
  Block(hangarSet, Vector3(0.0f, -1.2f, 0.0f), Vector3(90.0f, 0.2f, 30.0f), Color(0.22f, 0.2f, 0.18f, 1.0f),
        shopLayer);
  // Its underside at -0.9 - 0.2 = -1.1 meets the top of the hangar's floor at -1.2 + 0.1 = -1.1.
  Block(hangarSet, Vector3(0.0f, -0.9f, -3.0f), Vector3(4.0f, 0.4f, 4.0f), Color(0.45f, 0.32f, 0.12f, 1.0f),
        shopLayer);
  Light(hangarSet, shopLayer, Vector3(40.0f, 25.0f, 0.0f), 1.3f);
  GameObject& hangarCam = Node(&hangarSet.transform(), "HangarCamera", Vector3(0.0f, 3.2f, -13.0f));
  hangarCam.transform().LookAt(kHangarOrigin + Vector3(0.0f, 0.0f, -2.0f));
  SetCamera(hangarCam, shopLayer, Color(0.13f, 0.11f, 0.1f, 1.0f)).depth = 1.0f;
  SetLayer(hangarSet.transform(), shopLayer);

  GameObject& hangarPanel = MakeFullScreen(canvas, "HangarGUI");
  auto& hangar = hangarPanel.AddComponent<HangarView>();
  hangar.menu = &menu;
  hangar.set = &hangarSet;
  hangar.panel = &hangarPanel;
  hangar.shopLayer = shopLayer;
  // HangarView sits on the hangar's own panel, so it lives as long as the buttons there that
  // capture `h`.
  HangarView* h = &hangar;
  engine::Transform& hp = hangarPanel.transform();
  MakeButton(
      hp, "Back", "SHOP", {0.0f, 1.0f}, {24.0f, -20.0f}, {200.0f, 80.0f}, [h] { h->Back(); }, kButton,
      "Icon_Back");
  MakeLabel(hp, "Title", "HANGAR", {0.5f, 1.0f}, {0.0f, -18.0f}, {600.0f, 80.0f}, 58.0f,
            ui::TextAnchor::MiddleCenter, true, kAccent);
  hangar.planeName = &MakeLabel(hp, "PlaneName", "", {0.5f, 1.0f}, {0.0f, -100.0f}, {600.0f, 50.0f}, 34.0f,
                                ui::TextAnchor::MiddleCenter, true);
  hangar.status = &MakeLabel(hp, "Status", "", {0.5f, 1.0f}, {0.0f, -146.0f}, {800.0f, 44.0f}, 30.0f,
                             ui::TextAnchor::MiddleCenter, true);
  MakeIconButton(hp, "Left", "Icon_Left", {0.0f, 0.5f}, {40.0f, 40.0f}, 120.0f, [h] { h->Slide(-1); });
  MakeIconButton(hp, "Right", "Icon_Right", {1.0f, 0.5f}, {-40.0f, 40.0f}, 120.0f, [h] { h->Slide(1); });
  hangar.flyButton = &MakeButton(
      hp, "FlyThis", "FLY THIS PLANE", {0.5f, 0.0f}, actionAt, {440.0f, 104.0f}, [h] { h->FlyThis(); },
      kButton);
  // Hidden only once everything is wired. The hangar's camera is a child of the set, so this also
  // stops it from filming until Open.
  hangarSet.SetActive(false);
  hangarPanel.SetActive(false);
  MakeButton(
      p, "Hangar", "HANGAR", {0.0f, 0.0f}, {40.0f, 40.0f}, {240.0f, 90.0f}, [h] { h->Open(); }, kButton);
  // The H key and the button share Open, so both ways in hide the shop and build the turntable
  // alike.
  shopPanel.openHangar = [h] { h->Open(); };

  // The not-enough-credits popup is the menu's own, over every screen.

  if (ui::Canvas* c = canvas.gameObject().GetComponent<ui::Canvas>()) {
    // The glyphs are baked for the screen's size at this moment, using the canvas's own scale rule
    // so that they match what it will draw.
    float scale = c->ScaleFactorFor(engine::Screen::width(), engine::Screen::height());
    BakeGlyphs(p, scale);
    BakeGlyphs(hp, scale);
  }

  // --- The main menu's preview of the plane the player flies.
  if (GameObject* main = menu.mainMenuGUI.get()) {
    engine::Transform& mt = main->transform();
    ui::Image& card = MakePanel(mt, "PlanePreview", {1.0f, 1.0f}, {-30.0f, -92.0f}, {300.0f, 170.0f},
                                Color(0.0f, 0.0f, 0.0f, 0.0f));  // the preview camera paints it
    MakeLabel(card.gameObject().transform(), "Caption", "YOUR PLANE", {0.5f, 0.0f}, {0.0f, 4.0f},
              {280.0f, 30.0f}, 24.0f, ui::TextAnchor::MiddleCenter, true, kAccent);
    GameObject& previewSet = Node(nullptr, "PlanePreviewSet", kPreviewOrigin);
    Light(previewSet, previewLayer, Vector3(45.0f, -30.0f, 0.0f), 1.5f);
    GameObject& previewCam = Node(&previewSet.transform(), "PreviewCamera", Vector3(0.0f, 1.9f, -4.8f));
    previewCam.transform().LookAt(kPreviewOrigin);
    engine::Camera& camera = SetCamera(previewCam, previewLayer, Color(0.1f, 0.18f, 0.3f, 1.0f));
    // Above the shop and hangar cameras' 1, and drawn only inside the card's viewport, which
    // PlanePreview sets.
    camera.depth = 2.0f;
    GameObject& model = Node(&previewSet.transform(), "Model", Vector3(0.0f));
    // Only a starting skin: PlanePreview puts on the selected plane's texture the first time the
    // card is visible.
    auto skin = SkinMaterial(StaticConfig::INIT_PLANE_ID);
    engine::MeshRenderer& renderer = FighterModel(model, skin);
    // Comes after the model is built, or the preview's camera, which films this layer alone, would
    // show an empty card.
    SetLayer(previewSet.transform(), previewLayer);
    auto& preview = previewSet.AddComponent<PlanePreview>();
    preview.menu = &menu;
    preview.camera = &camera;
    preview.model = &renderer;
    preview.frame = &card.gameObject();
  }
}

}  // namespace tidewing
