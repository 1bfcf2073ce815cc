// Checks TrueType data before the rasteriser sees it: the rasteriser trusts every offset and count in the
// file, so a cut or corrupt font would read or write outside its buffer. Internal to engine/ui.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace engine::ui::detail {

// True when every table, glyph outline and character map entry that text drawing and atlas building can reach
// lies inside `data`, composite glyphs nest without cycles, and the characters 32 to 255 map to glyphs that
// exist. Otherwise false with `problem` saying what is wrong. Only TrueType outlines (glyf) are accepted.
bool CheckTrueType(const uint8_t* data, size_t size, std::string* problem);

// The font the game always has: DejaVu Sans, built into the executable.
std::span<const uint8_t> BuiltInFont();

}  // namespace engine::ui::detail
