// engine/ui: fonts, text layout and the Text graphic.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/texture.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect.h"

namespace engine::ui {

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

// A TrueType font; glyphs are baked into atlases per pixel size with stb_truetype (Latin-1 and common
// punctuation; other characters draw as '?'). Layout uses the font's unhinted metrics, so the width of a text
// is the same at every screen size once divided by the size.
class Font {
 public:
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Null and an error line when the file cannot be read or is not a font.
  static std::shared_ptr<Font> LoadFile(const std::filesystem::path& path);
  static std::shared_ptr<Font> FromMemory(std::vector<uint8_t> bytes, std::string name);
  // "Fonts/DejaVuSans" and "Fonts/DejaVuSans-Bold" from the assets (Resources), unless set; null when
  // missing.
  static std::shared_ptr<Font> Default();
  static std::shared_ptr<Font> DefaultBold();
  static void SetDefault(std::shared_ptr<Font> regular, std::shared_ptr<Font> bold = nullptr);
  // Registers the ".ttf" loader with Resources (the UI subsystem does it too).
  static void RegisterResourceLoader();

  const std::string& name() const { return name_; }
  // Metrics at a size (the em size in pixels): ascent above the baseline, descent below it (negative), line
  // height (ascent - descent + line gap).
  float Ascent(float size) const;
  float Descent(float size) const;
  float LineHeight(float size) const;
  // Advance of `c` followed by `next` (kerning included; next 0: none).
  float Advance(char32_t c, char32_t next, float size) const;
  // Width of the widest line of `utf8` (lines split at '\n').
  float MeasureWidth(std::string_view utf8, float size) const;

  // A baked atlas: white glyphs in the alpha channel.
  struct Glyph {
    Vector2 boxMin{0.0f}, boxMax{0.0f};  // relative to the pen on the baseline, pixels at the bake size, y up
    Vector2 uvMin{0.0f}, uvMax{0.0f};
  };
  struct Atlas {
    int pixelSize = 0;
    std::shared_ptr<Texture> texture;
    const Glyph* Find(char32_t c) const;
    std::vector<char32_t> codepoints;  // sorted
    std::vector<Glyph> glyphs;         // parallel
  };
  // The atlas for that size (6..160 pixels), baked on first use.
  const Atlas& AtlasFor(int pixelSize);
  // The outline of the glyphs of the atlas at `pixelSize`, baked once so that an outlined text draws one
  // quad per glyph for it: the coverage that eight copies of the glyph leave when drawn `width` pixels away
  // in the eight directions, each with opacity `alpha`. Its glyphs are parallel to AtlasFor's, their boxes
  // grown by the outline; only printable ASCII is baked (the other glyphs' boxes are empty). Null when the
  // width is beyond what is baked (over 16 pixels) or the font already keeps as many outline variants as it
  // will; the caller draws the eight copies then.
  const Atlas* OutlineAtlasFor(int pixelSize, float width, float alpha);

 private:
  Font() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string name_;
};

// One glyph of a laid-out text: a pixel box and the part of the atlas it shows.
struct GlyphQuad {
  Vector2 min, max;
  Vector2 uvMin, uvMax;
  uint32_t glyph = 0;  // index into the atlas's glyphs
};

struct TextSettings {
  float fontSize = 24.0f;  // pixels (the em size)
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;  // break lines at spaces (or inside words longer than the box) to fit the width
  float lineSpacing = 1.0f;
  int atlasSize = 0;  // the pixel size of the atlas the glyphs come from; 0: round(fontSize)
};

struct TextLayout {
  std::vector<GlyphQuad> quads;
  std::vector<float> lineWidths;
  Vector2 size{0.0f};  // width of the widest line, height of all lines
  const Font::Atlas* atlas = nullptr;
  float glyphScale = 1.0f;  // screen pixels per atlas pixel
};

// Lays `utf8` out in `area` (pixels); glyph boxes use the atlas of round(fontSize). Reuses `out`'s storage.
void LayoutText(Font& font, std::string_view utf8, const Rect& area, const TextSettings& settings,
                TextLayout& out);

// Text in its box. The size is in canvas units (scaled with the canvas). An outline (the glyph as if drawn
// in eight directions around it, baked into an atlas of its own) or a shadow keeps it readable over the
// ocean. A faded text fades its outline in proportion.
class Text : public Graphic {
 public:
  enum class Style { Normal, Bold };

  std::string text;
  std::shared_ptr<Font> font;  // null: the default font of `style`
  Style style = Style::Normal;
  float fontSize = 24.0f;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;
  float lineSpacing = 1.0f;
  bool outline = false;
  Color outlineColor{0.0f, 0.0f, 0.0f, 0.6f};
  float outlineWidth = 1.5f;  // canvas units
  bool shadow = false;
  Color shadowColor{0.0f, 0.0f, 0.0f, 0.5f};
  Vector2 shadowOffset{2.0f, -2.0f};  // canvas units

  Text();
  // The font drawn with (null when none can be found).
  Font* activeFont();
  // The atlas a text of `fontSize` draws from on a canvas of `canvasScale`: scaling the text's object (a pulse,
  // a popup growing in) scales its glyphs, it never bakes atlases at the sizes it passes through.
  static int AtlasSize(float fontSize, float canvasScale);
  // Bakes the atlases the text draws from on a canvas of `canvasScale` (its glyphs and, when outlined, its
  // outline), so that showing it later costs no frame a bake.
  void BakeAtlases(float canvasScale);
  // Width and height the text needs without wrapping, in canvas units.
  Vector2 preferredSize();

  void Populate(DrawContext& ctx) override;

 private:
  TextLayout layout_;
  std::string laidText_;
  Font* laidFont_ = nullptr;
  TextSettings laidSettings_;
  Rect laidArea_;
  bool laidValid_ = false;
};

}  // namespace engine::ui
