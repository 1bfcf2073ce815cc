// The level camera (follow at a fixed angle, pinch zoom, see-through) and the chase camera, and the switch
// between them.
#include <gtest/gtest.h>

#include "engine/core/core.h"
#include "engine/input/input.h"
#include "engine/kit/kit.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/fx/camera_mode_switch.h"
#include "game/fx/cameras.h"
#include "game/scenes/templates.h"

using namespace engine;
using tidewing::CameraModeSwitch;
using tidewing::MobileARPGCameraController;
using tidewing::SmoothFollow;

namespace {

constexpr float kDt = 1.0f / 60.0f;

void ExpectTurn(const Quaternion& q, const Vector3& euler) { EXPECT_LT(math::Angle(q, math::Euler(euler)), 0.01f); }

void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

struct CameraTest : ::testing::Test {
  Engine engine;
  GameObject* target = nullptr;

  CameraTest() {
    Layers::Reset();
    Physics::ResetSettings();
    tidewing::RegisterLayersAndTags();
    Time::SetFixedDeltaTime(kDt);
    target = &GameObject::Create("Target");
    target->transform().SetPosition(Vector3(5.0f, 12.0f, 3.0f));
  }
  ~CameraTest() override { Layers::Reset(); }

  MobileARPGCameraController& LevelCamera() {
    auto& c = GameObject::Create("Rig").AddComponent<MobileARPGCameraController>();
    c.target = &target->transform();
    return c;
  }
  InputState& In() { return Input::state(); }
};

TEST_F(CameraTest, LevelCameraSitsBehindAndAboveAtItsFixedAngle) {
  MobileARPGCameraController& cam = LevelCamera();
  engine.Frame();
  ExpectNear(cam.transform().position(), Vector3(5.0f, 12.0f + 2.0f + 7.0711f, 3.0f - 7.0711f));
  ExpectTurn(cam.transform().rotation(), Vector3(45.0f, 0.0f, 0.0f));
  // It looks exactly at the point targetHeight above the target.
  Vector3 aim = target->transform().position() + Vector3(0, 2, 0);
  EXPECT_LT(math::Angle(cam.transform().forward(), aim - cam.transform().position()), 0.01f);

  // Turning the target does not turn the camera; moving it moves the camera with it.
  target->transform().SetEulerAngles(Vector3(0.0f, 120.0f, 40.0f));
  target->transform().SetPosition(Vector3(-20.0f, 12.0f, 50.0f));
  engine.Frame();
  ExpectTurn(cam.transform().rotation(), Vector3(45.0f, 0.0f, 0.0f));
  ExpectNear(cam.transform().position(), Vector3(-20.0f, 21.0711f, 42.9289f));
}

TEST_F(CameraTest, LevelCameraKeepsTheHeadingItStartedWith) {
  MobileARPGCameraController& cam = LevelCamera();
  cam.transform().SetEulerAngles(Vector3(0.0f, 90.0f, 0.0f));
  engine.Frame();
  EXPECT_NEAR(cam.y, 90.0f, 1e-3f);
  ExpectNear(cam.transform().position(), Vector3(5.0f - 7.0711f, 21.0711f, 3.0f));
}

TEST_F(CameraTest, WithoutATargetItWarnsAndStaysPut) {
  LogCapture log;
  auto& cam = GameObject::Create("Rig").AddComponent<MobileARPGCameraController>();
  cam.transform().SetPosition(Vector3(1, 2, 3));
  engine.Frame();
  EXPECT_TRUE(log.Contains("No taget added, please add target Game object "));
  EXPECT_EQ(cam.transform().position(), Vector3(1, 2, 3));
}

TEST_F(CameraTest, PinchZoomsFromItsSecondFrameAndStaysWithinLimits) {
  MobileARPGCameraController& cam = LevelCamera();
  engine.Frame();
  In().InjectTouchBegin(1, Vector2(400, 300));
  In().InjectTouchBegin(2, Vector2(800, 300));
  engine.Frame();
  EXPECT_FLOAT_EQ(cam.startingDistance, 10.0f);  // the first frame only takes the reference distance
  EXPECT_FLOAT_EQ(cam.prevDistance, 400.0f);
  In().InjectTouchMove(1, Vector2(410, 300));  // closing: moves away
  engine.Frame();
  EXPECT_NEAR(cam.startingDistance, 10.0f + kDt * 20.0f, 1e-4f);
  for (int i = 0; i < 60; ++i) {
    In().InjectTouchMove(1, Vector2(420.0f + i, 300));
    engine.Frame();
  }
  EXPECT_FLOAT_EQ(cam.startingDistance, 20.0f);
  for (int i = 0; i < 120; ++i) {
    In().InjectTouchMove(1, Vector2(400.0f - i, 300));  // spreading: comes closer
    engine.Frame();
  }
  EXPECT_FLOAT_EQ(cam.startingDistance, 3.0f);
  // Holding still changes nothing; a third finger ends the pinch.
  engine.Frame();
  EXPECT_FLOAT_EQ(cam.startingDistance, 3.0f);
  In().InjectTouchBegin(3, Vector2(100, 100));
  engine.Frame();
  EXPECT_EQ(cam.prevDistance, 0.0f);
}

TEST_F(CameraTest, ThumbsOnTheControlsDoNotZoom) {
  MobileARPGCameraController& cam = LevelCamera();
  GameObject& canvas = ui::CreateCanvas("Controls");
  ui::TouchStick& stick = ui::CreateTouchStick(canvas.transform(), "Stick");
  stick.GetComponent<ui::RectTransform>()->Place(Vector2(0, 0), Vector2(50, 50), Vector2(250, 250));
  ui::TouchButton& fire = ui::CreateTouchButton(canvas.transform(), "Fire");
  fire.GetComponent<ui::RectTransform>()->Place(Vector2(1, 0), Vector2(-50, 50), Vector2(200, 200));
  engine.Frame();
  In().InjectTouchBegin(1, Vector2(170, 170));
  In().InjectTouchBegin(2, Vector2(1130, 150));
  engine.Frame();
  for (int i = 0; i < 30; ++i) {
    In().InjectTouchMove(1, Vector2(170.0f - i * 3.0f, 170));  // the thumbs wander apart
    In().InjectTouchMove(2, Vector2(1130.0f + i, 150));
    engine.Frame();
  }
  EXPECT_FLOAT_EQ(cam.startingDistance, 10.0f);
  // Two free fingers elsewhere still pinch, even with a thumb on the stick.
  In().InjectTouchBegin(3, Vector2(500, 400));
  In().InjectTouchBegin(4, Vector2(700, 400));
  engine.Frame();
  In().InjectTouchMove(3, Vector2(450, 400));
  engine.Frame();
  EXPECT_LT(cam.startingDistance, 10.0f);
}

TEST_F(CameraTest, SeeThroughRestoresOnlyWhenTheRayMeetsAnotherLayer) {
  MobileARPGCameraController& cam = LevelCamera();
  cam.fadeObjects = true;
  cam.layersToTransparent = {Layers::NameToLayer("BuildingCollider")};
  auto blocker = [&](const char* name, const char* layer) -> GameObject& {
    GameObject& o = render::CreatePrimitive(PrimitiveType::Cube, Color(1.0f), name);
    o.layer = Layers::NameToLayer(layer);
    o.AddComponent<BoxCollider>();
    o.transform().SetPosition(Vector3(5.0f, 16.5f, -0.5f));  // on the line from the camera to the target
    return o;
  };
  GameObject& building = blocker("Building", "BuildingCollider");
  auto colourOf = [](GameObject& o) { return o.GetComponent<MeshRenderer>()->material()->color(); };
  engine.RunFrames(2);
  EXPECT_EQ(colourOf(building), Color(1, 1, 1, 0.3f));
  EXPECT_EQ(cam.prevHit.get(), &building.transform());

  // Nothing in the way: it stays see-through.
  building.transform().SetPosition(Vector3(100, 0, 0));
  engine.RunFrames(2);
  EXPECT_EQ(colourOf(building), Color(1, 1, 1, 0.3f));

  // An object on another layer in the way: the building is opaque white again.
  GameObject& rock = blocker("Rock", "Default");
  engine.RunFrames(2);
  EXPECT_EQ(colourOf(building), Color(1, 1, 1, 1));
  EXPECT_FALSE(cam.prevHit);
  EXPECT_EQ(colourOf(rock), Color(1, 1, 1, 1));
}

TEST_F(CameraTest, SmoothFollowWithoutSmoothRotationLooksStraightAtTheTarget) {
  auto& follow = GameObject::Create("Chase").AddComponent<SmoothFollow>();
  follow.target = &target->transform();
  follow.smoothRotation = false;
  target->transform().SetEulerAngles(Vector3(0, 30, 20));
  engine.Frame();
  for (int i = 0; i < 20; ++i) {
    target->transform().SetPosition(target->transform().position() + Vector3(0.5f, 0, 1));
    follow.FixedUpdate();  // one physics step
    Vector3 to = target->transform().position() - follow.transform().position();
    EXPECT_LT(math::Angle(follow.transform().forward(), to), 0.05f) << i;
  }
  // Held still, it settles behind and above the target in the target's own frame.
  engine.RunFrames(300);
  ExpectNear(follow.transform().position(), target->transform().TransformPoint(Vector3(0, 3, -3)), 1e-2f);
}

TEST_F(CameraTest, SmoothFollowBackKeyQuits) {
  GameObject::Create("Chase").AddComponent<SmoothFollow>();
  engine.Frame();
  EXPECT_FALSE(engine.quitRequested());
  In().InjectKey(KeyCode::Escape, true);
  engine.Frame();
  EXPECT_TRUE(engine.quitRequested());
}

TEST_F(CameraTest, TheLevelCameraTemplateKeepsAShakeAndSwitchesToTheChaseCamera) {
  tidewing::RegisterPlayerTemplates(engine);
  GameObject* rig = engine.Instantiate("LevelCamera");
  ASSERT_NE(rig, nullptr);
  auto* level = rig->GetComponent<MobileARPGCameraController>();
  ASSERT_NE(level, nullptr);
  level->target = &target->transform();
  engine.Frame();
  Camera* main = Camera::main();
  ASSERT_NE(main, nullptr);
  ASSERT_NE(&main->gameObject(), rig);  // on a child of the rig

  // A shake of the camera's local position survives the follow.
  Tweens::ShakePosition(main->transform(), 0.5f, 0.5f, 20.0f, 90.0f);
  float largest = 0.0f;
  for (int i = 0; i < 20; ++i) {
    target->transform().SetPosition(target->transform().position() + Vector3(0, 0, 0.4f));
    engine.Frame();
    largest = std::max(largest, glm::length(main->transform().position() - rig->transform().position()));
  }
  EXPECT_GT(largest, 0.05f);
  engine.RunFrames(30);
  ExpectNear(main->transform().position(), rig->transform().position());

  // C: the same camera rides the chase rig; C again: back on the level rig.
  auto* modes = rig->GetComponent<CameraModeSwitch>();
  ASSERT_NE(modes, nullptr);
  In().InjectKey(KeyCode::C, true);
  engine.Frame();
  In().InjectKey(KeyCode::C, false);
  EXPECT_TRUE(modes->chaseActive());
  ASSERT_NE(modes->chaseCamera(), nullptr);
  EXPECT_EQ(main->transform().parent(), &modes->chaseCamera()->transform());
  EXPECT_EQ(Camera::main(), main);
  engine.RunFrames(10);
  Vector3 behind = target->transform().TransformPoint(Vector3(0, modes->chaseHeight, -modes->chaseDistance));
  EXPECT_LT(math::Distance(main->transform().position(), behind), 0.5f);
  In().InjectKey(KeyCode::C, true);
  engine.Frame();
  EXPECT_FALSE(modes->chaseActive());
  EXPECT_EQ(main->transform().parent(), &rig->transform());
  // Escape is the level's pause key: the chase camera of a level leaves it alone.
  EXPECT_FALSE(modes->chaseCamera()->quitOnBackKey);

  // The chase rig goes with the level camera.
  Ref<GameObject> chase = &modes->chaseCamera()->gameObject();
  Destroy(rig);
  engine.Frame();
  EXPECT_FALSE(chase);
}

}  // namespace
