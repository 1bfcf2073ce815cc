// A menu with the plane shop: the progress store, the sound, the menu manager with the shop's buttons and
// popup, and the carousel of ten planes on its stand.
#pragma once

#include <string>

#include "../game_fixture.h"
#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/io/io.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/audio/audio_manager.h"
#include "game/core/data_manager.h"
#include "game/menu/menu_gui_manager.h"
#include "game/menu/shop_manager.h"
#include "game/services/services.h"

namespace tidewing::testing {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

// Builds a plane shop in code and drives it with injected input. Launch creates the managers, the
// menu and the stand, wires them together, and then runs one frame in which the shop builds its
// row; the wiring has to be complete before that frame. One plane made here is the carousel's
// initial item, and the same function serves as the template for further ones. The gesture helpers
// inject an input and run a frame, so a test can look at the state after every step. The pointers
// kept by the fixture belong to the current engine's scene and are set again by each launch.
inline GameObject& MakeTestShopPlane() {
  GameObject& go = GameObject::Create("ShopPlane");
  go.AddComponent<ItemScrollingElement>();
  GameObject& model = GameObject::Create("Model");
  model.transform().SetParent(&go.transform(), false);
  model.AddComponent<engine::MeshFilter>();
  model.AddComponent<engine::MeshRenderer>();
  return go;
}

class ShopFixture : public GameFixture {
 protected:
  // The base goes first: it points the data folder at the temporary directory and creates the
  // engine that Launch needs.
  void SetUp() override {
    GameFixture::SetUp();
    Launch();
  }

  // One launch of the menu: managers, menu manager, shop, first frame.
  void Launch() {
    // Registered on every launch, because a relaunch replaces the engine. The name must match the
    // carousel's itemTemplate below.
    engine->RegisterTemplate("TestShopPlane", []() -> GameObject& { return MakeTestShopPlane(); });
    GameObject::Create("_GameServices").AddComponent<GameServicesManager>();
    GameObject::Create("_Admob").AddComponent<AdmobManager>();
    GameObject::Create("_Data").AddComponent<DataManager>();
    GameObject& sound = GameObject::Create("_AudioManager");
    // Neither source plays by itself, so a test hears only what the code under test starts.
    sound.AddComponent<engine::AudioSource>().playOnAwake = false;
    sound.AddComponent<engine::AudioSource>().playOnAwake = false;
    audio = &sound.AddComponent<AudioManager>();
    // The clips need different names: LastEffect tells them apart by name alone.
    audio->buySuccess = Tone("BuySuccess");
    audio->errorMessage = Tone("ErrorMessage");

    GameObject& menuGo = GameObject::Create("Menu");
    menu = &menuGo.AddComponent<MenuGUIManager>();
    menu->btnSelect = &Button("Select");
    menu->btnSelected = &Button("Selected");
    menu->btnUnlockPlane = &Button("Unlock");
    menu->txtPlanePrice = &Label("Price");
    menu->txtTotalCredits = &Label("Credits");
    menu->txtUnlockErrorMsg = &Label("ErrorText");
    menu->popupError = &GameObject::Create("PopupError");

    GameObject& stand = GameObject::Create("ShopStand");
    GameObject& row = GameObject::Create("Row");
    row.transform().SetParent(&stand.transform(), false);
    GameObject& spot = GameObject::Create("DisplaySpot");
    spot.transform().SetParent(&stand.transform(), false);
    spot.transform().SetLocalPosition(kSpot);
    displaySpot = &spot.transform();
    GameObject& first = MakeTestShopPlane();
    auto* element = first.GetComponent<ItemScrollingElement>();
    // The display spot and the material are set on this first plane only; MakeTestShopPlane leaves
    // them unset.
    element->targetBigPos = &spot.transform();
    element->itemMat = engine::Material::Create("Lit");
    menu->shopObj = &stand;

    carousel = &stand.AddComponent<ItemsScrollingScreen>();
    carousel->scrollRoot = &row.transform();
    carousel->initialItem = element;
    carousel->itemTemplate = "TestShopPlane";
    shop = &stand.AddComponent<ShopManager>();
    engine->Frame();  // Awake and Start: the shop builds its row
  }

  // Relaunch closes the preferences but keeps the data folder, so saved progress carries over.
  // References a test took from the old scene are dead after this.
  void RelaunchMenu() {
    Relaunch();
    Launch();
  }

  engine::ui::Button& Button(const char* name) {
    return GameObject::Create(name).AddComponent<engine::ui::Button>();
  }
  engine::ui::Text& Label(const char* name) {
    return GameObject::Create(name).AddComponent<engine::ui::Text>();
  }
  static std::shared_ptr<engine::AudioClip> Tone(const char* name) {
    // 4410 samples at 44100 a second: a tenth of a second of sound at a constant level.
    return engine::AudioClip::Create(name, std::vector<int16_t>(4410, 2000), 1, 44100);
  }

  engine::InputState& In() { return engine::Input::state(); }
  DataManager& data() { return *DataManager::instance; }
  float RootX() const { return carousel->RootX(); }
  // Moves the row directly, without input and without running a frame.
  void SetRootX(float x) { carousel->scrollRoot->SetLocalPosition(Vector3(x, 0.0f, 0.0f)); }
  // The index is not checked: it must be from 0 to one less than the size of listItems.
  ItemScrollingElement& Element(int i) { return *carousel->listItems[static_cast<size_t>(i)]; }
  // Empty when no plane is selected.
  std::string Centred() const { return carousel->SelectedItem() ? carousel->SelectedItem()->id : ""; }
  // Reads the object's own active flag, which is enough for the buttons made here, as they have no
  // parent. The pointer must not be null.
  bool Shown(const engine::Component* c) const { return c->gameObject().activeSelf(); }
  // The clip the sound effects started last.
  std::string LastEffect() const {
    // With two channels, the one after the next is also the one used before it: a next index of 0
    // gives 1, and 1 gives 0. With more channels this step would land elsewhere.
    size_t i = static_cast<size_t>(audio->nextSoundEffectsAudioIndex + 1) % audio->soundEffectsAudio.size();
    engine::AudioSource* s = audio->soundEffectsAudio[i].get();
    return s && s->clip ? s->clip->name() : "";
  }

  // Pointer gestures, one frame per step.
  void MouseDown(float x) {
    // All pointer steps share the height 360, so a drag is purely horizontal.
    In().InjectMouseButton(engine::kMouseLeft, true, Vector2(x, 360.0f));
    engine->Frame();
  }
  void MouseTo(float x) {
    // Leaves the button as it is: between MouseDown and MouseUp this is a drag, otherwise a plain
    // move.
    In().InjectMouseMove(Vector2(x, 360.0f));
    engine->Frame();
  }
  void MouseUp(float x) {
    In().InjectMouseButton(engine::kMouseLeft, false, Vector2(x, 360.0f));
    engine->Frame();
  }
  // Takes two frames and leaves the key up, so the next tap is a new press.
  void Tap(engine::KeyCode key) {
    In().InjectKey(key, true);
    engine->Frame();
    In().InjectKey(key, false);
    engine->Frame();
  }

  static constexpr Vector3 kSpot{0.0f, 1.5f, -3.0f};
  // Not owned: these are null before the first Launch and valid only as long as the engine that
  // holds the objects.
  AudioManager* audio = nullptr;
  MenuGUIManager* menu = nullptr;
  ItemsScrollingScreen* carousel = nullptr;
  ShopManager* shop = nullptr;
  engine::Transform* displaySpot = nullptr;
};

}  // namespace tidewing::testing
