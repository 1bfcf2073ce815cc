// The image decoder on any bytes: a texture no larger than the limit, or null.
#include <cstdlib>

#include "engine/core/log.h"
#include "engine/render/texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (engine::Log::SetEchoToStderr(false), true);
  (void)quiet;
  auto t = engine::Texture::Decode(data, size, "fuzz");
  if (t && (t->width() > engine::Texture::kMaxDecodeSide || t->height() > engine::Texture::kMaxDecodeSide)) std::abort();
  return 0;
}
