// The VellumPaint engine layer without a window: engine objects, uploads, materials, renames, destruction,
// the log sink, the Editor-mode preview through the GUI pass, painted textures and CircleLine.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/core.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "vellumpaint/engine/vellumpaint_engine.h"

namespace VellumPaint {
namespace {

using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;
using engine::Vector3;

constexpr float kInf = std::numeric_limits<float>::infinity();

// Two segments meeting at a right angle. At four vertices and six indices a segment, the strip has
// 8 vertices and 12 indices.
const std::vector<glm::vec2> kLeftTurn = {{0, 0}, {2, 0}, {2, 2}};

// Gives every test a fresh engine with the library installed into it. Lines held in a test body
// are gone before the destructor uninstalls the library.
class EngineLayer : public ::testing::Test {
 protected:
  EngineLayer() { Install_Engine(); }
  ~EngineLayer() override { Uninstall_Engine(); }

  // The strip object takes the given name and the caps object the same name followed by " Caps";
  // the tests look both up by these names.
  static std::unique_ptr<Line> Make(const char* name = "ring") {
    std::unique_ptr<Line> line;
    Line::Create_Game(line, name);
    return line;
  }

  // As a member it is built before the constructor body calls Install_Engine and destroyed after
  // the destructor body has called Uninstall_Engine.
  engine::Engine engine;
};

TEST_F(EngineLayer, GameLineOwnsAStripObjectAndACapsChildWithRenderers) {
  auto line = Make();
  EngineHost* host = Get_Engine_Host(*line);
  ASSERT_NE(host, nullptr);
  GameObject* strip = engine.Find("ring");
  GameObject* caps = engine.Find("ring Caps");
  ASSERT_NE(strip, nullptr);
  ASSERT_NE(caps, nullptr);
  EXPECT_EQ(host->Get_Host(), strip);
  EXPECT_EQ(host->Get_Host_Caps(), caps);
  // As a child at local position zero, the caps object follows every move of the strip without
  // code of its own.
  EXPECT_EQ(caps->transform().parent(), &strip->transform());
  EXPECT_EQ(caps->transform().localPosition(), Vector3(0.0f));
  for (GameObject* go : {strip, caps}) {
    EXPECT_NE(go->GetComponent<engine::MeshFilter>(), nullptr);
    EXPECT_NE(go->GetComponent<engine::MeshRenderer>(), nullptr);
  }
  EXPECT_EQ(host->Get_Mesh()->name, "ring");
  EXPECT_EQ(host->Get_Mesh_Caps()->name, "ring Caps");
  EXPECT_TRUE(host->Get_Mesh()->isDynamic());
  // The strip wears the default material, the caps none.
  EXPECT_EQ(host->Get_Renderer()->sharedMaterial(), Default_Material());
  EXPECT_EQ(host->Get_Renderer_Caps()->sharedMaterial(), nullptr);
  EXPECT_EQ(Default_Material()->shader()->name(), "Unlit/Texture");
  // The core's queries hand out the same host.
  EXPECT_EQ(line->Get_Host_Game_Canvas(), host);
  EXPECT_EQ(line->Get_Holder_Caps_Game(), host);
}

TEST_F(EngineLayer, TwoDrawsUploadOnceAndAChangeUploadsOnlyItsChannels) {
  auto line = Make();
  line->Positions(0, kLeftTurn);
  // Caps are set so that the second mesh has something to upload as well; it is expected to hold 8
  // vertices.
  line->Change_Caps(0, Cap::Right, Cap::Left);
  line->Change_Color(0, glm::vec4(1, 0, 0, 1));
  line->Draw_Game();
  EngineHost* host = Get_Engine_Host(*line);
  const auto& mesh = host->Get_Mesh();
  EXPECT_EQ(host->Get_Holder()->sharedMesh(), mesh);
  EXPECT_EQ(host->Get_Holder_Caps()->sharedMesh(), host->Get_Mesh_Caps());
  ASSERT_EQ(mesh->vertexCount(), 8);
  EXPECT_EQ(mesh->triangles().size(), 12u);
  EXPECT_EQ(mesh->uv().size(), 8u);
  EXPECT_EQ(mesh->colors()[0], engine::Color(1, 0, 0, 1));
  EXPECT_EQ(host->Get_Mesh_Caps()->vertexCount(), 8);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(mesh->vertices()[k], line->Get_Main().vertices[k]);
  EXPECT_EQ(mesh->bounds.center, line->Get_Mesh().bounds.center);
  EXPECT_EQ(mesh->bounds.extents, line->Get_Mesh().bounds.extents);

  // The mesh's own version is compared besides the host's upload counter, so a write to the mesh
  // that the counter missed would show too.
  const uint64_t version = mesh->version();
  line->Draw_Game();
  EXPECT_EQ(host->Get_Uploads(), 1u);
  EXPECT_EQ(mesh->version(), version);

  // A colour change rewrites the colours and leaves the vertex array alone.
  const Vector3* vertices = mesh->vertices().data();
  // The addresses of both arrays are taken before the change; an array replaced by a newly
  // allocated one would show up as a different address.
  const int* triangles = mesh->triangles().data();
  line->Change_Color(0, glm::vec4(0, 1, 0, 1));
  line->Draw_Game();
  EXPECT_EQ(host->Get_Uploads(), 2u);
  EXPECT_EQ(mesh->vertices().data(), vertices);
  EXPECT_EQ(mesh->triangles().data(), triangles);
  EXPECT_EQ(mesh->colors()[0], engine::Color(0, 1, 0, 1));

  // A new point changes the vertex count: every channel follows.
  line->Positions(0, std::vector<glm::vec2>{{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  line->Draw_Game();
  // Four points make three segments: 3 x 4 = 12 vertices and 3 x 6 = 18 indices.
  EXPECT_EQ(mesh->vertexCount(), 12);
  EXPECT_EQ(mesh->uv().size(), 12u);
  EXPECT_EQ(mesh->colors().size(), 12u);
  EXPECT_EQ(mesh->triangles().size(), 18u);
}

TEST_F(EngineLayer, NormalsAndTangentsFollowTheSwitchesAndLeaveAtOnce) {
  auto line = Make();
  line->Positions(0, kLeftTurn);
  line->Change_Calculations(true, true);
  line->Draw_Game();
  // The reference is held through all the switches below, so the checks see the same mesh and not
  // one fetched again.
  const auto& mesh = Get_Engine_Host(*line)->Get_Mesh();
  ASSERT_EQ(mesh->normals().size(), 8u);
  ASSERT_EQ(mesh->tangents().size(), 8u);
  // Flat in the xy-plane with clockwise front faces towards -Z.
  EXPECT_NEAR(mesh->normals()[0].z, -1.0f, 1e-5f);
  // No draw comes between a switch and its checks: turning a channel off has to empty it in the
  // engine mesh at once. The draw at the end shows that it does not come back.
  line->Change_Calculations(true, false);
  EXPECT_TRUE(mesh->tangents().empty());
  EXPECT_EQ(mesh->normals().size(), 8u);
  line->Change_Calculations(false, false);
  EXPECT_TRUE(mesh->normals().empty());
  line->Draw_Game();
  EXPECT_TRUE(mesh->normals().empty());
  EXPECT_TRUE(mesh->tangents().empty());
}

TEST_F(EngineLayer, DestroyRemovesBothObjectsAtOnce) {
  auto line = Make();
  // Refs are used here because they can still be asked after the objects are gone, when a raw
  // pointer would dangle.
  engine::Ref<GameObject> strip = Get_Engine_Host(*line)->Get_Host();
  engine::Ref<GameObject> caps = Get_Engine_Host(*line)->Get_Host_Caps();
  Line::Destroy(line);
  EXPECT_EQ(line, nullptr);
  EXPECT_FALSE(strip);
  EXPECT_FALSE(caps);
  EXPECT_EQ(engine.Find("ring"), nullptr);
  EXPECT_EQ(engine.Find("ring Caps"), nullptr);
  // Runs one more frame after the destruction, so that anything still registered with the engine
  // would be reached here.
  engine.Frame();
}

TEST_F(EngineLayer, ALineOutlivingItsObjectsStillDrawsAndDestroys) {
  auto line = Make();
  // The objects are destroyed behind the line's back. The host then reports no object, but its
  // mesh lives on and still takes uploads, and the later Destroy has to cope with objects that are
  // already gone.
  engine.DestroyImmediate(engine.Find("ring"));
  EXPECT_EQ(Get_Engine_Host(*line)->Get_Host(), nullptr);
  line->Positions(0, kLeftTurn);
  line->Draw_Game();
  EXPECT_EQ(Get_Engine_Host(*line)->Get_Mesh()->vertexCount(), 8);
  Line::Destroy(line);
  engine.Frame();
}

TEST_F(EngineLayer, CapsObjectMovedElsewhereIsDestroyedToo) {
  auto line = Make();
  GameObject& other = GameObject::Create("Other");
  engine::Ref<GameObject> caps = Get_Engine_Host(*line)->Get_Host_Caps();
  // Under another parent the caps object no longer goes down with the strip, so Destroy has to
  // remove it by itself, and must leave its new parent alone.
  caps->transform().SetParent(&other.transform());
  Line::Destroy(line);
  EXPECT_FALSE(caps);
  EXPECT_NE(engine.Find("Other"), nullptr);
}

TEST_F(EngineLayer, RecreateRenamesObjectsAndMeshesAndResetsMaterials) {
  auto line = Make();
  line->Positions(0, kLeftTurn);
  line->Draw_Game();
  EngineHost* host = Get_Engine_Host(*line);
  auto glow = engine::Material::Create("Particles/Additive");
  Apply_Material(*line, glow);
  Apply_Material_Caps(*line, glow);
  EXPECT_EQ(host->Get_Material(), glow);
  EXPECT_EQ(host->Get_Material_Caps(), glow);

  // The host pointer was fetched before this call and is used after it: Recreate has to keep the
  // host and its objects and only rename them, empty the mesh and put the materials back.
  line->Recreate("marker");
  EXPECT_EQ(host->Get_Host()->name, "marker");
  EXPECT_EQ(host->Get_Host_Caps()->name, "marker Caps");
  EXPECT_EQ(host->Get_Mesh()->name, "marker");
  EXPECT_EQ(host->Get_Mesh_Caps()->name, "marker Caps");
  EXPECT_EQ(host->Get_Mesh()->vertexCount(), 0);
  EXPECT_EQ(host->Get_Material(), Default_Material());
  EXPECT_EQ(host->Get_Material_Caps(), nullptr);
  // A null material means the default one (strip) and none (caps).
  Apply_Material(*line, glow);
  // Recreate has already restored the default material, so glow is applied first to make the
  // effect of the null visible.
  Apply_Material(*line, nullptr);
  EXPECT_EQ(host->Get_Material(), Default_Material());
}

TEST_F(EngineLayer, LibraryLogLinesReachTheEngineLogExactly) {
  LogCapture capture;
  // The braces in the name check that it is passed through as plain text and is not read as a
  // format placeholder.
  auto line = Make("a{b}");
  line->Change_Width(0, -1.0f);
  std::unique_ptr<Line> none;
  Line::Create_Game(none, nullptr);
  // A round budget of one triangle cannot cover a right angle: the warning of the draw.
  line->Positions(0, kLeftTurn);
  line->Change_Joins(0, false, 1, false, false, 2.0f, 0.1f, 0.001f);
  line->Draw_Game();
  const std::vector<engine::LogLine> lines = capture.Lines();
  // Three lines in the order of the calls: the rejected width, the null name and the warning from
  // the draw. Creating the first line and setting its positions and joins log nothing.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].level, LogLevel::Error);
  EXPECT_EQ(lines[0].text, "VellumPaint Game Line \"a{b}\" Change_Width: must be \"width > 0f\"");
  EXPECT_EQ(lines[1].level, LogLevel::Error);
  EXPECT_EQ(lines[1].text, "VellumPaint Game Line \"null\" Create_Game: must be \"name != null");
  EXPECT_EQ(lines[2].level, LogLevel::Warning);
  EXPECT_EQ(lines[2].text, "VellumPaint Game Line \"a{b}\" Draw_Game: used all \"round[0]\"");

  // Once uninstalled, the library must no longer write to the engine's log, so the same bad width
  // that was reported above leaves the capture empty.
  Uninstall_Engine();
  capture.Clear();
  line->Change_Width(0, -1.0f);
  EXPECT_EQ(capture.Lines().size(), 0u);
  // Installs the library again, so that the line and the fixture's destructor meet the state they
  // would have had without the detour.
  Install_Engine();
}

TEST_F(EngineLayer, PointsAndLinesGetTheirObjects) {
  std::unique_ptr<Points> points;
  Points::Create_Game(points, "dots");
  EngineHost* host = Get_Engine_Host(*points);
  ASSERT_NE(host, nullptr);
  EXPECT_NE(host->Get_Host(), nullptr);
  // Points have no ends to cap, so there is neither a caps object nor a caps mesh, while the Lines
  // below do get a caps object.
  EXPECT_EQ(host->Get_Host_Caps(), nullptr);
  EXPECT_EQ(host->Get_Mesh_Caps(), nullptr);
  points->Positions(0, std::vector<glm::vec2>{{0, 0}, {3, 0}});
  points->Draw_Game();
  // Each point is a quad of four vertices, so two points give 8.
  EXPECT_EQ(host->Get_Mesh()->vertexCount(), 8);
  auto red = engine::Material::Create("Unlit/Color");
  Apply_Material_NotTexture(*points, red);
  EXPECT_EQ(host->Get_Material(), red);

  std::unique_ptr<Lines> lines;
  Lines::Create_Game(lines, "grid");
  ASSERT_NE(Get_Engine_Host(*lines), nullptr);
  EXPECT_NE(engine.Find("grid Caps"), nullptr);
  Lines::Destroy(lines);
  Points::Destroy(points);
  EXPECT_EQ(engine.Find("grid"), nullptr);
  EXPECT_EQ(engine.Find("dots"), nullptr);
}

TEST_F(EngineLayer, TextureAndCanvasModesGetNoEngineSide) {
  LogCapture capture;
  std::unique_ptr<Points> painter;
  Points::Create_Texture(painter, "paint");
  EXPECT_EQ(Get_Engine_Host(*painter), nullptr);
  // Materials do not apply to a painter that draws into an image. The call is refused with an
  // error in the log, and the missing host is not touched.
  Apply_Material_NotTexture(*painter, nullptr);
  EXPECT_TRUE(capture.Contains(
      "VellumPaint Texture Points \"paint\" Apply_Material_NotTexture: must be \"!Texture\""));
  // Built directly and not through a Create function. The prefix ends with an opening quote
  // because the name follows it straight away in log lines.
  Line canvas("VellumPaint Canvas Line \"", "c", Mode::Canvas, true);
  EXPECT_EQ(Get_Engine_Host(canvas), nullptr);
  EXPECT_EQ(engine.Find("paint"), nullptr);
  EXPECT_EQ(engine.Find("c"), nullptr);
}

// A plain TEST without the fixture, so no Engine object exists and the library is installed and
// uninstalled by hand. The line still has to draw and count its own upload.
TEST(EngineLayerAlone, GameModeWithoutAnEngineRunsOnItsOwn) {
  Install_Engine();
  LogCapture capture;
  std::unique_ptr<Line> line;
  Line::Create_Game(line, "lonely");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(Get_Engine_Host(*line), nullptr);
  EXPECT_TRUE(capture.Contains("VellumPaint: no engine is running; \"lonely\" gets no engine objects"));
  line->Positions(0, kLeftTurn);
  line->Draw_Game();
  EXPECT_EQ(line->Get_Uploads(), 1u);
  Uninstall_Engine();
}

// ---- Editor mode ----

// Draws an Editor-mode line in a window during the GUI pass.
struct PreviewWindow : engine::Component {
  // Not owned, and used unchecked in OnGUI, so it has to be set before the first frame runs.
  Line* line = nullptr;
  // Seconds between two renders of the preview. With infinity it is rendered once and renewed only
  // when something changes.
  float time = kInf;
  glm::vec2 scale{1.0f}, offset{0.0f};
  void OnGUI() override {
    // The preview rectangle is relative to this window: a preview at (15, 75) appears on the
    // screen at (115, 125).
    engine::ui::Gui::Window(7, engine::Rect(100, 50, 300, 200),
                            [&](int) { line->Draw_Editor(time, scale, offset); });
  }
};

// The base class has installed the library before this constructor creates the line, and the line,
// a member of this class, is destroyed before the base uninstalls it.
class EditorPreview : public EngineLayer {
 protected:
  EditorPreview() {
    // A fixed display size keeps the GUI coordinates checked below independent of the machine; the
    // y values are computed from its height of 720.
    engine::Screen::SetSimulatedDisplay(1280, 720, 96.0f);
    engine.GetSubsystem<engine::ui::UISystem>();
    Line::Create_Editor(line, "preview");
    // (10, 20) -> (50, 20), 10 wide: the preview is 40 x 10 pixels.
    line->Positions(0, std::vector<glm::vec2>{{10, 20}, {50, 20}});
    line->Change_Width(0, 10.0f);
  }
  std::unique_ptr<Line> line;
};

TEST_F(EditorPreview, EditorLineHasMeshesAndNoObjects) {
  EngineHost* host = Get_Engine_Host(*line);
  ASSERT_NE(host, nullptr);
  // Editor mode draws through a GUI rectangle, so meshes, materials, lights and a camera offset
  // exist, but nothing is added to the scene.
  EXPECT_EQ(host->Get_Host(), nullptr);
  EXPECT_EQ(engine.Find("preview"), nullptr);
  EXPECT_EQ(host->Get_Mesh()->name, "preview");
  EXPECT_EQ(host->Get_Mesh_Caps()->name, "preview Caps");
  EXPECT_EQ(host->Get_Material(), Default_Material());
  EXPECT_EQ(host->Get_Material_Caps(), nullptr);
  EXPECT_FLOAT_EQ(host->Get_Light(0).intensity, 0.5f);
  EXPECT_EQ(host->Get_Light(0).rotation, Vector3(15, 15, 0));
  EXPECT_FLOAT_EQ(host->Get_Light(1).intensity, 0.0f);
  EXPECT_FLOAT_EQ(host->Get_Camera_Offset(), 0.5f);
  EXPECT_EQ(line->Get_Light_Editor(1), host);
}

TEST_F(EditorPreview, PreviewIsRenderedOnceAndDrawnInTheWindowEachPass) {
  auto& window = GameObject::Create("Tool").AddComponent<PreviewWindow>();
  window.line = line.get();
  window.offset = glm::vec2(5, 60);
  engine.RunFrames(3);
  EngineHost* host = Get_Engine_Host(*line);
  // Three frames must not mean three renders: the mesh is uploaded once, the picture is rendered
  // once into a 40 x 10 target, and later passes only draw that picture.
  EXPECT_EQ(host->Get_Uploads(), 1u);
  EXPECT_EQ(host->Get_Renders(), 1u);
  ASSERT_NE(host->Get_Render(), nullptr);
  EXPECT_EQ(host->Get_Render()->width(), 40);
  EXPECT_EQ(host->Get_Render()->height(), 10);
  // Bounds in GUI space (y down): x 10..50, y -25..-15: the rectangle (offset.x + 10, offset.y - (-15), 40,
  // 10).
  const Rect r = host->Get_Preview_Rect();
  EXPECT_FLOAT_EQ(r.x, 15.0f);
  EXPECT_FLOAT_EQ(r.y, 75.0f);
  EXPECT_FLOAT_EQ(r.width, 40.0f);
  EXPECT_FLOAT_EQ(r.height, 10.0f);

  // The GUI pass draws the preview as a textured quad inside the window (window at (100, 50), top-left
  // origin).
  engine::render::DrawList2D list;
  // Runs the pass by hand into a local list, so that the quad can be read back.
  engine.GetSubsystem<engine::ui::UISystem>().RunGUIPass(list, 1280, 720);
  const engine::render::DrawList2D::Command* quad = nullptr;
  // The quad is recognised by its texture, which is the host's render target.
  for (const auto& c : list.commands()) {
    if (c.texture == host->Get_Render()) quad = &c;
  }
  ASSERT_NE(quad, nullptr);
  ASSERT_EQ(quad->indexCount, 6u);
  // Start values far outside the screen on the wrong side, so the first vertex replaces both;
  // after the loop they hold the quad's bounding box.
  glm::vec2 lo(1e9f), hi(-1e9f);
  for (uint32_t i = 0; i < quad->indexCount; ++i) {
    const auto& v = list.vertices()[list.indices()[quad->firstIndex + i]];
    lo = glm::min(lo, v.position);
    hi = glm::max(hi, v.position);
    // The top of the picture (v = 1) is at the top of the rectangle.
    EXPECT_EQ(v.uv.y, v.position.y > 590.0f ? 1.0f : 0.0f);
  }
  // The rectangle (15, 75, 40, 10) moved by the window's (100, 50) spans x 115 to 155 and y 125 to
  // 135 from the top. The draw list counts y upwards, which gives 595 down to 585, and the 590 in
  // the loop lies halfway between.
  EXPECT_FLOAT_EQ(lo.x, 115.0f);
  EXPECT_FLOAT_EQ(hi.x, 155.0f);
  EXPECT_FLOAT_EQ(hi.y, 720.0f - 125.0f);
  EXPECT_FLOAT_EQ(lo.y, 720.0f - 135.0f);
}

TEST_F(EditorPreview, ScaleShrinksTheRectangleAndTimeRerendersThePreview) {
  auto& window = GameObject::Create("Tool").AddComponent<PreviewWindow>();
  window.line = line.get();
  window.scale = glm::vec2(2.0f, 4.0f);
  window.time = 0.5f;
  // 70 frames are about 1.17 s, so the renders due at 0, 0.5 and 1 s have happened and the one at
  // 1.5 s has not. The single upload shows that rendering again does not send the mesh again.
  engine.RunFrames(70);  // over a second at 60 frames per second
  EngineHost* host = Get_Engine_Host(*line);
  EXPECT_EQ(host->Get_Uploads(), 1u);
  EXPECT_EQ(host->Get_Renders(), 3u);  // at the start, after 0.5 s and after 1 s
  // The size is divided by the scale: 40 / 2 = 20 and 10 / 4 = 2.5.
  EXPECT_FLOAT_EQ(host->Get_Preview_Rect().width, 20.0f);
  EXPECT_FLOAT_EQ(host->Get_Preview_Rect().height, 2.5f);
  // A material change makes the preview stale at once.
  Apply_Material_Caps(*line, engine::Material::Create("Unlit/Color"));
  // One frame is far shorter than the 0.5 s interval, so the fourth render can only come from the
  // new material.
  engine.Frame();
  EXPECT_EQ(host->Get_Renders(), 4u);
}

TEST_F(EditorPreview, AmbientLightComesFromTheLine) {
  line->Change_AmbientLight_Editor(glm::vec4(0.5f, 0.1f, 0.1f, 1.0f));
  // The host is expected to know its line as owner, and the ambient colour is read through that
  // link, so the new colour is there without a draw.
  EXPECT_EQ(Get_Engine_Host(*line)->Get_Owner(), line.get());
  EXPECT_EQ(static_cast<const Drawing*>(Get_Engine_Host(*line)->Get_Owner())->Get_AmbientLight(),
            glm::vec4(0.5f, 0.1f, 0.1f, 1.0f));
}

// ---- painted textures ----

TEST_F(EngineLayer, PaintedImageIsCopiedWhenItsRevisionMoves) {
  std::unique_ptr<Points> painter;
  Points::Create_Texture(painter, "paint");
  painter->Positions(0, std::vector<glm::vec2>{{2, 2}});
  // A width of 2 around (2, 2) covers pixel (1, 1) and leaves (5, 3) in the background colour;
  // both are checked after painting.
  painter->Change_Width(0, 2.0f);
  painter->Change_Color(0, glm::vec4(1, 0.5f, 0, 1));
  Image canvas(8, 4, glm::vec4(0, 0, 1, 1));
  ImageTexture texture;
  // The first Update creates the texture and copies the image; the second sees the same image
  // unchanged, returns false and copies nothing.
  EXPECT_TRUE(texture.Update(canvas));
  EXPECT_FALSE(texture.Update(canvas));
  ASSERT_EQ(texture.Get_Texture()->width(), 8);
  ASSERT_EQ(texture.Get_Texture()->height(), 4);
  EXPECT_EQ(texture.Get_Texture()->GetPixel32(1, 1), (engine::Color32{0, 0, 255, 255}));

  EXPECT_TRUE(painter->Draw_Texture(&canvas));
  EXPECT_TRUE(texture.Update(canvas));
  EXPECT_EQ(texture.Get_Copies(), 2u);
  // The green of 0.5 becomes 128, because 0.5 x 255 = 127.5 is rounded up.
  EXPECT_EQ(texture.Get_Texture()->GetPixel32(1, 1), (engine::Color32{255, 128, 0, 255}));
  EXPECT_EQ(texture.Get_Texture()->GetPixel32(5, 3), (engine::Color32{0, 0, 255, 255}));
  // Nothing changed: no paint, no copy.
  EXPECT_FALSE(painter->Draw_Texture(&canvas));
  EXPECT_FALSE(texture.Update(canvas));
  // Another image of the same revision is copied.
  Image other(2, 2, glm::vec4(std::numeric_limits<float>::quiet_NaN(), 2.0f, -1.0f, 0.5f));
  EXPECT_TRUE(texture.Update(other));
  EXPECT_EQ(texture.Get_Texture()->width(), 2);
  // Out-of-range channels are clamped on the way to bytes: NaN and -1 become 0, 2 becomes 255, and
  // the alpha of 0.5 becomes 128.
  EXPECT_EQ(texture.Get_Texture()->GetPixel32(0, 0), (engine::Color32{0, 255, 0, 128}));
}

// ---- CircleLine ----

class Circle : public EngineLayer {
 protected:
  Circle() {
    glow = engine::Material::Create("Particles/Additive");
    parent = &GameObject::Create("Plane");
    // Away from the origin on all three axes, so that a mix-up of local and world positions cannot
    // go unnoticed.
    parent->transform().SetPosition(Vector3(30, 12, -40));
  }
  // The fields are filled in after AddComponent, so the ring is ready only once the caller has run
  // a frame; c.line must not be used before that.
  CircleLine& Make_Ring(Vector3 at = Vector3(0.0f), int segments = 24) {
    GameObject& go = GameObject::Create("Marker");
    go.transform().SetPosition(at);
    auto& c = go.AddComponent<CircleLine>();
    c.matGlowLine = glow;
    c.dashSpeed = 3.0f;
    c.lineColor = engine::Color(0.2f, 0.8f, 1.0f, 1.0f);
    c.length = 4.0f;
    c.segments = segments;
    c.width = 0.3f;
    c.parent = parent;
    return c;
  }
  // Centre of the ring's vertices in world space.
  static Vector3 Ring_Centre(CircleLine& c) {
    // Takes the middle of the bounding box, which equals the centre because a ring of 24 segments
    // is symmetric about both axes.
    EngineHost* host = Get_Engine_Host(*c.line);
    const auto& mesh = *host->Get_Mesh();
    Vector3 lo(1e9f), hi(-1e9f);
    const engine::Matrix4 m = host->Get_Host()->transform().localToWorldMatrix();
    for (const Vector3& v : mesh.vertices()) {
      // The fourth component of 1 makes the matrix apply its translation as well as its rotation.
      const Vector3 w = Vector3(m * glm::vec4(v, 1.0f));
      lo = glm::min(lo, w);
      hi = glm::max(hi, w);
    }
    return (lo + hi) * 0.5f;
  }
  std::shared_ptr<engine::Material> glow;
  GameObject* parent = nullptr;
};

void Expect_Near(Vector3 a, Vector3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(Circle, RingLiesFlatUnderItsParentWithMitredCorners) {
  CircleLine& c = Make_Ring();
  engine.Frame();
  ASSERT_NE(c.line, nullptr);
  EngineHost* host = Get_Engine_Host(*c.line);
  GameObject* ring = engine.Find("Line Circle");
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(host->Get_Host(), ring);
  EXPECT_NE(engine.Find("Line Circle Caps"), nullptr);
  EXPECT_EQ(ring->transform().parent(), &c.transform());
  EXPECT_EQ(c.transform().parent(), &parent->transform());
  // With a length of 4 the ring is drawn around (2, 2) in its own plane. The quarter turn about x
  // takes that to (2, 0, 2), and this offset brings it to (0, 0.25, 0), above the middle of the
  // parent.
  Expect_Near(c.transform().localPosition(), Vector3(-2.0f, 0.25f, -2.0f));
  Expect_Near(c.transform().localEulerAngles(), Vector3(90, 0, 0), 1e-3f);

  EXPECT_EQ(c.line->Get_Shapes(), 2);
  EXPECT_EQ(c.line->Get_Positions(0), 0);
  // 24 segments need 25 points because the last one closes the ring. They belong to shape 1, while
  // shape 0 stays empty.
  EXPECT_EQ(c.line->Get_Positions(1), 25);
  EXPECT_EQ(host->Get_Material(), glow);
  EXPECT_EQ(host->Get_Material_Caps(), nullptr);
  EXPECT_EQ(host->Get_Mesh_Caps()->vertexCount(), 0);
  // 24 quads plus a miter at every corner (the closing one too): no extra vertices.
  EXPECT_EQ(host->Get_Mesh()->vertexCount(), 96);
  for (int j : c.line->Get_Joins_Type()[1]) EXPECT_EQ(j, -1);
  EXPECT_EQ(host->Get_Mesh()->normals().size(), 96u);
  EXPECT_EQ(host->Get_Mesh()->tangents().size(), 96u);
  EXPECT_EQ(host->Get_Mesh()->colors()[5], c.lineColor);
  // Centred 0.25 above the parent, flat: normals point up.
  Expect_Near(Ring_Centre(c), parent->transform().position() + Vector3(0, 0.25f, 0));
  // The strip's normals point towards -Z in its own space, and the quarter turn about x carries
  // them to +Y.
  const Vector3 up = host->Get_Host()->transform().TransformDirection(host->Get_Mesh()->normals()[0]);
  Expect_Near(up, Vector3(0, 1, 0));
}

TEST_F(Circle, RingStartedAwayFromTheOriginIsStillCentred) {
  CircleLine& c = Make_Ring(Vector3(7, -3, 11));
  engine.Frame();
  // The shape keeps the start position, the placement takes it out again.
  EXPECT_EQ(c.line->Get_Real(1)[0], glm::vec3(7 + 4, -3 + 2, 11));
  // The centre is the same as for a ring started at the origin, so the start position must not
  // show in the final place.
  Expect_Near(Ring_Centre(c), parent->transform().position() + Vector3(0, 0.25f, 0));
}

TEST_F(Circle, DashesScrollWithTheSharedMaterialAndTheRingIsDrawnOnce) {
  CircleLine& c = Make_Ring();
  engine.Frame();
  EngineHost* host = Get_Engine_Host(*c.line);
  // Read after the first frame, so that only the 30 frames that follow count towards the
  // difference.
  const glm::vec2 start = glow->mainTextureOffset();
  engine.RunFrames(30);
  // 3 / 2 per second for 30 frames of 1/60 s (no wrapping).
  EXPECT_NEAR(glow->mainTextureOffset().x - start.x, 0.75f, 1e-4f);
  EXPECT_FLOAT_EQ(glow->mainTextureOffset().y, start.y);
  // The component's width is not applied to a ring that is already set up: the change causes no
  // second upload.
  c.width = 5.0f;
  engine.RunFrames(3);
  EXPECT_EQ(host->Get_Uploads(), 1u);
}

TEST_F(Circle, TooFewSegmentsLeaveTheRingEmptyButSetUp) {
  LogCapture capture;
  // Two segments are one short of the minimum. The positions are refused, but the rest of the
  // setup still runs, so the mesh is empty while material and parent are in place.
  CircleLine& c = Make_Ring(Vector3(0.0f), 2);
  engine.Frame();
  EXPECT_TRUE(
      capture.Contains("VellumPaint Game Line \"Line Circle\" Positions_Ellipse: must be \"segments >= 3\""));
  EngineHost* host = Get_Engine_Host(*c.line);
  EXPECT_EQ(host->Get_Mesh()->vertexCount(), 0);
  EXPECT_EQ(host->Get_Material(), glow);
  EXPECT_EQ(c.transform().parent(), &parent->transform());
}

TEST_F(Circle, DestroyingTheMarkerTakesTheRingAlong) {
  CircleLine& c = Make_Ring();
  engine.Frame();
  engine::Ref<GameObject> ring = engine.Find("Line Circle");
  ASSERT_TRUE(ring);
  // The marker has been a child of this object since the first frame, so the whole branch goes.
  // The prefix means the namespace despite the fixture's member of the same name, since a name
  // before :: is not looked up among variables.
  engine::Destroy(parent);
  engine.Frame();
  EXPECT_FALSE(ring);
  EXPECT_EQ(engine.Find("Line Circle Caps"), nullptr);
  (void)c;
}

TEST_F(Circle, DestroyingTheComponentAloneRemovesTheRing) {
  CircleLine& c = Make_Ring();
  engine.Frame();
  engine::Ref<GameObject> ring = engine.Find("Line Circle");
  // Only the component goes and its object stays, so the ring cannot vanish through the hierarchy:
  // the component has to remove its line itself. The reference c is invalid after the next frame.
  engine.Destroy(&c);
  engine.Frame();
  EXPECT_FALSE(ring);
  EXPECT_NE(engine.Find("Marker"), nullptr);
}

}  // namespace
}  // namespace VellumPaint
