/*
 * Checks the tables of a TrueType font before stb_truetype reads them, because that library
 * follows the file's own offsets and counts without bounds checks. CheckTrueType turns away empty
 * and oversized input, then Run goes through the table directory, the headers, the glyphs, the
 * character map, kerning and positioning, and finally looks up characters through the library
 * itself. The order matters: the glyph walk relies on the glyph count, em size and location format
 * that the headers supply. The first failure ends the check and leaves its reason in `problem`.
 */
#include "engine/ui/font_check.h"

#include <stb_truetype.h>

#include <algorithm>
#include <array>
#include <vector>

#include <fmt/format.h>

namespace engine::ui::detail {
namespace {

// Bounds-checked big-endian reads over one table. A read past the end sets `bad` and gives 0, so each check
// can read freely and test once.
struct View {
  const uint8_t* data = nullptr;
  size_t size = 0;
  // Mutable so that const reads can set it. It stays set once raised, and belongs to this View
  // alone: a bad read in a View made by Sub does not show in the parent.
  mutable bool bad = false;

  // Subtracting from size, rather than adding offset and count, keeps huge values from wrapping
  // round.
  bool Has(uint64_t offset, uint64_t count) const { return offset <= size && count <= size - offset; }
  uint32_t U8(uint64_t at) const {
    if (!Has(at, 1)) return bad = true, 0;
    return data[at];
  }
  uint32_t U16(uint64_t at) const {
    if (!Has(at, 2)) return bad = true, 0;
    return static_cast<uint32_t>(data[at]) << 8 | data[at + 1];
  }
  // The cast to 16 bits comes first so that the sign carries over: 0xFFFF becomes -1.
  int32_t S16(uint64_t at) const { return static_cast<int16_t>(U16(at)); }
  uint32_t U32(uint64_t at) const {
    if (!Has(at, 4)) return bad = true, 0;
    return static_cast<uint32_t>(data[at]) << 24 | static_cast<uint32_t>(data[at + 1]) << 16 |
           static_cast<uint32_t>(data[at + 2]) << 8 | data[at + 3];
  }
  // A range that does not fit marks this View and gives an empty one, on which further reads give
  // 0.
  View Sub(uint64_t offset, uint64_t count) const {
    if (!Has(offset, count)) return bad = true, View{};
    return View{data + offset, static_cast<size_t>(count)};
  }
};

// Packs four letters in file order, so a tag compares directly with a U32 read: "true" is
// 0x74727565. The array length of 5 includes the closing zero.
constexpr uint32_t Tag(const char (&t)[5]) {
  return static_cast<uint32_t>(t[0]) << 24 | static_cast<uint32_t>(t[1]) << 16 | static_cast<uint32_t>(t[2]) << 8 |
         static_cast<uint32_t>(t[3]);
}

struct Checker {
  View file;
  std::string* problem = nullptr;
  // Limit on a glyph's extent and its distance from the origin, in ems: at 1000 units per em, 8000
  // units.
  static constexpr int32_t kMaxGlyphEm = 8;
  uint32_t numGlyphs = 0;
  int32_t unitsPerEm = 0;
  View glyf, loca;
  bool longLoca = false;

  bool Fail(std::string what) {
    if (problem) *problem = std::move(what);
    return false;
  }

  // Glyph `g`'s outline bytes (empty for a glyph without outline).
  bool GlyphRange(uint32_t g, uint64_t& start, uint64_t& end) {
    // Entry g is the start and entry g + 1 the end. The short format stores half the offset, so
    // 150 means byte 300.
    start = longLoca ? loca.U32(4ull * g) : 2ull * loca.U16(2ull * g);
    end = longLoca ? loca.U32(4ull * g + 4) : 2ull * loca.U16(2ull * g + 2);
    return !loca.bad && start <= end && end <= glyf.size;
  }

