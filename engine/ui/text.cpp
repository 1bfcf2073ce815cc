#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <tuple>

#include "engine/core/log.h"
#include "engine/io/io.h"
#include "engine/io/resources.h"
#include "engine/ui/font_check.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui.h"

namespace engine::ui {

namespace {

constexpr char32_t kReplacement = U'?';
constexpr int kMinBakeSize = 6, kMaxBakeSize = 160;
// Characters of room every text starts with: labels, clocks and counters fit without growing.
constexpr size_t kTextRoom = 64;
constexpr size_t kMaxFontFileBytes = size_t{32} << 20;

// What every atlas holds: Latin-1 and the punctuation texts tend to use.
const std::vector<char32_t>& BakedCodepoints() {
  static const std::vector<char32_t> cps = [] {
    std::vector<char32_t> v;
    for (char32_t c = 32; c < 127; ++c) v.push_back(c);
    for (char32_t c = 160; c < 256; ++c) v.push_back(c);
    for (char32_t c : {U'\u2013', U'\u2014', U'\u2018', U'\u2019', U'\u201C', U'\u201D', U'\u2022', U'\u2026',
                       U'\u20AC', U'\u2122', U'\u2190', U'\u2191', U'\u2192', U'\u2193', U'\u2212'})
      v.push_back(c);
    std::sort(v.begin(), v.end());
    return v;
  }();
  return cps;
}

// UTF-8 to code points; broken sequences become '?'.
void DecodeUtf8(std::string_view s, std::vector<char32_t>& out) {
  out.clear();
  out.reserve(std::max<size_t>(s.size(), kTextRoom));
  size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0)) {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      auto n = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((n & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (n & 0x3F);
    }
    if (!ok || c > 0x10FFFF) {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    out.push_back(c);
    i += static_cast<size_t>(extra) + 1;
  }
}

struct DefaultFonts {
  std::shared_ptr<Font> regular, bold;
  bool overridden = false;
  std::filesystem::path folder;  // the asset folder the loaded ones came from
  bool tried = false;
};

DefaultFonts& Defaults() {
  static DefaultFonts d;
  return d;
}

void LoadDefaults() {
  DefaultFonts& d = Defaults();
  if (d.overridden) return;
  const auto& folder = Resources::AssetFolder();
  if (d.tried && d.folder == folder) return;
  d.tried = true;
  d.folder = folder;
  Font::RegisterResourceLoader();
  d.regular = Resources::Load<Font>("Fonts/DejaVuSans");
  d.bold = Resources::Load<Font>("Fonts/DejaVuSans-Bold");
  if (!d.regular) {
    // The HUD is never without text: the font built into the executable stands in.
    std::span<const uint8_t> builtIn = detail::BuiltInFont();
    d.regular = Font::FromMemory(std::vector<uint8_t>(builtIn.begin(), builtIn.end()), "DejaVuSans (built in)");
    Log::Warning("UI: the font Fonts/DejaVuSans under {} is missing or damaged; the built-in font is used",
                 folder.string());
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Font

struct Font::Impl {
  // Shared with the atlases' textures, which bake their glyphs again when their pixels are wanted.
  std::shared_ptr<const std::vector<uint8_t>> data;
  stbtt_fontinfo info{};
  float unitScale = 0.0f;  // font units to pixels at size 1
  int ascent = 0, descent = 0, lineGap = 0;
  int glyphIndex[256] = {};
  int advance[256] = {};
  std::map<int, std::unique_ptr<Atlas>> atlases;
  // Keyed by pixel size, outline width in 1/16 pixels and opacity in 1/255.
  std::map<std::tuple<int, int, int>, std::unique_ptr<Atlas>> outlines;

  int GlyphOf(char32_t c) const {
    if (c < 256) return glyphIndex[c];
    int g = stbtt_FindGlyphIndex(&info, static_cast<int>(c));
    return g < info.numGlyphs ? g : 0;  // a character map may name glyphs the font does not have
  }
  int AdvanceOf(char32_t c, int glyph) const {
    if (c < 256) return advance[c];
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&info, glyph, &adv, &lsb);
    return adv;
  }
};

Font::~Font() = default;

std::shared_ptr<Font> Font::FromMemory(std::vector<uint8_t> bytes, std::string name) {
  auto impl = std::make_unique<Impl>();
  if (bytes.empty()) {
    Log::Error("Font \"{}\" is empty", name);
    return nullptr;
  }
  impl->data = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  const std::vector<uint8_t>& data = *impl->data;
  std::string problem;
  if (!detail::CheckTrueType(data.data(), data.size(), &problem)) {
    Log::Error("Font \"{}\" is refused: {}", name, problem);
    return nullptr;
  }
  int offset = stbtt_GetFontOffsetForIndex(data.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&impl->info, data.data(), offset)) {
    Log::Error("Font \"{}\" is not a TrueType font", name);
    return nullptr;
  }
  impl->unitScale = stbtt_ScaleForMappingEmToPixels(&impl->info, 1.0f);
  stbtt_GetFontVMetrics(&impl->info, &impl->ascent, &impl->descent, &impl->lineGap);
  for (int c = 0; c < 256; ++c) {
    impl->glyphIndex[c] = stbtt_FindGlyphIndex(&impl->info, c);
    int lsb = 0;
    stbtt_GetGlyphHMetrics(&impl->info, impl->glyphIndex[c], &impl->advance[c], &lsb);
  }
  std::shared_ptr<Font> f(new Font());
  f->impl_ = std::move(impl);
  f->name_ = std::move(name);
  return f;
}

std::shared_ptr<Font> Font::LoadFile(const std::filesystem::path& path) {
  std::string error;
  std::optional<std::string> text = engine::ReadFile(path, &error, nullptr, kMaxFontFileBytes);
  if (!text) {
    Log::Error("Font file {} cannot be read: {}", path.string(), error);
    return nullptr;
  }
  return FromMemory(std::vector<uint8_t>(text->begin(), text->end()), path.stem().string());
}

void Font::RegisterResourceLoader() {
  static bool done = false;
  if (done) return;
  done = true;
  Resources::RegisterLoader<Font>({".ttf"}, [](const std::filesystem::path& p) { return Font::LoadFile(p); });
}

std::shared_ptr<Font> Font::Default() {
  LoadDefaults();
  return Defaults().regular;
}

std::shared_ptr<Font> Font::DefaultBold() {
  LoadDefaults();
  return Defaults().bold ? Defaults().bold : Defaults().regular;
}

void Font::SetDefault(std::shared_ptr<Font> regular, std::shared_ptr<Font> bold) {
  DefaultFonts& d = Defaults();
  d.overridden = regular != nullptr;
  d.tried = false;
  d.regular = std::move(regular);
  d.bold = std::move(bold);
}

float Font::Ascent(float size) const {
  return static_cast<float>(impl_->ascent) * impl_->unitScale * size;
}
float Font::Descent(float size) const {
  return static_cast<float>(impl_->descent) * impl_->unitScale * size;
}
float Font::LineHeight(float size) const {
  return static_cast<float>(impl_->ascent - impl_->descent + impl_->lineGap) * impl_->unitScale * size;
}

float Font::Advance(char32_t c, char32_t next, float size) const {
  int g = impl_->GlyphOf(c);
  if (g == 0 && c != kReplacement) {
    c = kReplacement;
    g = impl_->GlyphOf(c);
  }
  float adv = static_cast<float>(impl_->AdvanceOf(c, g));
  if (next) {
    int gn = impl_->GlyphOf(next);
    if (gn == 0) gn = impl_->GlyphOf(kReplacement);
    adv += static_cast<float>(stbtt_GetGlyphKernAdvance(&impl_->info, g, gn));
  }
  return adv * impl_->unitScale * size;
}

float Font::MeasureWidth(std::string_view utf8, float size) const {
  thread_local std::vector<char32_t> cps;
  DecodeUtf8(utf8, cps);
  float widest = 0.0f, line = 0.0f;
  for (size_t i = 0; i < cps.size(); ++i) {
    if (cps[i] == U'\n') {
      widest = std::max(widest, line);
      line = 0.0f;
      continue;
    }
    char32_t next = i + 1 < cps.size() && cps[i + 1] != U'\n' ? cps[i + 1] : 0;
    line += Advance(cps[i], next, size);
  }
  return std::max(widest, line);
}

const Font::Glyph* Font::Atlas::Find(char32_t c) const {
  auto it = std::lower_bound(codepoints.begin(), codepoints.end(), c);
  if (it == codepoints.end() || *it != c) return nullptr;
  return &glyphs[static_cast<size_t>(it - codepoints.begin())];
}

namespace {

// Packs every baked glyph at `pixelSize` into a width x width square; false when they do not fit.
bool PackGlyphs(const std::vector<uint8_t>& font, int pixelSize, int width, std::vector<uint8_t>& coverage,
                std::vector<stbtt_packedchar>& packed) {
  const auto& cps = BakedCodepoints();
  thread_local std::vector<int> codes;
  codes.assign(cps.begin(), cps.end());
  packed.resize(cps.size());
  coverage.assign(static_cast<size_t>(width) * static_cast<size_t>(width), 0);
  stbtt_pack_context pc;
  if (!stbtt_PackBegin(&pc, coverage.data(), width, width, 0, 1, nullptr)) return false;
  stbtt_pack_range range{};
  range.font_size = STBTT_POINT_SIZE(static_cast<float>(pixelSize));
  range.array_of_unicode_codepoints = codes.data();
  range.num_chars = static_cast<int>(codes.size());
  range.chardata_for_range = packed.data();
  int ok = stbtt_PackFontRanges(&pc, font.data(), 0, &range, 1);
  stbtt_PackEnd(&pc);
  return ok != 0;
}

constexpr int kMaxAtlasSide = 4096;

// Packs the glyphs into the smallest square (a power of two) they fit; its side, or above kMaxAtlasSide when
// they fit none.
int PackInSmallestSquare(const std::vector<uint8_t>& font, int pixelSize, std::vector<uint8_t>& coverage,
                         std::vector<stbtt_packedchar>& packed) {
  const size_t glyphs = BakedCodepoints().size();
  int width = 128;
  while (width <= kMaxAtlasSide) {
    // Roughly: each glyph needs a square of the pixel size.
    if (static_cast<size_t>(width) * static_cast<size_t>(width) <
        glyphs * static_cast<size_t>(pixelSize * pixelSize) / 2) {
      width *= 2;
      continue;
    }
    if (PackGlyphs(font, pixelSize, width, coverage, packed)) break;
    width *= 2;
  }
  return width;
}

// Rows of the square the glyphs use, with a blank row below the lowest so that filtering at its edge reads
// nothing of the clamp; a multiple of 4.
int UsedRows(const std::vector<stbtt_packedchar>& packed, int width) {
  int rows = 1;
  for (const stbtt_packedchar& p : packed) rows = std::max(rows, static_cast<int>(p.y1) + 1);
  return std::min(width, (rows + 3) / 4 * 4);
}

// The used rows of a packed square as texture alpha, bottom row first.
std::vector<uint8_t> AtlasAlpha(const std::vector<uint8_t>& coverage, int width, int rows) {
  std::vector<uint8_t> out(static_cast<size_t>(width) * static_cast<size_t>(rows));
  for (int y = 0; y < rows; ++y) {
    std::memcpy(&out[static_cast<size_t>(rows - 1 - y) * static_cast<size_t>(width)],
                &coverage[static_cast<size_t>(y) * static_cast<size_t>(width)], static_cast<size_t>(width));
  }
  return out;
}

constexpr int kMaxOutlineWidth16 = 16 * 16;  // 16 pixels
constexpr size_t kMaxOutlineAtlases = 48;    // per font
// Outlines are baked for printable ASCII, what the game's outlined texts are made of: less than half the
// glyphs, so less than half the bytes. A text with any other character draws the copies.
constexpr char32_t kFirstOutlined = 32, kLastOutlined = 126;

// An outline atlas as baked: alpha rows bottom first, glyphs parallel to BakedCodepoints().
struct OutlineBake {
  int width = 0, rows = 0;
  std::vector<uint8_t> alpha;
  std::vector<Font::Glyph> glyphs;
};

// What an outlined text used to draw as eight copies of its glyphs (each `width16`/16 pixels away in the
// eight directions, opacity `alpha255`/255, blended one over the other), worked out once per texel: 1 minus
// the product of what each copy lets through. Each copy reads the glyph as the GPU did (bilinear, nothing
// outside the glyph's box, a pixel drawn when its centre lies in the copy's box; a centre on the left or the
// bottom edge counts, as the software rasteriser has it), so a text drawn with it looks as before.
bool BakeOutline(const std::vector<uint8_t>& font, int pixelSize, int width16, int alpha255,
                 OutlineBake& out) {
  std::vector<stbtt_packedchar> packed;
  std::vector<uint8_t> coverage;
  const int square = PackInSmallestSquare(font, pixelSize, coverage, packed);
  if (square > kMaxAtlasSide) return false;
  const float d = static_cast<float>(width16) / 16.0f, a = static_cast<float>(alpha255) / 255.0f;
  const int margin = static_cast<int>(std::ceil(d)) + 1;
  const float diag = 0.7071f * d;
  const Vector2 offsets[8] = {{d, 0},       {-d, 0},       {0, d},        {0, -d},
                              {diag, diag}, {-diag, diag}, {diag, -diag}, {-diag, -diag}};

  // Shelf packing of the grown boxes, one blank texel between them.
  const size_t n = packed.size();
  std::vector<std::pair<int, int>> at(n, {-1, -1});
  int width = square, rows = 0;
  for (bool fits = false; !fits;) {
    fits = true;
    int x = 0, y = 0, shelf = 0;
    for (size_t i = 0; i < n; ++i) {
      const stbtt_packedchar& p = packed[i];
      if (p.x1 <= p.x0 || p.y1 <= p.y0) continue;
      if (BakedCodepoints()[i] < kFirstOutlined || BakedCodepoints()[i] > kLastOutlined) continue;
      const int w = p.x1 - p.x0 + 2 * margin, h = p.y1 - p.y0 + 2 * margin;
      if (w + 1 > width) {
        fits = false;
        break;
      }
      if (x + w + 1 > width) {
        x = 0;
        y += shelf;
        shelf = 0;
      }
      at[i] = {x, y};
      x += w + 1;
      shelf = std::max(shelf, h + 1);
    }
    rows = y + shelf + 1;
    if (!fits || rows > kMaxAtlasSide) {
      if (width >= kMaxAtlasSide) return false;
      width *= 2;
      fits = false;
    }
  }
  rows = std::min(kMaxAtlasSide, (rows + 3) / 4 * 4);

  std::vector<uint8_t> top(static_cast<size_t>(width) * static_cast<size_t>(rows), 0);
  out.glyphs.assign(n, Font::Glyph{});
  const float invW = 1.0f / static_cast<float>(width), invH = 1.0f / static_cast<float>(rows);
  std::vector<float> src, through;
  for (size_t i = 0; i < n; ++i) {
    if (at[i].first < 0) continue;
    const stbtt_packedchar& p = packed[i];
    const int gw = p.x1 - p.x0, gh = p.y1 - p.y0;
    // The glyph with a blank border wide enough for every offset, so that each copy's bilinear read is a
    // fixed 2x2 filter (its weights are the offset's fractions, the same for every texel).
    const int ow = gw + 2 * margin, oh = gh + 2 * margin, pad = margin + 2;
    const int pw = gw + 2 * pad;
    src.assign(static_cast<size_t>(pw) * static_cast<size_t>(gh + 2 * pad), 0.0f);
    for (int y = 0; y < gh; ++y) {
      for (int x = 0; x < gw; ++x) {
        src[static_cast<size_t>(y + pad) * static_cast<size_t>(pw) + static_cast<size_t>(x + pad)] =
            static_cast<float>(coverage[static_cast<size_t>(p.y0 + y) * static_cast<size_t>(square) +
                                        static_cast<size_t>(p.x0 + x)]) /
            255.0f;
      }
    }
    through.assign(static_cast<size_t>(ow) * static_cast<size_t>(oh), 1.0f);
    for (const Vector2& o : offsets) {
      // Texel (col, row) of the glyph, rows from the top, reads the glyph at (col - o.x, row + o.y); it is
      // drawn when that point's column lies in [-0.5, gw - 0.5) and its row counted from the bottom in
      // [-0.5, gh - 0.5).
      const float fx = std::floor(-o.x), fy = std::floor(o.y);
      const float tx = -o.x - fx, ty = o.y - fy;
      const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
      for (int oy = 0; oy < oh; ++oy) {
        const float sUp = static_cast<float>(gh - 1 - (oy - margin)) - o.y;
        if (sUp < -0.5f || sUp >= static_cast<float>(gh) - 0.5f) continue;
        const float* r0 = &src[static_cast<size_t>(oy - margin + iy + pad) * static_cast<size_t>(pw)];
        const float* r1 = r0 + pw;
        float* out0 = &through[static_cast<size_t>(oy) * static_cast<size_t>(ow)];
        for (int ox = 0; ox < ow; ++ox) {
          const float sx = static_cast<float>(ox - margin) - o.x;
          if (sx < -0.5f || sx >= static_cast<float>(gw) - 0.5f) continue;
          const int x = ox - margin + ix + pad;
          const float t0 = r0[x] + (r0[x + 1] - r0[x]) * tx, t1 = r1[x] + (r1[x + 1] - r1[x]) * tx;
          out0[ox] *= 1.0f - a * (t0 + (t1 - t0) * ty);
        }
      }
    }
    for (int oy = 0; oy < oh; ++oy) {
      for (int ox = 0; ox < ow; ++ox) {
        const float value = std::clamp(
            1.0f - through[static_cast<size_t>(oy) * static_cast<size_t>(ow) + static_cast<size_t>(ox)], 0.0f,
            1.0f);
        top[static_cast<size_t>(at[i].second + oy) * static_cast<size_t>(width) +
            static_cast<size_t>(at[i].first + ox)] = static_cast<uint8_t>(std::lround(value * 255.0f));
      }
    }
    Font::Glyph& g = out.glyphs[i];
    const float m = static_cast<float>(margin);
    g.boxMin = Vector2(p.xoff - m, -p.yoff2 - m);
    g.boxMax = Vector2(p.xoff2 + m, -p.yoff + m);
    g.uvMin =
        Vector2(static_cast<float>(at[i].first) * invW, 1.0f - static_cast<float>(at[i].second + oh) * invH);
    g.uvMax =
        Vector2(static_cast<float>(at[i].first + ow) * invW, 1.0f - static_cast<float>(at[i].second) * invH);
  }
  out.width = width;
  out.rows = rows;
  out.alpha = AtlasAlpha(top, width, rows);
  return true;
}

}  // namespace

const Font::Atlas* Font::OutlineAtlasFor(int pixelSize, float width, float alpha) {
  pixelSize = std::clamp(pixelSize, kMinBakeSize, kMaxBakeSize);
  if (!std::isfinite(width) || !std::isfinite(alpha)) return nullptr;
  const int width16 = static_cast<int>(std::lround(std::max(width, 0.0f) * 16.0f));
  const int alpha255 = static_cast<int>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
  if (width16 <= 0 || width16 > kMaxOutlineWidth16 || alpha255 <= 0) return nullptr;
  const auto key = std::make_tuple(pixelSize, width16, alpha255);
  auto found = impl_->outlines.find(key);
  if (found != impl_->outlines.end()) return found->second.get();
  if (impl_->outlines.size() >= kMaxOutlineAtlases) return nullptr;
  OutlineBake bake;
  if (!BakeOutline(*impl_->data, pixelSize, width16, alpha255, bake)) return nullptr;
  auto atlas = std::make_unique<Atlas>();
  atlas->pixelSize = pixelSize;
  atlas->texture = Texture::FromAlpha(bake.width, bake.rows, std::move(bake.alpha));
  if (!atlas->texture) return nullptr;
  atlas->texture->SetAlphaSource([font = impl_->data, pixelSize, width16, alpha255] {
    OutlineBake again;
    if (!BakeOutline(*font, pixelSize, width16, alpha255, again)) return std::vector<uint8_t>{};
    return std::move(again.alpha);
  });
  atlas->texture->name = fmt::format("Font {} {}px outline {}/16", name_, pixelSize, width16);
  atlas->texture->filterMode = FilterMode::Bilinear;
  atlas->texture->wrapMode = TextureWrapMode::Clamp;
  atlas->texture->mipmaps = false;
  atlas->codepoints = BakedCodepoints();
  atlas->glyphs = std::move(bake.glyphs);
  return impl_->outlines.emplace(key, std::move(atlas)).first->second.get();
}

const Font::Atlas& Font::AtlasFor(int pixelSize) {
  pixelSize = std::clamp(pixelSize, kMinBakeSize, kMaxBakeSize);
  auto& slot = impl_->atlases[pixelSize];
  if (slot) return *slot;
  slot = std::make_unique<Atlas>();
  Atlas& a = *slot;
  a.pixelSize = pixelSize;
  const auto& cps = BakedCodepoints();
  std::vector<stbtt_packedchar> packed;
  std::vector<uint8_t> coverage;
  const int width = PackInSmallestSquare(*impl_->data, pixelSize, coverage, packed);
  if (width > kMaxAtlasSide) {
    Log::Error("Font \"{}\" cannot be baked at {} pixels", name_, pixelSize);
    a.texture = Texture::Create(1, 1);
    return a;
  }
  // White glyphs, coverage in alpha: the texture holds only the coverage, only the rows the glyphs use, and
  // once uploaded gives even that up; the glyphs are baked again should the pixels be wanted.
  const int rows = UsedRows(packed, width);
  a.texture = Texture::FromAlpha(width, rows, AtlasAlpha(coverage, width, rows));
  std::vector<uint8_t>().swap(coverage);
  if (a.texture) {
    a.texture->SetAlphaSource([font = impl_->data, pixelSize, width, rows] {
      std::vector<uint8_t> again;
      std::vector<stbtt_packedchar> packedAgain;
      if (!PackGlyphs(*font, pixelSize, width, again, packedAgain)) return std::vector<uint8_t>{};
      return AtlasAlpha(again, width, rows);
    });
    a.texture->name = fmt::format("Font {} {}px", name_, pixelSize);
    a.texture->filterMode = FilterMode::Bilinear;
    a.texture->wrapMode = TextureWrapMode::Clamp;
    a.texture->mipmaps = false;
  }
  float invW = 1.0f / static_cast<float>(width), invH = 1.0f / static_cast<float>(rows);
  a.codepoints = cps;
  a.glyphs.resize(cps.size());
  for (size_t i = 0; i < cps.size(); ++i) {
    const stbtt_packedchar& p = packed[i];
    Glyph& g = a.glyphs[i];
    g.boxMin = Vector2(p.xoff, -p.yoff2);
    g.boxMax = Vector2(p.xoff2, -p.yoff);
    g.uvMin = Vector2(static_cast<float>(p.x0) * invW, 1.0f - static_cast<float>(p.y1) * invH);
    g.uvMax = Vector2(static_cast<float>(p.x1) * invW, 1.0f - static_cast<float>(p.y0) * invH);
  }
  return a;
}

// ---------------------------------------------------------------------------------------------------------------
// Layout

void LayoutText(Font& font, std::string_view utf8, const Rect& area, const TextSettings& settings,
                TextLayout& out) {
  thread_local std::vector<char32_t> cps;
  thread_local std::vector<std::pair<size_t, size_t>> lines;  // [begin, end) into cps
  out.quads.clear();
  out.lineWidths.clear();
  // One quad per byte at most: room for the whole text at once instead of growing glyph by glyph, and room
  // for a typical label from the start, so a clock or a counter that gains a digit does not allocate.
  out.quads.reserve(std::max<size_t>(utf8.size(), kTextRoom));
  out.lineWidths.reserve(8);
  lines.reserve(8);
  out.size = Vector2(0.0f);
  float size = std::isfinite(settings.fontSize) ? std::max(0.0f, settings.fontSize) : 0.0f;
  out.atlas = nullptr;
  if (size <= 0.0f) return;
  DecodeUtf8(utf8, cps);
  lines.clear();

  auto advanceAt = [&](size_t i, size_t end) {
    char32_t next = i + 1 < end ? cps[i + 1] : 0;
    return font.Advance(cps[i], next, size);
  };
  auto widthOf = [&](size_t b, size_t e) {
    float w = 0.0f;
    for (size_t i = b; i < e; ++i) w += advanceAt(i, e);
    return w;
  };

  float maxWidth = settings.wrap && area.width > 0.0f ? area.width : std::numeric_limits<float>::infinity();
  size_t begin = 0;
  while (begin <= cps.size()) {
    size_t end = begin;
    while (end < cps.size() && cps[end] != U'\n') ++end;  // the paragraph [begin, end)
    size_t b = begin;
    // Greedy wrap: break at the last space that fits, else inside the word.
    while (true) {
      float w = 0.0f;
      size_t i = b, lastSpace = SIZE_MAX;
      for (; i < end; ++i) {
        float adv = font.Advance(cps[i], i + 1 < end ? cps[i + 1] : 0, size);
        if (cps[i] == U' ') lastSpace = i;
        if (w + adv > maxWidth + 0.01f && i > b && cps[i] != U' ') break;
        w += adv;
      }
      if (i >= end) {
        lines.emplace_back(b, end);
        break;
      }
      if (lastSpace != SIZE_MAX && lastSpace > b) {
        lines.emplace_back(b, lastSpace);
        b = lastSpace + 1;
      } else {
        lines.emplace_back(b, i);
        b = i;
      }
      while (b < end && cps[b] == U' ') ++b;
      if (b >= end) break;
    }
    if (end >= cps.size()) break;
    begin = end + 1;
  }

  float lineHeight = font.LineHeight(size) * settings.lineSpacing;
  float ascent = font.Ascent(size);
  float total = lineHeight * static_cast<float>(lines.size());
  int v = static_cast<int>(settings.alignment) / 3, h = static_cast<int>(settings.alignment) % 3;
  float top = v == 0 ? area.yMax() : v == 1 ? area.center().y + total * 0.5f : area.y + total;

  const Font::Atlas& atlas =
      font.AtlasFor(settings.atlasSize > 0 ? settings.atlasSize : static_cast<int>(std::lround(size)));
  out.atlas = &atlas;
  float k = size / static_cast<float>(atlas.pixelSize);
  out.glyphScale = k;
  const Font::Glyph* fallback = atlas.Find(kReplacement);
  float widest = 0.0f;
  for (size_t li = 0; li < lines.size(); ++li) {
    auto [lb, le] = lines[li];
    while (le > lb && cps[le - 1] == U' ') --le;  // trailing spaces take no room
    float w = widthOf(lb, le);
    out.lineWidths.push_back(w);
    widest = std::max(widest, w);
    float x = h == 0 ? area.x : h == 1 ? area.center().x - w * 0.5f : area.xMax() - w;
    // Whole pixels keep the glyphs sharp.
    float penX = std::round(x);
    float baseline = std::round(top - ascent - lineHeight * static_cast<float>(li));
    for (size_t i = lb; i < le; ++i) {
      char32_t c = cps[i];
      if (c != U' ') {
        const Font::Glyph* g = atlas.Find(c);
        if (!g) g = fallback;
        if (g && g->boxMax.x > g->boxMin.x) {
          Vector2 pen(penX, baseline);
          out.quads.push_back({pen + g->boxMin * k, pen + g->boxMax * k, g->uvMin, g->uvMax,
                               static_cast<uint32_t>(g - atlas.glyphs.data())});
        }
      }
      penX += advanceAt(i, le);
    }
  }
  out.size = Vector2(widest, total);
}

// ---------------------------------------------------------------------------------------------------------------
// Text

// Made with its scene: the room its layout needs is taken then, not when it first shows in play.
Text::Text() {
  raycastTarget = false;
  layout_.quads.reserve(kTextRoom);
  layout_.lineWidths.reserve(8);
  laidText_.reserve(kTextRoom);
  text.reserve(kTextRoom);
}

Font* Text::activeFont() {
  if (font) return font.get();
  auto f = style == Style::Bold ? Font::DefaultBold() : Font::Default();
  return f.get();
}

Vector2 Text::preferredSize() {
  Font* f = activeFont();
  if (!f) return Vector2(0.0f);
  TextSettings s{fontSize, TextAnchor::UpperLeft, false, lineSpacing};
  TextLayout scratch;
  LayoutText(*f, text, Rect(), s, scratch);
  return scratch.size;
}

int Text::AtlasSize(float fontSize, float canvasScale) {
  return static_cast<int>(std::lround(fontSize * canvasScale));
}

namespace {
// The outline's width in the pixels of the atlas a text of `wanted` pixels draws from: an atlas clamped to
// the sizes baked is drawn scaled, and its outline with it.
float OutlineInAtlas(float width, float canvasScale, int wanted) {
  const int baked = std::clamp(wanted, kMinBakeSize, kMaxBakeSize);
  return wanted > 0 ? width * canvasScale * static_cast<float>(baked) / static_cast<float>(wanted) : 0.0f;
}
}  // namespace

void Text::BakeAtlases(float canvasScale) {
  Font* f = activeFont();
  if (!f) return;
  const int size = AtlasSize(fontSize, canvasScale);
  f->AtlasFor(size);
  if (outline && outlineWidth > 0.0f)
    f->OutlineAtlasFor(size, OutlineInAtlas(outlineWidth, canvasScale, size), outlineColor.a);
}

void Text::Populate(DrawContext& ctx) {
  if (text.empty() || ctx.color.a <= 0.0f) return;
  Font* f = activeFont();
  if (!f) return;
  TextSettings s{fontSize * ctx.pixelScale.y, alignment, wrap, lineSpacing,
                 AtlasSize(fontSize, ctx.canvasScale > 0.0f ? ctx.canvasScale : ctx.pixelScale.y)};
  bool same = laidValid_ && laidFont_ == f && laidText_ == text && laidArea_ == ctx.screenRect &&
              laidSettings_.fontSize == s.fontSize && laidSettings_.alignment == s.alignment &&
              laidSettings_.wrap == s.wrap && laidSettings_.lineSpacing == s.lineSpacing &&
              laidSettings_.atlasSize == s.atlasSize;
  if (!same) {
    LayoutText(*f, text, ctx.screenRect, s, layout_);
    laidText_.reserve(kTextRoom);
    laidText_ = text;
    laidFont_ = f;
    laidSettings_ = s;
    laidArea_ = ctx.screenRect;
    laidValid_ = true;
  }
  if (layout_.quads.empty() || !layout_.atlas) return;

  thread_local std::vector<render::Vertex2D> vertices;
  thread_local std::vector<uint32_t> indices;
  // `outlineOf`: the quads of that outline atlas instead of the glyphs' own.
  auto emit = [&](Vector2 offset, const Color& c, const Font::Atlas* outlineOf) {
    vertices.clear();
    indices.clear();
    // Room for a long label at once, rather than growing to it the first time one shows.
    if (vertices.capacity() < layout_.quads.size() * 4)
      vertices.reserve(std::max<size_t>(1024, layout_.quads.size() * 8));
    if (indices.capacity() < layout_.quads.size() * 6)
      indices.reserve(std::max<size_t>(1536, layout_.quads.size() * 12));
    const float k = layout_.glyphScale;
    for (const GlyphQuad& q : layout_.quads) {
      auto base = static_cast<uint32_t>(vertices.size());
      Vector2 a = q.min + offset, b = q.max + offset, uvA = q.uvMin, uvB = q.uvMax;
      if (outlineOf) {
        const Font::Glyph& own = layout_.atlas->glyphs[q.glyph];
        const Font::Glyph& grown = outlineOf->glyphs[q.glyph];
        a += (grown.boxMin - own.boxMin) * k;
        b += (grown.boxMax - own.boxMax) * k;
        uvA = grown.uvMin;
        uvB = grown.uvMax;
      }
      vertices.push_back({{a.x, a.y}, {uvA.x, uvA.y}, c});
      vertices.push_back({{b.x, a.y}, {uvB.x, uvA.y}, c});
      vertices.push_back({{b.x, b.y}, {uvB.x, uvB.y}, c});
      vertices.push_back({{a.x, b.y}, {uvA.x, uvB.y}, c});
      for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
    }
    ctx.list.AddTriangles(outlineOf ? outlineOf->texture : layout_.atlas->texture, vertices.data(),
                          vertices.size(), indices.data(), indices.size());
  };
  if (shadow) {
    Color c = shadowColor;
    c.a *= ctx.color.a;
    emit(shadowOffset * ctx.pixelScale, c, nullptr);
  }
  if (outline && outlineWidth > 0.0f && outlineColor.a > 0.0f) {
    // The outline's width in atlas pixels: the text's own scale (a pulse) scales it with the glyphs.
    const float canvasScale = ctx.canvasScale > 0.0f ? ctx.canvasScale : ctx.pixelScale.y;
    const Font::Atlas* baked = laidFont_->OutlineAtlasFor(
        layout_.atlas->pixelSize, OutlineInAtlas(outlineWidth, canvasScale, laidSettings_.atlasSize),
        outlineColor.a);
    bool usable = baked && baked->glyphs.size() == layout_.atlas->glyphs.size();
    for (size_t i = 0; usable && i < layout_.quads.size(); ++i) {
      const Font::Glyph& g = baked->glyphs[layout_.quads[i].glyph];
      usable = g.boxMax.x > g.boxMin.x;
    }
    if (usable) {
      // The atlas holds the outline at its full opacity; a faded text (a pulse, a popup fading in) scales it
      // along the curve of two and a half overlapping copies, as most of an outline's band is where the
      // eight copies overlapped, so it fades as the copies did (within 3 % of opacity on average).
      constexpr float kOverlap = 2.5f;
      const float a = std::clamp(outlineColor.a, 0.0f, 1.0f), f = std::clamp(ctx.color.a, 0.0f, 1.0f);
      Color c = outlineColor;
      c.a = f >= 1.0f ? 1.0f
                      : (1.0f - std::pow(1.0f - a * f, kOverlap)) / (1.0f - std::pow(1.0f - a, kOverlap));
      emit(Vector2(0.0f), c, baked);
    } else {
      Color c = outlineColor;
      c.a *= ctx.color.a;
      Vector2 d = Vector2(outlineWidth) * ctx.pixelScale;
      const Vector2 dirs[8] = {{1, 0},
                               {-1, 0},
                               {0, 1},
                               {0, -1},
                               {0.7071f, 0.7071f},
                               {-0.7071f, 0.7071f},
                               {0.7071f, -0.7071f},
                               {-0.7071f, -0.7071f}};
      for (Vector2 dir : dirs) emit(dir * d, c, nullptr);
    }
  }
  emit(Vector2(0.0f), ctx.color, nullptr);
}

}  // namespace engine::ui
