// The player's side of a level: the plane "PlayerPlane", the level camera "LevelCamera" and the on-screen controls
// "InputControls".
#include <memory>

#include "engine/io/resources.h"
#include "engine/kit/kit.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "engine/ui/builders.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/touch_controls.h"
#include "game/combat/dpad_joystick.h"
#include "game/combat/input_controller.h"
#include "game/combat/plane_controller.h"
#include "game/combat/player_damage_manager.h"
#include "game/core/static_config.h"
#include "game/fx/camera_mode_switch.h"
#include "game/fx/cameras.h"
#include "game/scenes/flight_tuning.h"
#include "game/scenes/fx_tuning.h"
#include "game/scenes/template_builders.h"
#include "game/scenes/templates.h"
#include "game/weapons/weapon_system.h"

namespace tidewing {

using engine::Color;
using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

namespace flight = tuning::flight;

namespace {

// Builds the plane as a hierarchy. The root carries the collider, damage, gun and controller;
// PlaneBody below it is the part handed to the controller for tilting; Model below that holds the
// visible mesh and the wing-tip trails.
GameObject& BuildPlayerPlane() {
  // Moved only through its velocity; the controller turns it.
  GameObject& root = FighterRoot("PlayerPlane", StaticConfig::PLAYER_TAG, StaticConfig::PLAYER_LAYER);
  auto& volume = root.AddComponent<engine::BoxCollider>();
  // A trigger reports overlaps without pushing bodies apart, so a hit does not knock the plane off
  // its course.
  volume.isTrigger = true;
  volume.size = Vector3(2.4f, 0.6f, 2.6f);  // inside the model's 3.2 x 3.0: near misses stay misses

  SetUpPlayerDamage(root.AddComponent<PlayerDamageManager>());
  auto& gun = root.AddComponent<WeaponSystem>();
  // The muzzles mirror each other at 0.45 either side and 1.3 ahead. They hang on the root, not on
  // PlaneBody, so the visual tilt of the body does not move them.
  SetUpPlayerGun(gun, PlanePart(root, "GunLeft", Vector3(-0.45f, 0.0f, 1.3f)).transform(),
                 PlanePart(root, "GunRight", Vector3(0.45f, 0.0f, 1.3f)).transform());

  // What the enemies pursue and evade: its velocity is measured from the plane's movement.
  auto& vehicle = root.AddComponent<engine::Vehicle>();
  vehicle.radius = 1.5f;
  // Leaves headroom above the normal speed: a kSpeed of 20 would give a cap of 55.
  vehicle.maxSpeed = flight::kSpeed * 2.0f + 15.0f;
  vehicle.maxForce = 60.0f;

  GameObject& planeBody = PlanePart(root, "PlaneBody", Vector3(0.0f));
  planeBody.transform().SetLocalEulerAngles(Vector3(flight::kBodyRestPitch, 0.0f, 0.0f));
  GameObject& model = PlanePart(planeBody, "Model", Vector3(0.0f));
  // Undoes the body's resting pitch so that the mesh sits level at rest: a rest pitch of 10 gives
  // 10 on the body and -10 here. Both turns are about x, which is why they cancel. Change one and
  // the other must follow.
  model.transform().SetLocalEulerAngles(Vector3(-flight::kBodyRestPitch, 0.0f, 0.0f));
  auto normalMat = engine::Material::Create("Lit");
  normalMat->name = "PlaneNormal";
  normalMat->SetMainTexture(engine::Resources::Load<engine::Texture>(std::string("PlaneTextures/") +
                                                                     StaticConfig::INIT_PLANE_ID));
  // Copied after the texture is set, so the flash material shows the same skin. Being a separate
  // material, it can be tinted without changing normalMat.
  auto getHitMat = engine::Material::Copy(*normalMat);
  getHitMat->name = "PlaneGetHit";
  getHitMat->SetColor(Color(1.8f, 0.75f, 0.65f, 1.0f));  // a hot flash over the same skin
  // The model starts with the normal material; the controller receives both so that it can swap
  // them.
  FighterModel(model, normalMat);
  AddWingTipTrails(model, tuning::fx::kPlayerTrail);

  auto& plane = root.AddComponent<PlaneController>();
  plane.planeBody = &planeBody;
  plane.speed = flight::kSpeed;
  plane.rotSpeed = flight::kRotSpeed;
  plane.maxUpangle = flight::kMaxUpangle;
  plane.energyMax = flight::kEnergyMax;
  // A new plane starts with no energy, whatever the maximum is.
  plane.energy = 0.0f;
  plane.weaponSystem = &gun;
  plane.normalMat = normalMat;
  plane.getHitMat = getHitMat;
  plane.downSpeedRecovery = flight::kDownSpeedRecovery;
  plane.bodyPitchRecovery = flight::kBodyPitchRecovery;
  plane.flightLevelReturn = flight::kFlightLevelReturn;
  AddPlaneShadow(root);
  return root;
}

GameObject& BuildLevelCamera() {
  // The rig is what the controller moves; the Camera sits on a child so that a shake of its local position
  // survives the follow.
  GameObject& rig = GameObject::Create("LevelCamera");
  auto& follow = rig.AddComponent<MobileARPGCameraController>();
  // The starting distance has to lie between the minimum and maximum set below.
  follow.startingDistance = 11.0f;
  follow.minDistance = 6.0f;
  follow.maxDistance = 20.0f;
  follow.zoomSpeed = 12.0f;
  follow.camXAngle = 50.0f;
  follow.targetHeight = 1.0f;
  follow.fadeObjects = true;
  // Only the building layer is listed for fading, and an alpha of 0.3 leaves those buildings
  // faintly visible.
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
  // The switch sits on the rig but works on the child camera's transform, leaving the rig's own
  // transform to the follow controller.
  modes.cameraTransform = &cameraObject.transform();
  return rig;
}

// Puts a picture on a button, inset equally from every edge: 26 on a 128-unit button leaves 76. It
// ignores touches so that they reach the button beneath.
engine::ui::Image& Icon(engine::Transform& parent, const char* sprite, float inset) {
  auto& icon = engine::ui::CreateImage(parent, "Icon", engine::ui::LoadSprite(sprite));
  icon.rectTransform().Stretch(inset);
  icon.raycastTarget = false;
  return icon;
}

GameObject& BuildInputControls() {
  namespace ui = engine::ui;
  // Runs before the stick and buttons are created, because the buttons below refer to
  // InputController's control names.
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
  // The knob handle can be empty, so it is checked before being resized to 112 units inside the
  // 250-unit base.
  if (ui::RectTransform* knob = stick.knob.get()) knob->sizeDelta = Vector2(112.0f, 112.0f);
  // Shares the stick's object, while the two arrows are the stick's children and so move with it.
  // The arrows take no touches, which leaves the whole base to the thumb.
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
  // Offsets run from the bottom right corner. Fire covers 56 to 266 across, so boost at 292 leaves
  // a gap of 26. Fire's top is at 254, so the manoeuvre button at 282 clears it by 28 and is
  // centred above it to within one unit. Resizing fire means moving both others.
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

// Hands over the builder functions, not finished objects. This has to run before anything asks for
// these templates, and the names must equal the strings PlaceManagers gives DataManager.
void RegisterPlayerTemplates(engine::Engine& engine) {
  engine.RegisterTemplate("PlayerPlane", BuildPlayerPlane);
  engine.RegisterTemplate("LevelCamera", BuildLevelCamera);
  engine.RegisterTemplate("InputControls", BuildInputControls);
}

}  // namespace tidewing