  // Adds up how many coordinate bytes the flags call for and checks that they fit. The caller has
  // made sure there is at least one contour.
  bool SimpleGlyph(const View& v, int contours) {
    uint32_t last = 0;
    for (int c = 0; c < contours; ++c) {
      uint32_t endPoint = v.U16(10 + 2ull * c);
      if (c > 0 && endPoint <= last) return false;  // the outline walk trusts rising contour ends
      last = endPoint;
    }
    uint64_t at = 10 + 2ull * contours;
    at += 2 + v.U16(at);  // instructions
    // Contour ends are point indices, so a last end of 7 means 8 points.
    uint64_t points = static_cast<uint64_t>(last) + 1, xBytes = 0, yBytes = 0;
    for (uint64_t p = 0; p < points && !v.bad;) {
      uint32_t flags = v.U8(at++);
      uint64_t repeat = 1;
      // The byte after such a flag counts extra repeats: 3 means four points share the flag.
      if (flags & 8) repeat += v.U8(at++);
      // Repeats beyond the last point are cut off, or their coordinates would be counted as well.
      repeat = std::min(repeat, points - p);
      // A short coordinate takes one byte, one equal to the previous takes none, and others take
      // two. The next line does the same for y with its own bits.
      xBytes += repeat * ((flags & 2) ? 1 : (flags & 16) ? 0 : 2);
      yBytes += repeat * ((flags & 4) ? 1 : (flags & 32) ? 0 : 2);
      p += repeat;
    }
    return !v.bad && v.Has(at, xBytes + yBytes);
  }

  // 0 unseen, 1 being walked, 2 sound.
  bool Glyph(uint32_t g, std::vector<uint8_t>& state, int depth) {
    // Parts shared by several composites are walked only once.
    if (state[g] == 2) return true;
    if (state[g] == 1 || depth > 32) return false;  // a composite that contains itself
    // Set before the parts are visited, so meeting this glyph again further down shows up as a
    // cycle.
    state[g] = 1;
    uint64_t start = 0, end = 0;
    if (!GlyphRange(g, start, end)) return false;
    if (end > start) {
      View v = glyf.Sub(start, end - start);
      // On fewer than two bytes this reads 0, and the size test that follows turns the glyph away.
      int contours = v.S16(0);
      if (v.size < 10) return false;
      // The box sizes the glyph's bitmap and its place in the atlas: upside down or larger than a few em, it
      // is no glyph (and overflows the packer's coordinates).
      int32_t x0 = v.S16(2), y0 = v.S16(4), x1 = v.S16(6), y1 = v.S16(8);
      if (x0 > x1 || y0 > y1 || x1 - x0 > kMaxGlyphEm * unitsPerEm || y1 - y0 > kMaxGlyphEm * unitsPerEm ||
          std::max({-x0, -y0, x1, y1}) > kMaxGlyphEm * unitsPerEm) {
        return false;
      }
      if (contours > 0) {
        if (!SimpleGlyph(v, contours)) return false;
      } else if (contours < 0) {
        // Each part holds flags, a glyph index, its offsets and an optional transform. Flags 0x23
        // mean 4 bytes of flags and index, 4 of offsets, no transform, and another part to follow.
        // The index is compared with numGlyphs before the recursion, which uses it to index
        // `state`.
        uint64_t at = 10;
        for (bool more = true; more;) {
          uint32_t flags = v.U16(at), part = v.U16(at + 2);
          at += 4;
          if (!(flags & 2)) return false;  // anchor points are not supported by the rasteriser
          at += (flags & 1) ? 4 : 2;
          at += (flags & 8) ? 2 : (flags & 64) ? 4 : (flags & 128) ? 8 : 0;
          // The rasteriser reads the part's index as a signed number.
          if (v.bad || at > v.size || part >= numGlyphs || part >= 0x8000 || !Glyph(part, state, depth + 1)) {
            return false;
          }
          more = flags & 32;
        }
      }
    }
    state[g] = 2;
    return true;
  }

