// Outlined text drawn on the GPU: the outline baked into its own atlas looks as the eight offset copies of
// the glyphs it stands for, at full opacity and faded.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tests/engine/ui/support.h"

namespace {

using namespace engine;
using namespace uitest;

// The outline drawn the old way: eight copies of the glyph quads `width` away, then the text.
class EightCopyText : public ui::Graphic {
 public:
  std::string text;
  float fontSize = 40.0f;
  Color outlineColor;
  float outlineWidth = 1.5f;

  void Populate(DrawContext& ctx) override {
    ui::Font* font = SystemFont(true).get();
    ui::TextSettings s{fontSize * ctx.pixelScale.y, ui::TextAnchor::MiddleCenter, false, 1.0f};
    ui::LayoutText(*font, text, ctx.screenRect, s, layout_);
    auto emit = [&](Vector2 offset, const Color& c) {
      for (const ui::GlyphQuad& q : layout_.quads)
        ctx.list.AddQuad(layout_.atlas->texture, q.min + offset, q.max + offset, q.uvMin, q.uvMax, c);
    };
    Color oc = outlineColor;
    oc.a *= ctx.color.a;
    const float d = outlineWidth * ctx.pixelScale.y, g = 0.7071f * d;
    for (Vector2 o : {Vector2(d, 0), Vector2(-d, 0), Vector2(0, d), Vector2(0, -d), Vector2(g, g),
                      Vector2(-g, g), Vector2(g, -g), Vector2(-g, -g)})
      emit(o, oc);
    emit(Vector2(0.0f), ctx.color);
  }

 private:
  ui::TextLayout layout_;
};

struct Difference {
  double mean = 0.0;
  double over24 = 0.0;  // the share of channels more than 24 apart
};

// Channel differences between the box at `a` and the box at `b` (same size).
Difference Compare(const Texture& shot, Vector2 a, Vector2 b, Vector2 size) {
  Difference d;
  long long sum = 0, count = 0, far = 0;
  for (int y = 0; y < static_cast<int>(size.y); ++y) {
    for (int x = 0; x < static_cast<int>(size.x); ++x) {
      Color32 p = shot.GetPixel32(static_cast<int>(a.x) + x, static_cast<int>(a.y) + y);
      Color32 q = shot.GetPixel32(static_cast<int>(b.x) + x, static_cast<int>(b.y) + y);
      for (int c : {std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)}) {
        sum += c;
        far += c > 24;
        ++count;
      }
    }
  }
  d.mean = static_cast<double>(sum) / static_cast<double>(count);
  d.over24 = static_cast<double>(far) / static_cast<double>(count);
  return d;
}

TEST(OutlinedText, TheBakedOutlineLooksAsTheEightCopiesDid) {
  Engine engine;
  Screen::SetSimulatedDisplay(1280, 720, 96.0f);
  ui::Font::SetDefault(SystemFont(), SystemFont(true));
  if (!OpenHiddenWindow()) GTEST_SKIP() << "no GL context here";
  GameObject& canvas = ui::CreateCanvas();
  auto& sky = ui::CreateImage(canvas.transform(), "Backdrop", nullptr, Color(0.2f, 0.55f, 0.85f, 1.0f));
  sky.rectTransform().Stretch();

  struct Case {
    float size, width, fade;
    Color outline;
  };
  // The HUD's labels, its clock, a feedback popup's colours, a text half-way through its pulse.
  const Case cases[] = {{28.0f, 1.5f, 1.0f, Color(0.0f, 0.05f, 0.12f, 0.75f)},
                        {64.0f, 2.5f, 1.0f, Color(0.0f, 0.05f, 0.12f, 0.75f)},
                        {34.0f, 2.5f, 1.0f, Color(0.2f, 0.08f, 0.0f, 0.85f)},
                        {34.0f, 1.5f, 0.5f, Color(0.0f, 0.05f, 0.12f, 0.75f)}};
  const Vector2 box(400.0f, 80.0f);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const float y = 40.0f + 170.0f * static_cast<float>(i);
    auto& t = ui::CreateText(canvas.transform(), "Baked", "00:12.34 TAP", c.size,
                             ui::TextAnchor::MiddleCenter, Color(1.0f, 1.0f, 1.0f, c.fade));
    t.style = ui::Text::Style::Bold;
    t.wrap = false;
    t.outline = true;
    t.outlineColor = c.outline;
    t.outlineWidth = c.width;
    t.rectTransform().Place({0.0f, 0.0f}, {0.0f, 0.0f}, {100.0f, y}, box);
    GameObject& go = GameObject::Create("Copies");
    go.transform().SetParent(&canvas.transform(), false);
    auto& r = go.AddComponent<EightCopyText>();
    r.text = t.text;
    r.fontSize = c.size;
    r.color = t.color;
    r.outlineColor = c.outline;
    r.outlineWidth = c.width;
    r.rectTransform().Place({0.0f, 0.0f}, {0.0f, 0.0f}, {700.0f, y}, box);
  }
  engine.RunFrames(2);
  auto shot = ScreenCapture::CaptureScreenshotAsTexture();
  ASSERT_TRUE(shot);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(testing::Message() << "case " << i);
    const Vector2 at(100.0f, 40.0f + 170.0f * static_cast<float>(i));
    Difference d = Compare(*shot, at, at + Vector2(600.0f, 0.0f), box);
    // Glyphs between whole pixels read the baked outline through one more bilinear step than the copies read
    // the glyph: a few edge pixels differ, none by much on average.
    EXPECT_LT(d.mean, cases[i].fade < 1.0f ? 2.0 : 0.75);
    EXPECT_LT(d.over24, cases[i].fade < 1.0f ? 0.01 : 0.005);
  }
}

}  // namespace
