// Fonts from outside are checked before the rasteriser reads them: a damaged font is refused with one line, and
// the game falls back to the font built into it.
#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/io/resources.h"
#include "engine/ui/font_check.h"
#include "engine/ui/text.h"
#include "tests/support/temp_dir.h"

namespace {

using engine::LogCapture;
using engine::LogLevel;
using engine::ui::Font;

const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::vector<uint8_t> ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t U16(const std::vector<uint8_t>& d, size_t at) { return d[at] << 8 | d[at + 1]; }
uint32_t U32(const std::vector<uint8_t>& d, size_t at) { return U16(d, at) << 16 | U16(d, at + 2); }
void Put16(std::vector<uint8_t>& d, size_t at, uint32_t v) {
  d[at] = static_cast<uint8_t>(v >> 8);
  d[at + 1] = static_cast<uint8_t>(v);
}
void Put32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
  Put16(d, at, v >> 16);
  Put16(d, at + 2, v & 0xffff);
}
// The directory record of a table, and the table's offset.
size_t Record(const std::vector<uint8_t>& d, const char* tag) {
  for (size_t i = 0; i < U16(d, 4); ++i) {
    if (std::equal(tag, tag + 4, d.begin() + 12 + 16 * i)) return 12 + 16 * i;
  }
  return 0;
}
size_t Table(const std::vector<uint8_t>& d, const char* tag) { return U32(d, Record(d, tag) + 8); }

// Exercises what drawing text does with a font.
void Use(Font& font) {
  font.AtlasFor(16);
  EXPECT_GE(font.MeasureWidth("Tidewing: Air Combat \xc3\x80\xc3\xa9 \xe2\x82\xac \xe9\xa3\x9b", 16.0f), 0.0f);
}

TEST(FontCheck, TheShippedFontsPass) {
  for (const char* path : {kFontPath, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"}) {
    std::vector<uint8_t> bytes = ReadAll(path);
    std::string problem;
    EXPECT_TRUE(engine::ui::detail::CheckTrueType(bytes.data(), bytes.size(), &problem)) << path << ": " << problem;
  }
  auto builtIn = engine::ui::detail::BuiltInFont();
  EXPECT_EQ(std::vector<uint8_t>(builtIn.begin(), builtIn.end()), ReadAll(kFontPath));
}

// Each of these made the rasteriser read or write outside the font, or abort.
TEST(FontCheck, DamagedFontsAreRefusedWithOneLine) {
  const std::vector<uint8_t> good = ReadAll(kFontPath);
  ASSERT_GT(good.size(), 100000u);
  size_t glyf = Table(good, "glyf"), loca = Table(good, "loca"), cmap = Table(good, "cmap");
  size_t glyphs = U16(good, Table(good, "maxp") + 4);
  // A composite glyph (negative contour count) to make contain itself.
  size_t composite = 0, compositeIndex = 0;
  for (size_t g = 0; g < glyphs && !composite; ++g) {
    size_t at = glyf + U32(good, loca + 4 * g);
    if (U32(good, loca + 4 * g + 4) > U32(good, loca + 4 * g) && (U16(good, at) & 0x8000)) {
      composite = at;
      compositeIndex = g;
    }
  }
  ASSERT_NE(composite, 0u);
  // The first format-4 character map.
  size_t format4 = 0;
  for (size_t i = 0; i < U16(good, cmap + 2) && !format4; ++i) {
    size_t sub = cmap + U32(good, cmap + 4 + 8 * i + 4);
    if (U16(good, sub) == 4) format4 = sub;
  }
  ASSERT_NE(format4, 0u);

  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  const Case cases[] = {
      {"Empty", [](auto& d) { d.clear(); }},
      {"First100Bytes", [](auto& d) { d.resize(100); }},
      {"CutInHalf", [](auto& d) { d.resize(d.size() / 2); }},
      {"TableOutsideTheFile", [&](auto& d) { Put32(d, Record(d, "glyf") + 8, 0xffffff00u); }},
      {"NoHorizontalMetrics", [&](auto& d) { Put16(d, Table(d, "hhea") + 34, 0); }},
      {"ZeroUnitsPerEm", [&](auto& d) { Put16(d, Table(d, "head") + 18, 0); }},
      {"GlyphPastTheOutlines", [&](auto& d) { Put32(d, loca + 4 * 40, 0x7fffffffu); }},
      {"CompositeContainsItself", [&](auto& d) { Put16(d, composite + 12, static_cast<uint32_t>(compositeIndex)); }},
      {"BrokenCharacterMapSearch", [&](auto& d) { Put16(d, format4 + 8, 0xfffe); }},
      {"CharacterMapPastItsTable", [&](auto& d) { Put32(d, cmap + 8, 0x7fff0000u); }},
      {"OutlinesInCff", [](auto& d) { std::copy_n("OTTO", 4, d.begin()); }},
      // Found by the font fuzzer: a glyph box far larger than the em overflowed the atlas packer.
      {"GlyphBoxFarLargerThanTheEm", [&](auto& d) { Put16(d, composite + 6, 0x7fff); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    LogCapture log;
    EXPECT_EQ(Font::FromMemory(bytes, c.name), nullptr);
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 1);
  }
}

// Random damage anywhere in the tables: refused, or sound enough to lay out and bake text.
TEST(FontCheck, RandomlyDamagedFontsAreRefusedOrDrawable) {
  const std::vector<uint8_t> good = ReadAll(kFontPath);
  const size_t header = Table(good, "cmap");  // the directory, GDEF and GPOS come first
  std::mt19937 rng(5);
  int refused = 0;
  engine::Log::SetEchoToStderr(false);
  for (int round = 0; round < 200; ++round) {
    std::vector<uint8_t> bytes = good;
    int flips = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < flips; ++i) {
      // Mostly the small tables that steer every read, sometimes anywhere.
      size_t at = rng() % 4 ? rng() % header : rng() % bytes.size();
      bytes[at] = static_cast<uint8_t>(rng());
    }
    LogCapture log;
    std::shared_ptr<Font> font = Font::FromMemory(bytes, "mutant");
    if (!font) {
      ++refused;
      EXPECT_EQ(log.Lines().size(), 1u);
      continue;
    }
    Use(*font);
  }
  engine::Log::SetEchoToStderr(true);
  RecordProperty("refused", refused);
}

TEST(FontCheck, ADamagedDefaultFontFallsBackToTheBuiltInOne) {
  test::TempDir assets;
  std::filesystem::create_directory(assets / "Fonts");
  std::vector<uint8_t> bytes = ReadAll(kFontPath);
  bytes.resize(5000);
  std::ofstream(assets / "Fonts" / "DejaVuSans.ttf", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  std::filesystem::path before = engine::Resources::AssetFolder();
  engine::Resources::SetAssetFolder(assets.path());
  Font::SetDefault(nullptr);
  LogCapture log;
  std::shared_ptr<Font> font = Font::Default();
  ASSERT_NE(font, nullptr);
  EXPECT_NE(font->name().find("built in"), std::string::npos);
  EXPECT_EQ(log.CountContaining("the built-in font is used"), 1);
  Use(*font);
  EXPECT_GT(font->MeasureWidth("Score", 20.0f), 10.0f);
  engine::Resources::SetAssetFolder(before);
  Font::SetDefault(nullptr);
}

}  // namespace