  bool CharacterMap(const View& cmap) {
    uint32_t tables = cmap.U16(2);
    int usable = 0;
    for (uint32_t i = 0; i < tables; ++i) {
      uint64_t record = 4 + 8ull * i;
      uint32_t platform = cmap.U16(record), encoding = cmap.U16(record + 2);
      uint64_t offset = cmap.U32(record + 4);
      if (cmap.bad) return Fail("the character map is cut short");
      // Other encodings are skipped unchecked. Each Unicode record must pass, so it does not
      // matter which of them the rasteriser picks.
      if (!(platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10)))) continue;
      ++usable;
      // Whatever the sub-table's own length says, reads stop at the end of the cmap table.
      View sub = cmap.Sub(offset, cmap.Has(offset, 0) ? cmap.size - offset : 0);
      uint32_t format = sub.U16(0);
      bool ok = false;
      if (format == 0) {
        ok = sub.Has(0, sub.U16(2)) && sub.U16(2) >= 6;
      } else if (format == 6) {
        ok = sub.Has(10, 2ull * sub.U16(8));
      } else if (format == 12 || format == 13) {
        ok = sub.Has(16, 12ull * sub.U32(12));
      } else if (format == 4) {
        // The rasteriser's binary search steps by the stored search fields, so they must agree
        // with the segment count. For 5 segments segX2 is 10, range 4 and selector 2, and the
        // fields must read 8, 2 and 10 - 8 = 2.
        uint32_t segX2 = sub.U16(6), seg = segX2 / 2;
        uint32_t range = 1;
        int selector = 0;
        while (range * 2 <= seg) range *= 2, ++selector;
        ok = seg > 0 && segX2 % 2 == 0 && sub.U16(8) == 2 * range && sub.U16(10) == static_cast<uint32_t>(selector) &&
             sub.U16(12) == segX2 - 2 * range && sub.Has(0, 16 + 8ull * seg);
        for (uint32_t s = 0; ok && s < seg; ++s) {
          uint32_t last = sub.U16(14 + 2ull * s), first = sub.U16(16 + segX2 + 2ull * s);
          // The range offsets follow the arrays of segment ends, starts and deltas, with 2 bytes
          // per segment in each.
          uint64_t rangeAt = 16 + 3ull * segX2 + 2ull * s;
          uint32_t rangeOffset = sub.U16(rangeAt);
          // The offset counts from its own position in the table. A segment from 65 to 90 needs 2
          // * 25 + 2 = 52 bytes there.
          if (rangeOffset != 0 && last >= first) ok = sub.Has(rangeAt + rangeOffset, 2ull * (last - first) + 2);
        }
      }
      // A format not handled above leaves `ok` false, so it fails the whole font instead of being
      // skipped.
      if (!ok || sub.bad) return Fail(fmt::format("character map {} (format {}) is damaged or not supported", i, format));
    }
    if (usable == 0) return Fail("no Unicode character map");
    return true;
  }

  bool Kerning(const View& kern) {
    if (kern.size == 0) return true;
    // Only the first sub-table is looked at, and only when its flags are 1; its pairs take 6 bytes
    // each, starting at byte 18.
    if (kern.U16(2) >= 1 && kern.U16(8) == 1 && !kern.Has(18, 6ull * kern.U16(10))) {
      return Fail("the kerning table is cut short");
    }
    return !kern.bad || Fail("the kerning table is cut short");
  }

