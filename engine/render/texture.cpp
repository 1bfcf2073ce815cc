/*
 * Keeps images in CPU memory as RGBA texels or as alpha bytes alone, and gives them up and makes
 * them again on demand. The factory functions check or decode their input and return null on
 * failure. Reads go through EnsurePixels, which rebuilds missing pixels from held alpha or a
 * source callback, while writes go through WritablePixels, which also drops those sources. Edits
 * reach the GPU side through version_: change pixels first, then call Apply to bump it. Rows run
 * bottom first in memory, so PNG decoding and encoding both flip them.
 */
#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>

#include <stb_image.h>
#include <stb_image_write.h>

#include "engine/core/log.h"
#include "engine/io/io.h"
#include "engine/render/render.h"
#include "engine/render/render_system.h"

namespace engine {

namespace {
// Atomic because textures may be constructed on worker threads. Counting starts at 1, so no
// texture is handed the default id of 0.
std::atomic<uint64_t> gNextTextureId{1};
// PNG and OBJ loaders are known before anything asks Resources for a texture or a mesh (worker threads too).
[[maybe_unused]] const bool kLoadersRegistered = (render::RegisterResourceLoaders(), true);

// Clamps before scaling so that the cast cannot wrap, and rounds to nearest: 0.5 gives 127.5,
// stored as 128.
uint8_t ToByte(float v) {
  return static_cast<uint8_t>(std::lround(math::Clamp01(v) * 255.0f));
}

// Repeat keeps only the fraction above the floor, so -0.25 becomes 0.75 and 1.0 becomes 0. Clamp
// leaves 1.0 as it is.
float Wrap01(float v, TextureWrapMode mode) {
  if (mode == TextureWrapMode::Clamp) return math::Clamp01(v);
  return v - std::floor(v);
}
}  // namespace

Color32 Color32::From(const Color& c) {
  return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

// The pixel count uses the clamped members, not the arguments, and is widened to size_t before
// multiplying so that it cannot overflow int.
Texture::Texture(int width, int height)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      id_(gNextTextureId++),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_)) {}

// Leaves pixels_ empty, so whoever calls this must supply alpha; otherwise the first read finds no
// source and yields transparent black.
Texture::Texture(int width, int height, NoPixels)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), id_(gNextTextureId++) {}

// The generation goes along with the slot because a slot number means something only within the
// device generation that gave it out.
Texture::~Texture() {
  render::detail::ReleaseGpuTexture(gpuSlot_, gpuGeneration_);
}

std::shared_ptr<Texture> Texture::Create(int width, int height, Color fill) {
  auto t = std::make_shared<Texture>(width, height);
  std::fill(t->pixels_.begin(), t->pixels_.end(), Color32::From(fill));
  return t;
}

std::shared_ptr<Texture> Texture::FromPixels(int width, int height, const uint8_t* rgba, size_t byteCount) {
  if (width < 1 || height < 1 || !rgba || byteCount != static_cast<size_t>(width) * height * 4) {
    Log::Error("Texture::FromPixels: {}x{} needs {} bytes, got {}", width, height,
               static_cast<long long>(width) * height * 4, byteCount);
    return nullptr;
  }
  auto t = std::make_shared<Texture>(width, height);
  // Relies on Color32 being exactly four bytes in r, g, b, a order, as the input is.
  std::memcpy(t->pixels_.data(), rgba, byteCount);
  return t;
}

std::shared_ptr<Texture> Texture::FromAlpha(int width, int height, std::vector<uint8_t> alpha) {
  if (width < 1 || height < 1 || alpha.size() != static_cast<size_t>(width) * height) {
    Log::Error("Texture::FromAlpha: {}x{} needs {} bytes, got {}", width, height,
               static_cast<long long>(width) * height, alpha.size());
    return nullptr;
  }
  // Plain new, since make_shared cannot reach the private constructor.
  std::shared_ptr<Texture> t(new Texture(width, height, NoPixels{}));
  t->alpha_ = std::move(alpha);
  t->whiteWithAlpha = true;
  return t;
}

