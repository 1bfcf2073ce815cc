// engine/render: textures, 2D RGBA8 images kept on the CPU and sent to the GPU when drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/types.h"

namespace engine {

// 8-bit RGBA colour, the storage format of textures.
struct Color32 {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Color32&) const = default;
  static Color32 From(const Color& c);
  Color ToColor() const { return Color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f); }
};


enum class FilterMode { Point, Bilinear, Trilinear };
enum class TextureWrapMode { Repeat, Clamp };

// A 2D RGBA8 image kept on the CPU (a coverage mask: its alpha alone); Apply() sends changed pixels to the GPU
// the next time it is drawn.
// An image loaded from a file gives up its CPU copy once the GPU holds it (unless keepPixels is set) and
// reads the file again when its pixels are next wanted; writing to the pixels keeps them from then on.
// Thread-safe to create and load on a worker thread; the GPU side is touched on the main thread only, and so
// are the pixels of an image that has given them up.
class Texture {
 public:
  // width x height pixels of transparent black (sizes below 1 become 1).
  Texture(int width, int height);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  static std::shared_ptr<Texture> Create(int width, int height, Color fill = Color(0, 0, 0, 0));
  // `rgba` holds width * height * 4 bytes, bottom row first (the font atlas, generated images). Null when the
  // sizes do not match.
  static std::shared_ptr<Texture> FromPixels(int width, int height, const uint8_t* rgba, size_t byteCount);
  // A white image with the given alpha (width * height bytes, bottom row first): coverage masks such as font
  // atlases. Only the alpha is held, on the CPU and on the GPU (whiteWithAlpha is set); reads see white with
  // that alpha. Null when the sizes do not match.
  static std::shared_ptr<Texture> FromAlpha(int width, int height, std::vector<uint8_t> alpha);
  // PNG (or any format stb_image reads) from a file or memory; null and an error line when it cannot be read.
  // An image wider or taller than kMaxDecodeSide pixels is refused before it is decoded (a small file can
  // unpack to gigabytes).
  static constexpr int kMaxDecodeSide = 4096;
  static std::shared_ptr<Texture> LoadFile(const std::filesystem::path& path);
  static std::shared_ptr<Texture> Decode(const uint8_t* bytes, size_t byteCount,
                                         std::string_view nameForLog = {});

  std::string name;
  FilterMode filterMode = FilterMode::Bilinear;
  TextureWrapMode wrapMode = TextureWrapMode::Repeat;
  bool mipmaps = true;
  // Only the alpha channel is kept on the GPU (a quarter of the memory); it samples as white with that alpha.
  // For coverage masks such as font atlases, whose colour channels are all white.
  bool whiteWithAlpha = false;
  // Keeps the CPU copy after upload even when it could be read again from the file (textures read often).
  bool keepPixels = false;

  int width() const { return width_; }
  int height() const { return height_; }
  // Unique for the life of the process (textures are compared by it, e.g. "the texture painted last").
  uint64_t id() const { return id_; }

  // Coordinates outside the image are clamped (reads) or ignored (writes).
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, const Color& c);
  Color32 GetPixel32(int x, int y) const;
  void SetPixel32(int x, int y, Color32 c);
  // Bilinear read at texture coordinates u, v in 0..1 (repeating or clamped by wrapMode).
  Color GetPixelBilinear(float u, float v) const;
  // Row-major, bottom row first.
  std::vector<Color> GetPixels() const;
  // Ignored (error logged) unless it holds width * height colours.
  void SetPixels(const std::vector<Color>& pixels);
  const std::vector<Color32>& pixels32() const;
  std::vector<Color32>& mutablePixels32();
  // False while the CPU copy is given up (only the GPU and the file hold the image).
  bool pixelsResident() const { return !pixels_.empty() || !alpha_.empty(); }
  // Lets the CPU copy go after upload, like an image from a file: `reload` makes the same width * height
  // pixels again when they are wanted (a new GL context, a read). Cleared by any write to the pixels.
  void SetPixelSource(std::function<std::vector<Color32>()> reload) { reload_ = std::move(reload); }
  // The same for an image made by FromAlpha: `reload` makes its width * height alpha bytes again.
  void SetAlphaSource(std::function<std::vector<uint8_t>()> reload) { alphaReload_ = std::move(reload); }
  // Changes the size; the pixels become transparent black.
  void Resize(int width, int height);
  // Marks the pixels as changed so that the GPU copy is refreshed before the next draw.
  void Apply(bool updateMipmaps = true);

  bool SavePng(const std::filesystem::path& path) const;
  std::vector<uint8_t> EncodePng() const;

  // Internal: bumped by Apply.
  uint64_t version() const { return version_; }

  // The texture coordinates (within 0..1) outside which a bilinear read of any mip level up to `maxLevel`
  // finds alpha 0 everywhere: a quad can be trimmed to them and shows the same picture. Known once the
  // current pixels are on the GPU; false before, and the whole image along an axis that a repeating image
  // wraps visible texels around.
  bool VisibleUv(int maxLevel, Vector2& uvMin, Vector2& uvMax) const;

 private:
  friend class render::Device;
  struct NoPixels {};
  Texture(int width, int height, NoPixels);
  int width_ = 1, height_ = 1;
  uint64_t id_ = 0;
  uint64_t version_ = 1;
  // Empty while given up; reload_ makes them again (from the file, say), empty once the pixels are changed.
  mutable std::vector<Color32> pixels_;
  std::function<std::vector<Color32>()> reload_;
  // An image made from alpha alone holds these instead of pixels_ (which a read makes from them).
  mutable std::vector<uint8_t> alpha_;
  std::function<std::vector<uint8_t>()> alphaReload_;
  bool alphaBacked() const { return !alpha_.empty() || alphaReload_ != nullptr; }
  // The alpha of every texel for an upload: the held alpha, or made into `scratch` by the source or from the
  // pixels.
  const uint8_t* AlphaTexels(std::vector<uint8_t>& scratch) const;
  void EnsurePixels() const;
  std::vector<Color32>& WritablePixels();
  // Called by the device after an upload.
  void ReleasePixelsIfUnused() const;
  // The texels with alpha above 0 (x0, y0, x1, y1 inclusive; x1 < x0 when none), found by the device from the
  // pixels it uploads, for the version it uploaded.
  void SetVisibleTexels(int x0, int y0, int x1, int y1) const;
  mutable int visible_[4] = {0, 0, -1, -1};
  mutable uint64_t visibleVersion_ = 0;
  // The GPU copy: a slot in the device's texture table, valid while the device generation matches.
  mutable uint32_t gpuSlot_ = 0;
  mutable uint32_t gpuGeneration_ = 0;
};

}  // namespace engine