  // The pair-positioning part of GPOS that the rasteriser's kerning walks.
  bool Coverage(const View& t, uint64_t at, uint32_t entries) {
    uint32_t format = t.U16(at);
    if (format == 1) {
      uint32_t count = t.U16(at + 2);
      // The position in this list serves as an index into the pair sets, so there may not be more
      // glyphs than sets.
      return t.Has(at + 4, 2ull * count) && count <= entries;
    }
    if (format == 2) {
      uint32_t ranges = t.U16(at + 2);
      if (!t.Has(at + 4, 6ull * ranges)) return false;
      for (uint32_t r = 0; r < ranges; ++r) {
        uint64_t rec = at + 4 + 6ull * r;
        uint32_t first = t.U16(rec), last = t.U16(rec + 2), index = t.U16(rec + 4);
        // The last glyph of a range gets the highest index: glyphs 10 to 14 starting at index 3
        // reach 7, which needs at least 8 entries.
        if (last >= first && index + (last - first) >= entries) return false;
      }
      return true;
    }
    return true;  // other formats are skipped by the reader
  }
  // Checks that the class records fit: 2 bytes per glyph in format 1, 6 per range in format 2.
  // Other formats pass unread.
  bool ClassDef(const View& t, uint64_t at) {
    uint32_t format = t.U16(at);
    if (format == 1) return t.Has(at + 6, 2ull * t.U16(at + 4));
    if (format == 2) return t.Has(at + 4, 6ull * t.U16(at + 2));
    return true;
  }
  bool Positioning(const View& gpos) {
    if (gpos.size == 0 || gpos.U16(0) != 1 || gpos.U16(2) != 0) return true;  // not read
    uint64_t list = gpos.U16(8);
    uint32_t lookups = gpos.U16(list);
    for (uint32_t i = 0; i < lookups; ++i) {
      // Offsets are nested: lookups count from the list, sub-tables from their lookup, and pair
      // sets from their sub-table.
      uint64_t lookup = list + gpos.U16(list + 2 + 2ull * i);
      if (gpos.U16(lookup) != 2) continue;
      uint32_t subtables = gpos.U16(lookup + 4);
      for (uint32_t s = 0; s < subtables; ++s) {
        uint64_t t = lookup + gpos.U16(lookup + 6 + 2ull * s);
        uint32_t format = gpos.U16(t);
        // Only sub-tables with value formats 4 and 0 are checked further. They carry a single
        // 2-byte value per pair, so a pair record takes 4 bytes and a class cell 2.
        if (gpos.U16(t + 4) != 4 || gpos.U16(t + 6) != 0) continue;
        bool ok = true;
        if (format == 1) {
          uint32_t sets = gpos.U16(t + 8);
          ok = Coverage(gpos, t + gpos.U16(t + 2), sets) && gpos.Has(t + 10, 2ull * sets);
          for (uint32_t p = 0; ok && p < sets; ++p) {
            uint64_t pairs = t + gpos.U16(t + 10 + 2ull * p);
            ok = gpos.Has(pairs + 2, 4ull * gpos.U16(pairs));
          }
        } else if (format == 2) {
          // Class pairs are found by class and not by coverage index, so the entry limit is set at
          // 65536. A matrix of 10 by 20 classes needs 2 * 10 * 20 = 400 bytes.
          ok = Coverage(gpos, t + gpos.U16(t + 2), 0x10000) && ClassDef(gpos, t + gpos.U16(t + 8)) &&
               ClassDef(gpos, t + gpos.U16(t + 10)) &&
               gpos.Has(t + 16, 2ull * gpos.U16(t + 12) * gpos.U16(t + 14));
        }
        if (!ok || gpos.bad) return Fail("the glyph positioning table is damaged");
      }
    }
    // Reads past the end give 0 and may have skipped lookups quietly; the flag they left is caught
    // here.
    return !gpos.bad || Fail("the glyph positioning table is damaged");
  }