namespace {
// Decodes to RGBA8, bottom row first; false (and an error line) when the bytes are not a readable image.
bool DecodeRgba(const uint8_t* bytes, size_t byteCount, std::string_view nameForLog, int& w, int& h,
                std::vector<Color32>& out) {
  // stb_image takes the length as an int, so larger buffers are turned away before the casts
  // below.
  if (!bytes || byteCount == 0 || byteCount > static_cast<size_t>(INT32_MAX)) {
    Log::Error("Texture: cannot decode '{}': no data", nameForLog);
    return false;
  }
  int channels = 0;
  // Reads just the header, so an oversized image costs no pixel memory. A side of exactly 4096
  // passes. If the header cannot be read, the full decode below fails too and reports the reason.
  if (stbi_info_from_memory(bytes, static_cast<int>(byteCount), &w, &h, &channels) &&
      (w > Texture::kMaxDecodeSide || h > Texture::kMaxDecodeSide)) {
    Log::Error("Texture: '{}' is refused: {}x{} pixels is larger than {}x{}", nameForLog, w, h,
               Texture::kMaxDecodeSide, Texture::kMaxDecodeSide);
    return false;
  }
  // The final 4 asks for RGBA output whatever the file holds; channels receives the file's own
  // count and is not used.
  stbi_uc* data = stbi_load_from_memory(bytes, static_cast<int>(byteCount), &w, &h, &channels, 4);
  if (!data) {
    Log::Error("Texture: cannot decode '{}': {}", nameForLog,
               stbi_failure_reason() ? stbi_failure_reason() : "?");
    return false;
  }
  out.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  // Image files store the top row first; textures keep the bottom row first.
  const size_t row = static_cast<size_t>(w) * 4;
  // With h = 3, file row 0 lands in row 2, row 1 stays and row 2 lands in row 0.
  for (int y = 0; y < h; ++y) {
    std::memcpy(reinterpret_cast<uint8_t*>(out.data()) + row * (h - 1 - y), data + row * y, row);
  }
  stbi_image_free(data);
  return true;
}
}  // namespace

// Sets no reload source, so the CPU copy stays after an upload unless SetPixelSource is called
// later.
std::shared_ptr<Texture> Texture::Decode(const uint8_t* bytes, size_t byteCount,
                                         std::string_view nameForLog) {
  int w = 0, h = 0;
  std::vector<Color32> pixels;
  if (!DecodeRgba(bytes, byteCount, nameForLog, w, h, pixels)) return nullptr;
  auto t = std::make_shared<Texture>(w, h);
  t->pixels_ = std::move(pixels);
  t->name = std::string(nameForLog);
  return t;
}

std::shared_ptr<Texture> Texture::LoadFile(const std::filesystem::path& path) {
  std::string error;
  std::optional<std::string> bytes = ReadFile(path, &error);
  if (!bytes) {
    Log::Error("Texture: cannot open '{}': {}", path.string(), error);
    return nullptr;
  }
  auto t = Decode(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(), path.string());
  if (t) {
    t->name = path.stem().string();
    // Captures the path and size by value rather than the texture, so the callback neither keeps
    // the texture alive nor points back into it. A failed read or decode returns an empty vector,
    // which EnsurePixels turns into a transparent image.
    t->reload_ = [path, w = t->width_, h = t->height_] {
      std::string error;
      std::optional<std::string> bytes = ReadFile(path, &error);
      int fw = 0, fh = 0;
      std::vector<Color32> pixels;
      if (!bytes) {
        Log::Error("Texture: cannot read '{}' again: {}", path.string(), error);
      } else if (DecodeRgba(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(), path.string(), fw,
                            fh, pixels) &&
                 (fw != w || fh != h)) {
        // The width and height are fixed once loaded, so an image of another size is discarded
        // even though it decoded properly.
        Log::Error("Texture: '{}' changed size on disk ({}x{}, was {}x{})", path.string(), fw, fh, w, h);
        pixels.clear();
      }
      return pixels;
    };
  }
  return t;
}

// Tries the cheapest source first: held alpha without a copy, then the alpha callback, then the
// alpha of full pixels. Existing pixels_ take precedence over both alpha sources. The result
// points into alpha_ or scratch, so it lasts only while that vector is unchanged.
const uint8_t* Texture::AlphaTexels(std::vector<uint8_t>& scratch) const {
  const size_t n = static_cast<size_t>(width_) * height_;
  if (pixels_.empty() && alpha_.size() == n) return alpha_.data();
  if (pixels_.empty() && alphaReload_) {
    scratch = alphaReload_();
    if (scratch.size() == n) return scratch.data();
  }
  const std::vector<Color32>& px = pixels32();
  scratch.resize(n);
  for (size_t i = 0; i < n; ++i) scratch[i] = px[i].a;
  return scratch.data();
}

