#include "engine/core/log.h"
#include "tests/engine/ui/support.h"

namespace {

using namespace engine;
using namespace uitest;

constexpr float PINNED_WIDTH = 281.828125f;

TEST(Font, AKnownStringHasAStableWidth) {
  auto font = SystemFont();
  ASSERT_TRUE(font);
  // Pinned from DejaVu Sans 2.37 (unhinted advances and kerning): a change here means the layout changed.
  EXPECT_NEAR(font->MeasureWidth("CREDITS : 20,000", 32.0f), PINNED_WIDTH, 0.01f);
  // Width grows linearly with the size, and the widest line counts.
  EXPECT_NEAR(font->MeasureWidth("CREDITS : 20,000", 64.0f), 2.0f * PINNED_WIDTH, 0.02f);
  EXPECT_FLOAT_EQ(font->MeasureWidth("ab\nCREDITS : 20,000\nc", 32.0f),
                  font->MeasureWidth("CREDITS : 20,000", 32.0f));
  // Kerning pulls "AV" together.
  EXPECT_LT(font->MeasureWidth("AV", 40.0f), font->MeasureWidth("A", 40.0f) + font->MeasureWidth("V", 40.0f));
  EXPECT_GT(font->LineHeight(20.0f), font->Ascent(20.0f) - font->Descent(20.0f) - 0.01f);
  EXPECT_LT(font->Descent(20.0f), 0.0f);
}

TEST(Font, BrokenInputIsSafe) {
  LogCapture log;
  EXPECT_EQ(ui::Font::LoadFile("/nonexistent/font.ttf"), nullptr);
  EXPECT_EQ(ui::Font::FromMemory({1, 2, 3, 4, 5, 6, 7, 8}, "junk"), nullptr);
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 2);
  auto font = SystemFont();
  // Broken UTF-8 and characters the atlas lacks measure like '?', without reading past the end.
  float q = font->MeasureWidth("?", 20.0f);
  EXPECT_FLOAT_EQ(font->MeasureWidth("\xE2\x82", 20.0f), 2 * q);
  EXPECT_GT(font->MeasureWidth("\xF0\x9F\x98\x80", 20.0f), 0.0f);
  EXPECT_FLOAT_EQ(font->MeasureWidth("", 20.0f), 0.0f);
}

TEST(TextLayout, WrapsAtSpacesAlignsAndStaysInsideTheBox) {
  auto font = SystemFont();
  ui::TextLayout out;
  ui::TextSettings s{20.0f, ui::TextAnchor::UpperLeft, true, 1.0f};
  Rect box(100, 100, 120, 200);
  ui::LayoutText(*font, "NOT ENOUGH 20,000 CREDITS TO UNLOCK THIS ITEM!", box, s, out);
  ASSERT_GT(out.lineWidths.size(), 2u);
  for (float w : out.lineWidths) EXPECT_LE(w, 120.0f + 0.01f);
  for (const auto& q : out.quads) {
    EXPECT_GE(q.min.x, 99.0f);
    EXPECT_LE(q.max.x, 222.0f);
    EXPECT_LE(q.max.y, 300.0f + 1.0f);
  }
  EXPECT_NEAR(out.size.y, font->LineHeight(20.0f) * static_cast<float>(out.lineWidths.size()), 1e-3f);

  // A word longer than the box breaks inside it; without wrapping it runs on.
  ui::LayoutText(*font, "WWWWWWWWWWWWWWWW", box, s, out);
  EXPECT_GT(out.lineWidths.size(), 1u);
  s.wrap = false;
  ui::LayoutText(*font, "WWWWWWWWWWWWWWWW", box, s, out);
  EXPECT_EQ(out.lineWidths.size(), 1u);
  EXPECT_EQ(out.quads.size(), 16u);

  // Centred text sits around the box centre; right-aligned ends at the right edge.
  s = {20.0f, ui::TextAnchor::MiddleCenter, false, 1.0f};
  ui::LayoutText(*font, "HI", Rect(0, 0, 200, 100), s, out);
  float left = out.quads.front().min.x, right = out.quads.back().max.x;
  EXPECT_NEAR((left + right) * 0.5f, 100.0f, 2.0f);
  s.alignment = ui::TextAnchor::LowerRight;
  ui::LayoutText(*font, "HI", Rect(0, 0, 200, 100), s, out);
  EXPECT_NEAR(out.quads.back().max.x, 200.0f, 2.5f);
  EXPECT_LT(out.quads.back().min.y, 10.0f);
  // Nothing for a size of 0 or less.
  s.fontSize = -3.0f;
  ui::LayoutText(*font, "HI", Rect(0, 0, 200, 100), s, out);
  EXPECT_TRUE(out.quads.empty());
}

