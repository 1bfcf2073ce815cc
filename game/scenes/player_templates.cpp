// The player's side of a level: the plane "PlayerPlane", the level camera "LevelCamera" and the on-screen controls
// "InputControls".
#include <memory>

#include "engine/io/resources.h"
#include "engine/kit/kit.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/combat/dpad_joystick.h"
#include "game/combat/input_controller.h"
#include "game/combat/plane_controller.h"
#include "game/combat/player_damage_manager.h"
#include "game/core/static_config.h"
#include "game/fx/camera_mode_switch.h"
#include "game/fx/cameras.h"
#include "game/scenes/templates.h"
#include "game/weapons/weapon_system.h"

namespace tidewing {

using engine::Color;
using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

namespace {

// Flight tuning. The level camera shows about 20 x 12 units around the plane, the enemies fly at 30 (50 when
// far), so the plane is about as fast as they are and turns much tighter: at full stick it turns 120 degrees a
// second, a circle of about 11 units that stays on screen, and it banks to about 57 degrees.
constexpr float kSpeed = 24.0f;
constexpr float kRotSpeed = 120.0f;
constexpr float kMaxUpangle = 30.0f;
// The gauge: 5 s of boost from empty overheats it (it fills by 1/s and drains by energyMax / 5 = 0.5/s), a
// manoeuvre costs 1.5, two in quick succession overheat it; overheated, it takes 5 s to drain.
constexpr float kEnergyMax = 2.5f;
// After a manoeuvre the braking fades within about 0.4 s, the nose comes down within about 0.5 s, and the plane
// sinks back to its flight level at up to 20 units a second: a pop-up of about 13 units and 1.2 s in all.
constexpr float kDownSpeedRecovery = 10.0f;
constexpr float kBodyPitchRecovery = 6.0f;
constexpr float kFlightLevelReturn = 3.0f;
// The model's resting pitch on `planeBody`; the mesh sits on a child turned back by as much, so it looks level.
constexpr float kBodyRestPitch = 90.0f;

int LayerOf(const char* name) {
  int layer = engine::Layers::NameToLayer(name);
  return layer < 0 ? 0 : layer;
}

GameObject& Child(GameObject& parent, const char* name, const Vector3& localPosition) {
  GameObject& o = GameObject::Create(name);
  o.transform().SetParent(&parent.transform(), false);
  o.transform().SetLocalPosition(localPosition);
  o.layer = parent.layer;
  o.tag = parent.tag;
  return o;
}

GameObject& BuildPlayerPlane() {
  engine::render::RegisterResourceLoaders();
  GameObject& root = GameObject::Create("PlayerPlane");
  root.tag = StaticConfig::PLAYER_TAG;
  root.layer = LayerOf(StaticConfig::PLAYER_LAYER);

  // Moved only through its velocity; the controller turns it.
  auto& body = root.AddComponent<engine::Rigidbody>();
  body.useGravity = false;
  body.freezeRotation = true;
  body.drag = 0.0f;
  auto& volume = root.AddComponent<engine::BoxCollider>();
  volume.isTrigger = true;
  volume.size = Vector3(2.4f, 0.6f, 2.6f);  // inside the model's 3.2 x 3.0: near misses stay misses

  SetUpPlayerDamage(root.AddComponent<PlayerDamageManager>());
  auto& gun = root.AddComponent<WeaponSystem>();
  SetUpPlayerGun(gun, Child(root, "GunLeft", Vector3(-0.45f, 0.0f, 1.3f)).transform(),
                 Child(root, "GunRight", Vector3(0.45f, 0.0f, 1.3f)).transform());

  // What the enemies pursue and evade: its velocity is measured from the plane's movement.
  auto& vehicle = root.AddComponent<engine::Vehicle>();
  vehicle.radius = 1.5f;
  vehicle.maxSpeed = kSpeed * 2.0f + 15.0f;
  vehicle.maxForce = 60.0f;

  GameObject& planeBody = Child(root, "PlaneBody", Vector3(0.0f));
  planeBody.transform().SetLocalEulerAngles(Vector3(kBodyRestPitch, 0.0f, 0.0f));
  GameObject& model = Child(planeBody, "Model", Vector3(0.0f));
  model.transform().SetLocalEulerAngles(Vector3(-kBodyRestPitch, 0.0f, 0.0f));
  model.AddComponent<engine::MeshFilter>().SetSharedMesh(engine::Resources::Load<engine::Mesh>("Models/Fighter"));
  auto normalMat = engine::Material::Create("Lit");
  normalMat->name = "PlaneNormal";
  normalMat->SetMainTexture(engine::Resources::Load<engine::Texture>(std::string("PlaneTextures/") +
                                                                     StaticConfig::INIT_PLANE_ID));
  auto getHitMat = engine::Material::Copy(*normalMat);
  getHitMat->name = "PlaneGetHit";
  getHitMat->SetColor(Color(1.8f, 0.75f, 0.65f, 1.0f));  // a hot flash over the same skin
  model.AddComponent<engine::MeshRenderer>().SetSharedMaterial(normalMat);

  auto& plane = root.AddComponent<PlaneController>();
  plane.planeBody = &planeBody;
  plane.speed = kSpeed;
  plane.rotSpeed = kRotSpeed;
  plane.maxUpangle = kMaxUpangle;
  plane.energyMax = kEnergyMax;
  plane.energy = 0.0f;
  plane.weaponSystem = &gun;
  plane.normalMat = normalMat;
  plane.getHitMat = getHitMat;
  plane.downSpeedRecovery = kDownSpeedRecovery;
  plane.bodyPitchRecovery = kBodyPitchRecovery;
  plane.flightLevelReturn = kFlightLevelReturn;
  return root;
}

GameObject& BuildLevelCamera() {
  // The rig is what the controller moves; the Camera sits on a child so that a shake of its local position
  // survives the follow.
  GameObject& rig = GameObject::Create("LevelCamera");
  auto& follow = rig.AddComponent<MobileARPGCameraController>();
  follow.startingDistance = 11.0f;
  follow.minDistance = 6.0f;
  follow.maxDistance = 20.0f;
  follow.zoomSpeed = 12.0f;
  follow.camXAngle = 50.0f;
  follow.targetHeight = 1.0f;
  follow.fadeObjects = true;
  follow.layersToTransparent = {LayerOf(StaticConfig::BUILDING_COLLIDER_LAYER)};
  follow.alpha = 0.3f;

  GameObject& cameraObject = GameObject::Create("MainCamera");
  cameraObject.tag = "MainCamera";
  cameraObject.transform().SetParent(&rig.transform(), false);
  auto& camera = cameraObject.AddComponent<engine::Camera>();
  camera.fieldOfView = 60.0f;
  camera.nearClipPlane = 0.3f;
  camera.farClipPlane = 600.0f;

  auto& modes = rig.AddComponent<CameraModeSwitch>();
  modes.cameraTransform = &cameraObject.transform();
  return rig;
}

engine::ui::Image& Icon(engine::Transform& parent, const char* sprite, float inset) {
  auto& icon = engine::ui::CreateImage(parent, "Icon", engine::ui::LoadSprite(sprite));
  icon.rectTransform().Stretch(inset);
  icon.raycastTarget = false;
  return icon;
}

GameObject& BuildInputControls() {
  namespace ui = engine::ui;
  InputController::RegisterControls();

  // Its own canvas, under the HUD's, so that popups over the controls take the touches.
  GameObject& root = ui::CreateCanvas("InputControls");
  root.GetComponent<ui::Canvas>()->sortingOrder = -10;
  auto& input = root.AddComponent<InputController>();
  input.boostHoldTime = 0.5f;
  input.manoeuvreTime = 0.3f;

  // Left thumb: the steering stick, with the arrows that light at full lock.
  ui::TouchStick& stick =
      ui::CreateTouchStick(root.transform(), "Stick", ui::LoadSprite("UI/StickBase"), ui::LoadSprite("UI/StickKnob"));
  stick.GetComponent<ui::RectTransform>()->Place(Vector2(0.0f, 0.0f), Vector2(56.0f, 44.0f), Vector2(250.0f, 250.0f));
  stick.deadZone = 0.08f;
  if (ui::RectTransform* knob = stick.knob.get()) knob->sizeDelta = Vector2(112.0f, 112.0f);
  auto& dpad = stick.gameObject().AddComponent<DPadJoyStick>();
  ui::Image& left = ui::CreateImage(stick.transform(), "ArrowLeft", ui::LoadSprite("UI/Icon_Left"));
  left.rectTransform().Place(Vector2(0.0f, 0.5f), Vector2(8.0f, 0.0f), Vector2(54.0f, 54.0f));
  left.raycastTarget = false;
  ui::Image& right = ui::CreateImage(stick.transform(), "ArrowRight", ui::LoadSprite("UI/Icon_Right"));
  right.rectTransform().Place(Vector2(1.0f, 0.5f), Vector2(-8.0f, 0.0f), Vector2(54.0f, 54.0f));
  right.raycastTarget = false;
  dpad.arrowLeft = &left;
  dpad.arrowRight = &right;

  // Right thumb: fire where it rests, boost to its left, the manoeuvre above it.
  ui::TouchButton& fire = ui::CreateTouchButton(root.transform(), "FireButton", InputController::kFireButton,
                                                ui::LoadSprite("UI/FireButton"));
  fire.GetComponent<ui::RectTransform>()->Place(Vector2(1.0f, 0.0f), Vector2(-56.0f, 44.0f), Vector2(210.0f, 210.0f));

  ui::TouchButton& boost = ui::CreateTouchButton(root.transform(), "BoostButton", InputController::kBoostButton,
                                                 ui::LoadSprite("UI/ButtonRound"));
  boost.GetComponent<ui::RectTransform>()->Place(Vector2(1.0f, 0.0f), Vector2(-292.0f, 40.0f), Vector2(128.0f, 128.0f));
  Icon(boost.transform(), "UI/Icon_Boost", 26.0f);

  ui::TouchButton& manoeuvre = ui::CreateTouchButton(root.transform(), "ManoeuvreButton",
                                                     InputController::kManoeuvreButton, ui::LoadSprite("UI/ButtonRound"));
  manoeuvre.GetComponent<ui::RectTransform>()->Place(Vector2(1.0f, 0.0f), Vector2(-96.0f, 282.0f),
                                                     Vector2(128.0f, 128.0f));
  Icon(manoeuvre.transform(), "UI/Icon_Manoeuvre", 26.0f);
  return root;
}

}  // namespace

void RegisterPlayerTemplates(engine::Engine& engine) {
  engine.RegisterTemplate("PlayerPlane", BuildPlayerPlane);
  engine.RegisterTemplate("LevelCamera", BuildLevelCamera);
  engine.RegisterTemplate("InputControls", BuildInputControls);
}

}  // namespace tidewing