// Const because it only fills a mutable cache. Afterwards pixels_ holds exactly width * height
// entries, which the indexing in the readers depends on.
void Texture::EnsurePixels() const {
  if (!pixels_.empty()) return;
  const size_t n = static_cast<size_t>(width_) * height_;
  if (alphaBacked()) {
    std::vector<uint8_t> made;
    // Binds to alpha_ without copying when it is held; otherwise made keeps the callback's result
    // alive for the loop.
    const std::vector<uint8_t>& alpha = alpha_.empty() ? (made = alphaReload_()) : alpha_;
    if (alpha.size() == n) {
      pixels_.resize(n);
      for (size_t i = 0; i < n; ++i) pixels_[i] = Color32{255, 255, 255, alpha[i]};
      return;
    }
  }
  // Also reached when the alpha source returned the wrong number of bytes.
  std::vector<Color32> pixels = reload_ ? reload_() : std::vector<Color32>{};
  // A source that went away leaves a transparent image of the same size rather than a crash.
  if (pixels.size() != static_cast<size_t>(width_) * height_) {
    pixels.assign(static_cast<size_t>(width_) * height_, Color32{});
  }
  pixels_ = std::move(pixels);
}

// The pixels must be fetched before the sources are cleared, or a texture that had given them up
// would lose its image. Swapping with an empty vector frees the memory, which clear() need not do.
std::vector<Color32>& Texture::WritablePixels() {
  EnsurePixels();
  // The sources no longer make these pixels, and the held alpha no longer tells them.
  reload_ = nullptr;
  alphaReload_ = nullptr;
  std::vector<uint8_t>().swap(alpha_);
  return pixels_;
}

void Texture::SetVisibleTexels(int x0, int y0, int x1, int y1) const {
  visible_[0] = x0;
  visible_[1] = y0;
  visible_[2] = x1;
  visible_[3] = y1;
  // Ties the bounds to the current version, so a later Apply or Resize makes VisibleUv return
  // false until new bounds are set.
  visibleVersion_ = version_;
}

bool Texture::VisibleUv(int maxLevel, Vector2& uvMin, Vector2& uvMax) const {
  if (visibleVersion_ != version_) return false;
  uvMin = Vector2(0.0f);
  uvMax = Vector2(1.0f);
  const int sizes[2] = {width_, height_};
  for (int axis = 0; axis < 2; ++axis) {
    const int n = sizes[axis], lo = visible_[axis], hi = visible_[axis + 2];
    if (hi < lo) {  // nothing shows
      uvMin[axis] = uvMax[axis] = 0.0f;
      continue;
    }
    // Under Repeat, a visible texel on one border is blended into reads at the opposite border, so
    // this axis keeps its full 0..1 range.
    if (wrapMode == TextureWrapMode::Repeat && (lo == 0 || hi == n - 1)) continue;
    // Mip levels of other sizes than powers of two are not halvings: leave them whole.
    if (maxLevel > 0 && (n & (n - 1)) != 0) continue;
    // Starts reversed so that the first level replaces both ends; each further level can only
    // widen the range.
    float a = 1.0f, b = 0.0f;
    // For n = 8, visible texels 2..5 and maxLevel 1, level 0 gives 1.5/8 to 6.5/8. Level 1 has 4
    // texels with 1..2 visible, giving 0.5/4 to 3.5/4, so the result is 0.125 to 0.875.
    for (int l = 0; l <= std::max(0, maxLevel); ++l) {
      const int nl = std::max(1, n >> l);
      const int j0 = std::min(lo >> l, nl - 1), j1 = std::min(hi >> l, nl - 1);
      // Bilinear reads reach half a texel past the outer visible texel's centre on either side.
      a = std::min(a, (static_cast<float>(j0) - 0.5f) / static_cast<float>(nl));
      b = std::max(b, (static_cast<float>(j1) + 1.5f) / static_cast<float>(nl));
      if (nl == 1) break;
    }
    uvMin[axis] = std::max(0.0f, a);
    uvMax[axis] = std::min(1.0f, b);
  }
  return true;
}

// Drops only what can be made again. Written pixels have lost their sources and therefore stay,
// and held alpha goes only when a callback can replace it.
void Texture::ReleasePixelsIfUnused() const {
  if (keepPixels) return;
  if (reload_ || alphaBacked()) std::vector<Color32>().swap(pixels_);
  if (alphaReload_) std::vector<uint8_t>().swap(alpha_);
}

const std::vector<Color32>& Texture::pixels32() const {
  EnsurePixels();
  return pixels_;
}

// Handing out the vector counts as a write: the sources are dropped even if the caller changes
// nothing.
std::vector<Color32>& Texture::mutablePixels32() {
  return WritablePixels();
}

Color32 Texture::GetPixel32(int x, int y) const {
  x = math::Clamp(x, 0, width_ - 1);
  y = math::Clamp(y, 0, height_ - 1);
  EnsurePixels();
  return pixels_[static_cast<size_t>(y) * width_ + x];
}

