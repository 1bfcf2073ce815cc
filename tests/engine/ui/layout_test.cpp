/*
 * Lays out small canvases on a simulated display and checks the resulting numbers: scale factors,
 * screen boxes, vertex positions, texture coordinates and opacity. No GPU is needed, because
 * Draw() only fills a DrawList2D whose vertices the tests then read by index. The first two tests
 * build their own Engine, while the rest share the Layout fixture at 1280x720, where the scale is
 * 1 and reference pixels equal screen pixels. Screen y grows upwards, and a quad's vertex 0 is its
 * lower-left corner and vertex 2 its upper-right. Indexing relies on the vertex count being
 * asserted first.
 */
#include "tests/engine/ui/support.h"

namespace {

using namespace engine;
using namespace uitest;

// The sizes go in as arguments, so one canvas serves every row and the simulated display plays no
// part.
TEST(CanvasScale, FitsTheReferenceResolutionOnCommonScreens) {
  Engine engine;
  ui::Canvas* c = ui::CreateCanvas().GetComponent<ui::Canvas>();
  struct Case {
    int w, h;
    float match, expected;
  };
  // With a 1280x720 reference, match 0 takes the width ratio, match 1 the height ratio, and values
  // between blend them geometrically. For 2340x1080 the ratios are 2340/1280 = 1.828125 and
  // 1080/720 = 1.5, and halfway is the square root of their product, not their mean of 1.664.
  const std::vector<Case> cases = {
      {1280, 720, 0.5f, 1.0f},       {1920, 1080, 0.5f, 1.5f},       {1920, 1080, 0.0f, 1.5f},
      {2340, 1080, 0.0f, 1.828125f}, {2340, 1080, 1.0f, 1.5f},       {2048, 1536, 1.0f, 2.1333333f},
      {2048, 1536, 0.0f, 1.6f},      {2340, 1080, 0.5f, 1.6559552f},  // sqrt(1.828125 * 1.5)
      {0, 720, 0.5f, 1.0f},                                           // a broken size leaves the canvas at 1
  };
  for (const Case& k : cases) {
    c->matchWidthOrHeight = k.match;
    EXPECT_NEAR(c->ScaleFactorFor(k.w, k.h), k.expected, 1e-5f) << k.w << "x" << k.h << " match " << k.match;
  }
  // In this mode the screen size and the match value no longer count: the constant is returned as
  // it is.
  c->scaleMode = ui::Canvas::ScaleMode::ConstantPixelSize;
  c->constantScaleFactor = 2.0f;
  EXPECT_FLOAT_EQ(c->ScaleFactorFor(2340, 1080), 2.0f);
}

// A bottom-right button stays inside the screen, at the same distance from the corner in reference pixels.
TEST(CanvasLayout, BottomRightButtonStaysOnScreenAtEveryAspect) {
  // The trailing underscore keeps this local type from hiding engine::Screen, which the loop
  // calls.
  struct Screen_ {
    int w, h;
  };
  for (Screen_ s : {Screen_{1920, 1080}, Screen_{2340, 1080}, Screen_{2048, 1536}, Screen_{1280, 720}}) {
    // The display is set before the engine is built, and each pass gets a fresh engine, so no
    // canvas from the previous size is left over.
    Screen::SetSimulatedDisplay(s.w, s.h, 96.0f);
    Engine engine;
    GameObject& canvas = ui::CreateCanvas();
    auto& button = ui::CreateButton(canvas.transform(), "Fire");
    auto& rt = *button.GetComponent<ui::RectTransform>();
    // This shorter Place takes no separate pivot; the button's own bottom-right corner lands on
    // the offset. At 1920x1080 the scale is 1.5, so the right edge is at 1920 - 60 = 1860, the
    // bottom at 60 and the width is 360.
    rt.Place({1.0f, 0.0f}, {-40.0f, 40.0f}, {240.0f, 120.0f});
    float f = canvas.GetComponent<ui::Canvas>()->scaleFactor();
    Rect r = rt.screenRect();
    SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
    EXPECT_GE(r.x, 0.0f);
    EXPECT_GE(r.y, 0.0f);
    EXPECT_LE(r.xMax(), static_cast<float>(s.w));
    EXPECT_LE(r.yMax(), static_cast<float>(s.h));
    EXPECT_NEAR(static_cast<float>(s.w) - r.xMax(), 40.0f * f, 1e-3f);
    EXPECT_NEAR(r.y, 40.0f * f, 1e-3f);
    EXPECT_NEAR(r.width, 240.0f * f, 1e-3f);
    // The same box is what hit testing uses.
    engine.Frame();
    EXPECT_EQ(engine.GetSubsystem<ui::UISystem>().Raycast(r.center()), button.GetComponent<ui::Graphic>());
  }
  // The simulated size is shared by the whole process, so it is put back for the tests that
  // follow.
  Screen::SetSimulatedDisplay(1280, 720, 96.0f);
}

class Layout : public UITest {};

TEST_F(Layout, AnchorsStretchPivotAndParentScale) {
  GameObject& canvas = ui::CreateCanvas();
  auto& panel = ui::CreateImage(canvas.transform(), "Panel");
  panel.rectTransform().Stretch(20.0f);
  // An inset of 20 on each side leaves 1280 - 40 by 720 - 40. The local rect below has the same
  // size but is measured from the pivot at the centre, hence -620 and -340.
  EXPECT_EQ(panel.rectTransform().screenRect(), Rect(20, 20, 1240, 680));
  EXPECT_EQ(panel.rectTransform().rect(), Rect(-620, -340, 1240, 680));

  auto& child = ui::CreateImage(panel.transform(), "Child");
  // Anchor and pivot are both the top-left corner. The panel's is at (20, 700), so the child's is
  // at (30, 690), and 50 down from there gives the bottom of 640.
  child.rectTransform().Place({0.0f, 1.0f}, {0.0f, 1.0f}, {10.0f, -10.0f}, {100.0f, 50.0f});
  EXPECT_EQ(child.rectTransform().screenRect(), Rect(30, 640, 100, 50));

  // Scaling the panel by 0.5 about its centre pulls the child towards the centre.
  panel.transform().SetLocalScale({0.5f, 0.5f, 1.0f});
  EXPECT_EQ(panel.rectTransform().screenRect(), Rect(330, 190, 620, 340));
  // Offsets from the panel's centre (640, 360) are halved: x goes from -610 to -305, giving 335,
  // and y from 280 to 140, giving 500.
  EXPECT_EQ(child.rectTransform().screenRect(), Rect(335, 500, 50, 25));

  // A plain object without a RectTransform passes its parent's box through.
  GameObject& group = GameObject::Create("Group");
  group.transform().SetParent(&panel.transform(), false);
  auto& inner = ui::CreateImage(group.transform(), "Inner");
  inner.rectTransform().Stretch();
  EXPECT_EQ(inner.rectTransform().screenRect(), panel.rectTransform().screenRect());
  // The search for the canvas also climbs through the plain group.
  EXPECT_EQ(inner.rectTransform().canvas(), canvas.GetComponent<ui::Canvas>());
}

TEST_F(Layout, DrawOrderFollowsHierarchyAndHiddenObjectsDrawNothing) {
  GameObject& canvas = ui::CreateCanvas();
  auto& back = ui::CreateImage(canvas.transform(), "Back", nullptr, Color(1, 0, 0, 1));
  auto& front = ui::CreateImage(canvas.transform(), "Front", nullptr, Color(0, 1, 0, 1));
  auto& onBack = ui::CreateImage(back.transform(), "OnBack", nullptr, Color(0, 0, 1, 1));
  Frame();
  auto list = Draw();
  // Each solid image is one quad of 4 vertices, in hierarchy order: Back, its child, then Front.
  ASSERT_EQ(list.vertices().size(), 12u);
  EXPECT_EQ(list.vertices()[0].color, Color(1, 0, 0, 1));
  EXPECT_EQ(list.vertices()[4].color, Color(0, 0, 1, 1));
  EXPECT_EQ(list.vertices()[8].color, Color(0, 1, 0, 1));

  back.gameObject().SetActive(false);  // hides its child too
  // Only the component is switched off here, not its object, and that alone is enough to stop the
  // drawing.
  front.SetEnabled(false);
  (void)onBack;
  EXPECT_TRUE(Draw().vertices().empty());

  // A second canvas with a higher sorting order draws on top, whatever the creation order.
  back.gameObject().SetActive(true);
  GameObject& overlay = ui::CreateCanvas("Overlay");
  overlay.GetComponent<ui::Canvas>()->sortingOrder = 5;
  ui::CreateImage(overlay.transform(), "Top", nullptr, Color(1, 1, 1, 1));
  // The older canvas gets 10 against the overlay's 5, so the overlay is emitted first and ends up
  // underneath.
  canvas.GetComponent<ui::Canvas>()->sortingOrder = 10;
  list = Draw();
  // Three quads again: Top, Back and OnBack. Front is still disabled from above.
  ASSERT_EQ(list.vertices().size(), 12u);
  EXPECT_EQ(list.vertices()[0].color, Color(1, 1, 1, 1));
}

TEST_F(Layout, GroupOpacityHalvesChildrenAlphaAndNests) {
  GameObject& canvas = ui::CreateCanvas();
  auto& panel = ui::CreateImage(canvas.transform(), "Panel", nullptr, Color(1, 1, 1, 0.8f));
  auto& group = panel.gameObject().AddComponent<ui::CanvasGroup>();
  group.alpha = 0.5f;
  auto& label = ui::CreateText(panel.transform(), "Label", "Hi", 30.0f);
  label.color = Color(1, 1, 0, 1);
  auto& icon = ui::CreateImage(panel.transform(), "Icon", nullptr, Color(0, 1, 1, 0.6f));
  Frame();
  auto list = Draw();
  ASSERT_FALSE(list.vertices().empty());
  EXPECT_FLOAT_EQ(list.vertices()[0].color.a, 0.4f);  // the panel itself: 0.8 x 0.5
  // Without these flags the loop would pass even if the label or the icon drew nothing.
  bool sawText = false, sawIcon = false;
  for (const auto& v : list.vertices()) {
    // Vertices are told apart by tint: yellow is the label, cyan the icon, and the white panel
    // matches neither. The group touches alpha alone, so exact comparison of the colour channels
    // works.
    if (v.color.g == 1 && v.color.r == 1 && v.color.b == 0) {
      EXPECT_FLOAT_EQ(v.color.a, 0.5f);
      sawText = true;
    }
    if (v.color.r == 0 && v.color.g == 1 && v.color.b == 1) {
      EXPECT_FLOAT_EQ(v.color.a, 0.3f);
      sawIcon = true;
    }
  }
  EXPECT_TRUE(sawText);
  EXPECT_TRUE(sawIcon);
  EXPECT_FLOAT_EQ(icon.drawColor().a, 0.3f);

  // A nested group multiplies; one that ignores its parents does not.
  auto& inner = icon.gameObject().AddComponent<ui::CanvasGroup>();
  inner.alpha = 0.5f;
  // 0.6 x 0.5 x 0.5. The group's effective alpha on the next line leaves out the icon's own 0.6.
  EXPECT_FLOAT_EQ(icon.drawColor().a, 0.15f);
  EXPECT_FLOAT_EQ(inner.effectiveAlpha(), 0.25f);
  inner.ignoreParentGroups = true;
  // Only the inner group's 0.5 is left, so 0.6 x 0.5 gives 0.3 again.
  EXPECT_FLOAT_EQ(icon.drawColor().a, 0.3f);
  group.alpha = 0.0f;
  // No frame runs in between: drawColor follows a changed group at once.
  EXPECT_FLOAT_EQ(label.drawColor().a, 0.0f);
}

TEST_F(Layout, FillAmountShowsAFractionOfTheBar) {
  GameObject& canvas = ui::CreateCanvas();
  auto& bar = ui::CreateImage(canvas.transform(), "Bar", Texture::Create(8, 8, Color(1)), Color(1));
  bar.rectTransform().Place({0, 0}, {0, 0}, {100, 100}, {400, 40});
  bar.type = ui::Image::Type::Filled;
  struct Case {
    float fill;
    ui::Image::FillOrigin origin;
    // Expected left and right edges in pixels and the texture coordinate at the right edge; not
    // read for rows that draw nothing.
    float xMin, xMax, uMax;
    bool drawn;
  };
  // The bar spans x 100 to 500. A quarter is 100 pixels, so from Start it ends at 200 with the
  // texture cut at 0.25, and from End it begins at 400 with the right edge still at 1. Amounts
  // outside 0 to 1 are clamped.
  const std::vector<Case> cases = {
      {1.0f, ui::Image::FillOrigin::Start, 100, 500, 1.0f, true},
      {0.25f, ui::Image::FillOrigin::Start, 100, 200, 0.25f, true},
      {0.25f, ui::Image::FillOrigin::End, 400, 500, 1.0f, true},
      {0.0f, ui::Image::FillOrigin::Start, 0, 0, 0, false},
      {-0.5f, ui::Image::FillOrigin::Start, 0, 0, 0, false},  // hit points below zero
      {3.0f, ui::Image::FillOrigin::Start, 100, 500, 1.0f, true},
  };
  for (const Case& c : cases) {
    bar.fillAmount = c.fill;
    bar.fillOrigin = c.origin;
    auto list = Draw();
    SCOPED_TRACE(c.fill);
    if (!c.drawn) {
      EXPECT_TRUE(list.vertices().empty());
      continue;
    }
    ASSERT_EQ(list.vertices().size(), 4u);
    EXPECT_FLOAT_EQ(list.vertices()[0].position.x, c.xMin);
    EXPECT_FLOAT_EQ(list.vertices()[2].position.x, c.xMax);
    EXPECT_FLOAT_EQ(list.vertices()[2].uv.x, c.uMax);
    // The fill cuts the width only; the top stays at 100 + 40.
    EXPECT_FLOAT_EQ(list.vertices()[2].position.y, 140.0f);
  }
}

TEST_F(Layout, SlicedImageKeepsItsCornersAtTheirSize) {
  GameObject& canvas = ui::CreateCanvas();
  auto& panel = ui::CreateImage(canvas.transform(), "Panel", Texture::Create(64, 64, Color(1)));
  panel.type = ui::Image::Type::Sliced;
  panel.border = Vector4(16, 16, 16, 16);
  panel.rectTransform().Place({0, 0}, {0, 0}, {0, 0}, {300, 100});
  auto list = Draw();
  ASSERT_EQ(list.vertices().size(), 36u);  // nine quads
  // The bottom-left corner: 16 x 16 pixels showing the texture's first quarter.
  EXPECT_EQ(list.vertices()[2].position, Vector2(16, 16));
  // 16 of the texture's 64 pixels is 0.25.
  EXPECT_EQ(list.vertices()[2].uv, Vector2(0.25f, 0.25f));
  // A box smaller than the borders shrinks them together instead of folding over.
  panel.rectTransform().sizeDelta = Vector2(20, 20);
  list = Draw();
  // The two borders want 32 pixels where there are 20, so both shrink by 20/32, and 16 becomes 10.
  EXPECT_EQ(list.vertices()[2].position, Vector2(10, 10));
}

TEST_F(Layout, ScreenTextureRectangleAndHitTest) {
  GameObject& o = GameObject::Create("Knob");
  auto& t = o.AddComponent<ui::ScreenTexture>();
  // The object's position is a fraction of the screen and the inset is added in pixels: 0.25 x
  // 1280 - 32 = 288 and 0.5 x 720 - 32 = 328. No canvas is involved.
  t.pixelInset = Rect(-32, -32, 64, 64);
  o.transform().SetPosition({0.25f, 0.5f, 0.0f});
  EXPECT_EQ(t.GetScreenRect(), Rect(288, 328, 64, 64));
  EXPECT_TRUE(t.HitTest({300, 340}));
  EXPECT_FALSE(t.HitTest({100, 340}));
  Frame();
  auto list = Draw();
  ASSERT_EQ(list.vertices().size(), 4u);
  EXPECT_EQ(list.vertices()[0].position, Vector2(288, 328));
  o.SetActive(false);
  EXPECT_TRUE(Draw().vertices().empty());
}

}  // namespace