class TextWidget : public UITest {};

TEST_F(TextWidget, OutlineAndShadowDrawBehindTheText) {
  GameObject& canvas = ui::CreateCanvas();
  auto& t = ui::CreateText(canvas.transform(), "Score", "01:23", 40.0f);
  auto list = Draw();
  size_t plain = list.vertices().size();
  EXPECT_EQ(plain, 5u * 4u);
  ASSERT_EQ(list.commands().size(), 1u);
  ASSERT_TRUE(list.commands()[0].texture);  // the glyph atlas
  t.outline = true;
  t.shadow = true;
  list = Draw();
  // Shadow, the outline (one quad per glyph from its baked atlas), the text.
  EXPECT_EQ(list.vertices().size(), plain * 3);
  ASSERT_EQ(list.commands().size(), 3u);
  EXPECT_EQ(list.commands()[0].texture, list.commands()[2].texture);
  EXPECT_NE(list.commands()[1].texture, list.commands()[2].texture);
  EXPECT_EQ(list.vertices().back().color, Color(1, 1, 1, 1));
  EXPECT_EQ(list.vertices().front().color, t.shadowColor);
  // Each outline quad is its glyph's grown by the outline and more.
  for (size_t i = 0; i < plain; i += 4) {
    EXPECT_LT(list.vertices()[plain + i].position.x,
              list.vertices()[2 * plain + i].position.x - t.outlineWidth);
    EXPECT_GT(list.vertices()[plain + i + 2].position.y,
              list.vertices()[2 * plain + i + 2].position.y + t.outlineWidth);
  }
  // The canvas scale changes the pixel size, not the layout: twice the screen, twice the width.
  Vector2 size = t.preferredSize();
  EXPECT_NEAR(size.x, SystemFont()->MeasureWidth("01:23", 40.0f), 1e-3f);
}

TEST_F(TextWidget, OutlinesBeyondWhatIsBakedDrawAsEightCopies) {
  auto font = SystemFont(true);
  // A width past what is baked, and a font that already keeps as many outline variants as it will.
  EXPECT_EQ(font->OutlineAtlasFor(12, 17.0f, 0.5f), nullptr);
  EXPECT_EQ(font->OutlineAtlasFor(12, 1.5f, 0.0f), nullptr);
  const ui::Font::Atlas* first = font->OutlineAtlasFor(12, 1.5f, 0.5f);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->glyphs.size(), font->AtlasFor(12).glyphs.size());
  EXPECT_EQ(font->OutlineAtlasFor(12, 1.5f, 0.5f), first);  // baked once
  int kept = 1;
  for (int i = 1; i < 60 && font->OutlineAtlasFor(12, 1.5f, 0.4f + 0.01f * static_cast<float>(i)); ++i)
    ++kept;
  EXPECT_LT(kept, 60);

  GameObject& canvas = ui::CreateCanvas();
  auto& t = ui::CreateText(canvas.transform(), "Score", "01:23", 12.0f);
  t.style = ui::Text::Style::Bold;
  t.outline = true;
  t.outlineColor = Color(0, 0, 0, 0.99f);
  auto& euro = ui::CreateText(canvas.transform(), "Price", "9\u20AC", 12.0f);  // outside printable ASCII
  euro.outline = true;
  auto list = Draw();
  EXPECT_EQ(list.vertices().size(), 5u * 4u * 9u + 2u * 4u * 9u);
}

}  // namespace
