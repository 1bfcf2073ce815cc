// engine/render: the built-in shaders, found by name, and materials (a shader plus property values).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace engine {

// Where a material draws: opaque first (depth tested and written), then transparent (alpha blended, far to
// near, no depth write), then additive (added light, no depth write).
enum class RenderQueue { Opaque = 2000, Transparent = 3000, Additive = 3100 };

// A built-in shader, found by name. Known names:
//   "Unlit/Texture"            texture x _Color (opaque)
//   "Unlit/Color"              _Color x vertex colour (opaque)
//   "Unlit/Transparent"        texture x _Color x vertex colour (alpha blended)
//   "Lit"                      directional lights + ambient; texture x _Color x vertex colour ("Lit/Diffuse"
//   too) "Particles/Alpha Blended"  2 x _TintColor x vertex colour x texture (alpha blended)
//   "Particles/Additive"       2 x _TintColor x vertex colour x texture (additive)
//   "Ocean"                    animated waves: _Color (deep), _ShallowColor, _FoamColor, _SpecColor,
//   _WaveScale,
//                              _WaveSpeed, _WaveHeight (the object's scale does not change the wave size)
class Shader {
 public:
  // Null when no shader has that name.
  static std::shared_ptr<Shader> Find(std::string_view name);
  static std::vector<std::string> Names();

  const std::string& name() const { return name_; }
  RenderQueue renderQueue() const { return queue_; }
  // The colour `Material::color` reads and writes ("_Color", or "_TintColor" for the particle shaders).
  const std::string& mainColorProperty() const { return mainColor_; }
  // Property defaults: colours and floats a material of this shader starts with.
  const std::vector<std::pair<std::string, Color>>& colorDefaults() const { return colors_; }
  const std::vector<std::pair<std::string, float>>& floatDefaults() const { return floats_; }
  int index() const { return index_; }

  // Internal: built by the shader library.
  Shader(int index, std::string name, RenderQueue queue, std::string mainColor,
         std::vector<std::pair<std::string, Color>> colors, std::vector<std::pair<std::string, float>> floats)
      : index_(index),
        name_(std::move(name)),
        queue_(queue),
        mainColor_(std::move(mainColor)),
        colors_(std::move(colors)),
        floats_(std::move(floats)) {}

 private:
  int index_;
  std::string name_;
  RenderQueue queue_;
  std::string mainColor_;
  std::vector<std::pair<std::string, Color>> colors_;
  std::vector<std::pair<std::string, float>> floats_;
};

// Shader plus property values. Copying a material copies every property (a new, independent material).
class Material {
 public:
  // An unknown shader name logs an error and falls back to "Unlit/Color" (drawn magenta).
  explicit Material(std::string_view shaderName = "Unlit/Texture");
  explicit Material(std::shared_ptr<Shader> shader);
  Material(const Material& other);
  Material& operator=(const Material&) = delete;
  static std::shared_ptr<Material> Create(std::string_view shaderName);
  static std::shared_ptr<Material> Copy(const Material& other) { return std::make_shared<Material>(other); }

  std::string name;

  const std::shared_ptr<Shader>& shader() const { return shader_; }
  // Keeps property values; properties the new shader has and the material lacks take the shader's defaults.
  void SetShader(std::shared_ptr<Shader> shader);
  // Copies every property (colours, floats, textures, offset and scale) of `other`; the shader stays.
  void CopyPropertiesFromMaterial(const Material& other);

  // The shader's main colour (see Shader::mainColorProperty).
  Color color() const;
  void SetColor(const Color& c);
  const std::shared_ptr<Texture>& mainTexture() const { return mainTexture_; }
  void SetMainTexture(std::shared_ptr<Texture> t) { mainTexture_ = std::move(t); }
  Vector2 mainTextureOffset() const { return offset_; }
  void SetMainTextureOffset(const Vector2& o) { offset_ = o; }
  Vector2 mainTextureScale() const { return scale_; }
  void SetMainTextureScale(const Vector2& s) { scale_ = s; }

  // Named properties ("_TintColor", "_Color", ...). Reading a property the material does not have gives
  // transparent black (colours) or 0 (floats); setting one adds it.
  bool HasProperty(std::string_view name) const;
  Color GetColor(std::string_view name) const;
  void SetColor(std::string_view name, const Color& c);
  float GetFloat(std::string_view name) const;
  void SetFloat(std::string_view name, float v);
  // "_MainTex" is the main texture.
  std::shared_ptr<Texture> GetTexture(std::string_view name) const;
  void SetTexture(std::string_view name, std::shared_ptr<Texture> t);

  // Defaults to the shader's queue.
  RenderQueue renderQueue() const { return queue_; }
  void SetRenderQueue(RenderQueue q) { queue_ = q; }

  uint64_t id() const { return id_; }
  const std::vector<std::pair<std::string, Color>>& colorProperties() const { return colors_; }
  const std::vector<std::pair<std::string, float>>& floatProperties() const { return floats_; }

 private:
  void ApplyShaderDefaults();
  std::shared_ptr<Shader> shader_;
  std::vector<std::pair<std::string, Color>> colors_;
  std::vector<std::pair<std::string, float>> floats_;
  std::vector<std::pair<std::string, std::shared_ptr<Texture>>> textures_;
  std::shared_ptr<Texture> mainTexture_;
  Vector2 offset_{0.0f};
  Vector2 scale_{1.0f};
  RenderQueue queue_ = RenderQueue::Opaque;
  uint64_t id_;
};

}  // namespace engine