void Texture::SetPixel32(int x, int y, Color32 c) {
  // Checked before WritablePixels, so an ignored write leaves the reload source in place.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  WritablePixels()[static_cast<size_t>(y) * width_ + x] = c;
}

Color Texture::GetPixel(int x, int y) const {
  return GetPixel32(x, y).ToColor();
}
void Texture::SetPixel(int x, int y, const Color& c) {
  SetPixel32(x, y, Color32::From(c));
}

Color Texture::GetPixelBilinear(float u, float v) const {
  // Texel centres sit at half steps, hence the 0.5. With width 4 and u = 0, fx is -0.5, so x0 is
  // -1 and tx is 0.5: an even blend of texels -1 and 0.
  float fx = Wrap01(u, wrapMode) * width_ - 0.5f;
  float fy = Wrap01(v, wrapMode) * height_ - 0.5f;
  int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
  float tx = fx - x0, ty = fy - y0;
  auto at = [&](int x, int y) {
    if (wrapMode == TextureWrapMode::Repeat) {
      // Adding the size before the second remainder makes negatives wrap: -1 at width 4 gives 3.
      // Under Clamp, GetPixel pulls the coordinate to the edge instead.
      x = ((x % width_) + width_) % width_;
      y = ((y % height_) + height_) % height_;
    }
    return GetPixel(x, y);
  };
  Color a = at(x0, y0) * (1 - tx) + at(x0 + 1, y0) * tx;
  Color b = at(x0, y0 + 1) * (1 - tx) + at(x0 + 1, y0 + 1) * tx;
  return a * (1 - ty) + b * ty;
}

std::vector<Color> Texture::GetPixels() const {
  EnsurePixels();
  std::vector<Color> out(pixels_.size());
  for (size_t i = 0; i < pixels_.size(); ++i) out[i] = pixels_[i].ToColor();
  return out;
}

void Texture::SetPixels(const std::vector<Color>& pixels) {
  // A mismatch returns before WritablePixels, leaving pixels and sources untouched.
  if (pixels.size() != static_cast<size_t>(width_) * height_) {
    Log::Error("Texture::SetPixels: '{}' is {}x{} but {} colours were given", name, width_, height_,
               pixels.size());
    return;
  }
  std::vector<Color32>& dst = WritablePixels();
  for (size_t i = 0; i < pixels.size(); ++i) dst[i] = Color32::From(pixels[i]);
}

void Texture::Resize(int width, int height) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  pixels_.assign(static_cast<size_t>(width_) * height_, Color32{});
  // The sources make images of the old size, so they cannot serve the new one.
  reload_ = nullptr;
  alphaReload_ = nullptr;
  std::vector<uint8_t>().swap(alpha_);
  ++version_;
}

void Texture::Apply(bool updateMipmaps) {
  // Passing false turns mipmaps off for good as far as this method goes; a later call with true
  // does not set it again.
  if (!updateMipmaps) mipmaps = false;
  ++version_;
}

std::vector<uint8_t> Texture::EncodePng() const {
  EnsurePixels();
  std::vector<uint8_t> flipped(pixels_.size() * 4);
  const size_t row = static_cast<size_t>(width_) * 4;
  for (int y = 0; y < height_; ++y) {
    std::memcpy(flipped.data() + row * (height_ - 1 - y),
                reinterpret_cast<const uint8_t*>(pixels_.data()) + row * y, row);
  }
  std::vector<uint8_t> out;
  // Appends, because the encoder may deliver its output in more than one piece.
  auto sink = [](void* ctx, void* data, int size) {
    auto* v = static_cast<std::vector<uint8_t>*>(ctx);
    v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  };
  // An empty result signals failure, which SavePng checks for.
  if (!stbi_write_png_to_func(sink, &out, width_, height_, 4, flipped.data(), static_cast<int>(row)))
    out.clear();
  return out;
}

bool Texture::SavePng(const std::filesystem::path& path) const {
  std::vector<uint8_t> png = EncodePng();
  if (png.empty()) {
    Log::Error("Texture: cannot encode '{}' as PNG", name);
    return false;
  }
  std::error_code ec;
  // The error code keeps this from throwing; if the directory could not be made, the write below
  // reports the failure.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  // Written beside the target and renamed, so that a reader polling for the file never sees half of it, and
  // nothing planted under a temporary name can redirect the write.
  std::string error;
  if (!WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), &error)) {
    Log::Error("Texture: cannot write '{}': {}", path.string(), error);
    return false;
  }
  return true;
}

}  // namespace engine