  bool Run() {
    if (file.size < 12) return Fail("too short to be a font");
    uint64_t start = 0;
    // In a font collection the first font is the one checked.
    if (file.U32(0) == Tag("ttcf")) start = file.U32(12);
    uint32_t version = file.U32(start);
    if (version == Tag("OTTO")) return Fail("only TrueType outlines are supported");
    if (version != 0x00010000u && version != Tag("true")) return Fail("not a TrueType font");
    uint32_t count = file.U16(start + 4);
    if (!file.Has(start + 12, 16ull * count)) return Fail("the table directory is cut short");
    View cmap, head, hhea, hmtx, maxp, kern, gpos;
    bool hasGlyf = false, hasLoca = false;
    for (uint32_t i = 0; i < count; ++i) {
      uint64_t rec = start + 12 + 16ull * i;
      uint32_t tag = file.U32(rec);
      uint64_t offset = file.U32(rec + 8), length = file.U32(rec + 12);
      if (!file.Has(offset, length)) return Fail(fmt::format("table {} lies outside the file", i));
      View t = file.Sub(offset, length);
      // The first table of each name is the one the rasteriser finds.
      auto take = [&](View& slot, bool* seen = nullptr) {
        if (slot.data || (seen && *seen)) return;
        slot = t;
        if (seen) *seen = true;
      };
      if (tag == Tag("cmap")) take(cmap);
      if (tag == Tag("head")) take(head);
      if (tag == Tag("hhea")) take(hhea);
      if (tag == Tag("hmtx")) take(hmtx);
      if (tag == Tag("maxp")) take(maxp);
      if (tag == Tag("kern")) take(kern);
      if (tag == Tag("GPOS")) take(gpos);
      if (tag == Tag("glyf")) take(glyf, &hasGlyf);
      if (tag == Tag("loca")) take(loca, &hasLoca);
    }
    // Kerning and positioning tables are optional, so they are not asked for here.
    if (!cmap.data || !head.data || !hhea.data || !hmtx.data || !maxp.data || !hasGlyf || !hasLoca) {
      return Fail("a required table (cmap, head, hhea, hmtx, maxp, glyf, loca) is missing");
    }
    unitsPerEm = static_cast<int32_t>(head.U16(18));
    uint32_t locaFormat = head.U16(50);
    if (head.bad || unitsPerEm < 16 || unitsPerEm > 16384 || locaFormat > 1) return Fail("the font header is damaged");
    longLoca = locaFormat == 1;
    numGlyphs = maxp.U16(4);
    if (maxp.bad || numGlyphs == 0) return Fail("the font has no glyphs");
    uint32_t metrics = hhea.U16(34);
    // Glyphs beyond the full metrics reuse the last advance width, so there must be at least one.
    if (hhea.bad || hhea.size < 36 || metrics == 0) return Fail("the horizontal header is damaged");
    // Full metrics take 4 bytes and the remaining glyphs 2 each: 100 glyphs with 80 metrics need
    // 320 + 40 = 360.
    uint64_t metricBytes = 4ull * metrics + (numGlyphs > metrics ? 2ull * (numGlyphs - metrics) : 0);
    if (!hmtx.Has(0, metricBytes)) return Fail("the horizontal metrics are cut short");
    // One entry more than there are glyphs, because GlyphRange reads the entry after g as the end.
    if (!loca.Has(0, (longLoca ? 4ull : 2ull) * (numGlyphs + 1ull))) return Fail("the glyph locations are cut short");
    std::vector<uint8_t> state(numGlyphs, 0);
    for (uint32_t g = 0; g < numGlyphs; ++g) {
      if (!Glyph(g, state, 0)) return Fail(fmt::format("glyph {} is damaged", g));
    }
    // Evaluation stops at the first failing check, which has already stored its reason.
    if (!CharacterMap(cmap) || !Kerning(kern) || !Positioning(gpos)) return false;

    // The atlas and the debug window look up every character from 32 to 255 and read its metrics.
    stbtt_fontinfo info{};
    int offset = stbtt_GetFontOffsetForIndex(file.data, 0);
    if (offset < 0 || !stbtt_InitFont(&info, file.data, offset)) return Fail("not a TrueType font");
    for (int c = 32; c < 256; ++c) {
      // A character the font lacks maps to glyph 0, which passes. The cast turns a negative index
      // into a huge one, which is refused.
      if (static_cast<uint32_t>(stbtt_FindGlyphIndex(&info, c)) >= numGlyphs) {
        return Fail(fmt::format("character {} maps to a glyph that does not exist", c));
      }
    }
    return true;
  }
};

}  // namespace

// `problem` may be null, and is written only on failure.
bool CheckTrueType(const uint8_t* data, size_t size, std::string* problem) {
  if (!data || size == 0) {
    if (problem) *problem = "empty";
    return false;
  }
  // Larger than 1 GiB is refused; the rasteriser keeps its table offsets in int.
  if (size > (size_t{1} << 30)) {
    if (problem) *problem = "too large";
    return false;
  }
  Checker c;
  c.file = View{data, size};
  c.problem = problem;
  return c.Run();
}

}  // namespace engine::ui::detail
