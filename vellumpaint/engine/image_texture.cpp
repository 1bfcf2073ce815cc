// Painted images into engine textures, copied only when the image changed.
#include <algorithm>
#include <cmath>

#include "vellumpaint/engine/vellumpaint_engine.h"

namespace VellumPaint {

namespace {

// Maps 0 to 1 onto 0 to 255, rounding to nearest: 0.5 gives 127.5 and becomes 128.
std::uint8_t Byte(float v) {
  // NaN reads as 0 rather than as an undefined conversion.
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 255;
  return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

}  // namespace

// A texture passed in is shared, so its other holders see Update resize and overwrite it.
ImageTexture::ImageTexture(std::shared_ptr<engine::Texture> texture)
    : texture_(texture ? std::move(texture) : engine::Texture::Create(1, 1)) {}

bool ImageTexture::Update(const Image& image) {
  // The flag is needed because the stored id and revision start at 0, which says nothing about a
  // copy having been made.
  if (copied_ && image.Id() == id_ && image.Revision() == revision_) return false;
  const int w = std::max(image.Width(), 1), h = std::max(image.Height(), 1);
  if (texture_->width() != w || texture_->height() != h) texture_->Resize(w, h);
  std::vector<engine::Color32>& dst = texture_->mutablePixels32();
  std::span<const glm::vec4> src = image.Pixels();
  // An empty image has no pixels for the 1 by 1 texture, so nothing is written, yet it counts as
  // copied.
  if (src.size() == dst.size()) {
    for (size_t i = 0; i < src.size(); ++i)
      dst[i] = engine::Color32{Byte(src[i].r), Byte(src[i].g), Byte(src[i].b), Byte(src[i].a)};
  }
  texture_->Apply();
  id_ = image.Id();
  revision_ = image.Revision();
  copied_ = true;
  ++copies_;
  return true;
}

}  // namespace VellumPaint
