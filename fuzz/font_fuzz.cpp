// Fonts from any bytes: refused, or good enough to measure and bake text with.
#include <cstdlib>
#include <vector>

#include "engine/core/log.h"
#include "engine/ui/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (engine::Log::SetEchoToStderr(false), true);
  (void)quiet;
  auto font = engine::ui::Font::FromMemory(std::vector<uint8_t>(data, data + size), "fuzz");
  if (!font) return 0;
  if (!(font->MeasureWidth("Tidewing 00:12.34 \xc3\x80 \xe2\x82\xac \xe9\xa3\x9b", 14.0f) >= 0.0f)) std::abort();
  font->AtlasFor(12);
  return 0;
}
