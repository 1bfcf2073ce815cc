// The built-in font's bytes, assembled into the executable from the font package at build time, so that text
// is drawn even when the font files next to the game are missing or damaged.
#include "engine/ui/font_check.h"

#ifndef TIDEWING_BUILTIN_FONT
#error "TIDEWING_BUILTIN_FONT must name the TrueType file to build in"
#endif

__asm__(
    ".section .rodata\n"
    ".balign 16\n"
    ".globl tidewing_builtin_font_begin\n"
    ".hidden tidewing_builtin_font_begin\n"
    "tidewing_builtin_font_begin:\n"
    ".incbin \"" TIDEWING_BUILTIN_FONT "\"\n"
    ".globl tidewing_builtin_font_end\n"
    ".hidden tidewing_builtin_font_end\n"
    "tidewing_builtin_font_end:\n"
    ".previous\n");

extern "C" const uint8_t tidewing_builtin_font_begin[];
extern "C" const uint8_t tidewing_builtin_font_end[];

namespace engine::ui::detail {

std::span<const uint8_t> BuiltInFont() {
  return {tidewing_builtin_font_begin, static_cast<size_t>(tidewing_builtin_font_end - tidewing_builtin_font_begin)};
}

}  // namespace engine::ui::detail
