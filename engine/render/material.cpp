/*
 * Keeps a fixed library of shader descriptions, builds materials from them, and holds the ambient
 * light and haze settings. A Shader here is only data: a kind index, a queue and default values,
 * shared by the materials that use it. A Material copies those defaults into its own lists, where
 * named reads and writes go through FindProp and SetProp. The light and haze values sit apart in
 * one block guarded by a mutex; the material lists have no lock.
 */
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "engine/core/log.h"
#include "engine/render/render.h"
#include "engine/render/render_system.h"

namespace engine {

namespace {
// Starts at 1 and only counts up; being atomic, it gives different ids to materials built on
// different threads.
std::atomic<uint64_t> gNextMaterialId{1};
// PNG and OBJ loaders are known before anything asks Resources for a texture or a mesh (worker threads too).
[[maybe_unused]] const bool kLoadersRegistered = (render::RegisterResourceLoaders(), true);

const std::vector<std::shared_ptr<Shader>>& Library() {
  // Built on the first call, which C++ runs once even when threads race for it, so a material made
  // during another file's static initialisation finds the shaders too.
  static const std::vector<std::shared_ptr<Shader>> shaders = [] {
    using render::detail::ShaderKind;
    // The particle shaders double their tint, so this grey is neutral: 2 x 0.5 = 1.
    const Color white(1.0f), grey(0.5f, 0.5f, 0.5f, 0.5f);
    std::vector<std::shared_ptr<Shader>> s;
    auto add = [&](ShaderKind kind, std::string name, RenderQueue q, std::string main,
                   std::vector<std::pair<std::string, Color>> colours,
                   std::vector<std::pair<std::string, float>> floats = {}) {
      // The stored index is the ShaderKind, not the place in this list: "Lit" and "Lit/Diffuse"
      // are two entries with the same index.
      s.push_back(std::make_shared<Shader>(static_cast<int>(kind), std::move(name), q, std::move(main),
                                           std::move(colours), std::move(floats)));
    };
    add(ShaderKind::UnlitTexture, "Unlit/Texture", RenderQueue::Opaque, "_Color", {{"_Color", white}});
    add(ShaderKind::UnlitColor, "Unlit/Color", RenderQueue::Opaque, "_Color", {{"_Color", white}});
    add(ShaderKind::UnlitTransparent, "Unlit/Transparent", RenderQueue::Transparent, "_Color",
        {{"_Color", white}});
    add(ShaderKind::Lit, "Lit", RenderQueue::Opaque, "_Color", {{"_Color", white}});
    add(ShaderKind::Lit, "Lit/Diffuse", RenderQueue::Opaque, "_Color", {{"_Color", white}});
    add(ShaderKind::ParticleAlpha, "Particles/Alpha Blended", RenderQueue::Transparent, "_TintColor",
        {{"_TintColor", grey}});
    add(ShaderKind::ParticleAdditive, "Particles/Additive", RenderQueue::Additive, "_TintColor",
        {{"_TintColor", grey}});
    add(ShaderKind::Ocean, "Ocean", RenderQueue::Opaque, "_Color",
        {{"_Color", Color(0.02f, 0.18f, 0.36f, 1.0f)},
         {"_ShallowColor", Color(0.10f, 0.48f, 0.62f, 1.0f)},
         {"_FoamColor", Color(0.92f, 0.96f, 1.0f, 1.0f)},
         {"_SpecColor", Color(1.0f, 0.97f, 0.88f, 1.0f)}},
        {{"_WaveScale", 1.0f}, {"_WaveSpeed", 1.0f}, {"_WaveHeight", 1.0f}});
    return s;
  }();
  return shaders;
}

// Linear search by exact name, null when absent. The pointer leads into `props`, so it must not be
// kept across a SetProp that may add an entry.
template <class V>
const V* FindProp(const std::vector<std::pair<std::string, V>>& props, std::string_view name) {
  for (const auto& [k, v] : props) {
    if (k == name) return &v;
  }
  return nullptr;
}

template <class V>
void SetProp(std::vector<std::pair<std::string, V>>& props, std::string_view name, V value) {
  for (auto& [k, v] : props) {
    if (k == name) {
      v = std::move(value);
      return;
    }
  }
  props.emplace_back(std::string(name), std::move(value));
}

struct Ambient {
  std::mutex mutex;
  Color color{0.2f, 0.2f, 0.2f, 1.0f};
  float intensity = 1.0f;
  bool fog = false;
  Color fogColor{0.7f, 0.8f, 0.9f, 1.0f};
  float fogStart = 100.0f, fogEnd = 600.0f, fogDensity = 1.0f;
};
Ambient& AmbientState() {
  static Ambient a;
  return a;
}
}  // namespace

// ---------------------------------------------------------------------------------------------------------------

std::shared_ptr<Shader> Shader::Find(std::string_view name) {
  for (const auto& s : Library()) {
    if (s->name() == name) return s;
  }
  return nullptr;
}

std::vector<std::string> Shader::Names() {
  std::vector<std::string> out;
  for (const auto& s : Library()) out.push_back(s->name());
  return out;
}

// ---------------------------------------------------------------------------------------------------------------

Material::Material(std::string_view shaderName) : id_(gNextMaterialId++) {
  shader_ = Shader::Find(shaderName);
  if (!shader_) {
    Log::Error("Material: no shader named '{}'", shaderName);
    shader_ = Shader::Find("Unlit/Color");
    // Has to come before ApplyShaderDefaults, which keeps values already present. Added
    // afterwards, this would be a second "_Color" behind the default white, and FindProp returns
    // the first match.
    colors_.emplace_back("_Color", Color(1.0f, 0.0f, 1.0f, 1.0f));
  }
  queue_ = shader_->renderQueue();
  ApplyShaderDefaults();
}

Material::Material(std::shared_ptr<Shader> shader) : shader_(std::move(shader)), id_(gNextMaterialId++) {
  if (!shader_) {
    Log::Error("Material: null shader");
    shader_ = Shader::Find("Unlit/Color");
    colors_.emplace_back("_Color", Color(1.0f, 0.0f, 1.0f, 1.0f));
  }
  queue_ = shader_->renderQueue();
  ApplyShaderDefaults();
}

// The copy shares the shader and texture objects but takes a fresh id, so the two can be told
// apart by id. A queue set by hand is carried over.
Material::Material(const Material& other)
    : name(other.name),
      shader_(other.shader_),
      colors_(other.colors_),
      floats_(other.floats_),
      textures_(other.textures_),
      mainTexture_(other.mainTexture_),
      offset_(other.offset_),
      scale_(other.scale_),
      queue_(other.queue_),
      id_(gNextMaterialId++) {}

std::shared_ptr<Material> Material::Create(std::string_view shaderName) {
  return std::make_shared<Material>(shaderName);
}

// Fills only the gaps and removes nothing: a material changed from "Ocean" to "Lit" still holds
// its _WaveScale, and has the same value if it is changed back.
void Material::ApplyShaderDefaults() {
  for (const auto& [k, v] : shader_->colorDefaults()) {
    if (!FindProp(colors_, k)) colors_.emplace_back(k, v);
  }
  for (const auto& [k, v] : shader_->floatDefaults()) {
    if (!FindProp(floats_, k)) floats_.emplace_back(k, v);
  }
}

void Material::SetShader(std::shared_ptr<Shader> shader) {
  if (!shader) {
    Log::Error("Material::SetShader: null shader");
    return;
  }
  shader_ = std::move(shader);
  // The new shader's queue replaces one set with SetRenderQueue, so a queue of the caller's own
  // must be set again after this.
  queue_ = shader_->renderQueue();
  ApplyShaderDefaults();
}

void Material::CopyPropertiesFromMaterial(const Material& other) {
  if (&other == this) return;
  colors_ = other.colors_;
  floats_ = other.floats_;
  textures_ = other.textures_;
  mainTexture_ = other.mainTexture_;
  offset_ = other.offset_;
  scale_ = other.scale_;
  // `other` may use a shader with fewer properties: copying from a plain "Lit" material onto an
  // "Ocean" one drops _WaveHeight, and this puts back the default 1.
  ApplyShaderDefaults();
}

Color Material::color() const {
  return GetColor(shader_->mainColorProperty());
}
void Material::SetColor(const Color& c) {
  SetColor(shader_->mainColorProperty(), c);
}

// "_MainTex" counts as present even while no main texture is set, and so does a named texture set
// to null, since SetProp keeps its entry.
bool Material::HasProperty(std::string_view n) const {
  return n == "_MainTex" || FindProp(colors_, n) || FindProp(floats_, n) || FindProp(textures_, n);
}

Color Material::GetColor(std::string_view n) const {
  const Color* c = FindProp(colors_, n);
  return c ? *c : Color(0.0f);
}
void Material::SetColor(std::string_view n, const Color& c) {
  SetProp(colors_, n, c);
}

float Material::GetFloat(std::string_view n) const {
  const float* f = FindProp(floats_, n);
  return f ? *f : 0.0f;
}
void Material::SetFloat(std::string_view n, float v) {
  SetProp(floats_, n, v);
}

std::shared_ptr<Texture> Material::GetTexture(std::string_view n) const {
  // The main texture has its own field outside `textures_`, so GetTexture and SetTexture must both
  // catch its name before searching the list.
  if (n == "_MainTex") return mainTexture_;
  const auto* t = FindProp(textures_, n);
  return t ? *t : nullptr;
}
void Material::SetTexture(std::string_view n, std::shared_ptr<Texture> t) {
  if (n == "_MainTex") {
    mainTexture_ = std::move(t);
    return;
  }
  SetProp(textures_, n, std::move(t));
}

// ---------------------------------------------------------------------------------------------------------------

Color RenderSettings::ambientLight() {
  std::lock_guard lock(AmbientState().mutex);
  // The result is copied out before the guard unlocks, so a caller cannot get a colour half
  // written by SetAmbientLight.
  return AmbientState().color;
}
void RenderSettings::SetAmbientLight(const Color& c) {
  std::lock_guard lock(AmbientState().mutex);
  AmbientState().color = c;
}
float RenderSettings::ambientIntensity() {
  std::lock_guard lock(AmbientState().mutex);
  return AmbientState().intensity;
}
void RenderSettings::SetAmbientIntensity(float intensity) {
  std::lock_guard lock(AmbientState().mutex);
  AmbientState().intensity = intensity;
}

bool RenderSettings::fog() {
  std::lock_guard lock(AmbientState().mutex);
  return AmbientState().fog;
}
void RenderSettings::SetFog(bool on) {
  std::lock_guard lock(AmbientState().mutex);
  AmbientState().fog = on;
}
Color RenderSettings::fogColor() {
  std::lock_guard lock(AmbientState().mutex);
  return AmbientState().fogColor;
}
void RenderSettings::SetFogColor(const Color& c) {
  std::lock_guard lock(AmbientState().mutex);
  AmbientState().fogColor = c;
}
float RenderSettings::fogStartDistance() {
  std::lock_guard lock(AmbientState().mutex);
  return AmbientState().fogStart;
}
float RenderSettings::fogEndDistance() {
  std::lock_guard lock(AmbientState().mutex);
  return AmbientState().fogEnd;
}
void RenderSettings::SetFogDistances(float start, float end) {
  std::lock_guard lock(AmbientState().mutex);
  // Non-finite distances would poison the shader's arithmetic: they leave the haze as it was.
  if (!std::isfinite(start) || !std::isfinite(end)) return;
  // Both distances change under one lock. Their order is not checked here: 200 and 100 are stored
  // as given.
  AmbientState().fogStart = start;
  AmbientState().fogEnd = end;
}
float RenderSettings::fogDensity() {
  std::lock_guard lock(AmbientState().mutex);
  return AmbientState().fogDensity;
}
void RenderSettings::SetFogDensity(float density) {
  std::lock_guard lock(AmbientState().mutex);
  // std::clamp would let NaN through, so finiteness is tested first. 1.7 becomes 1 and -0.2
  // becomes 0, but infinity gives 0, not 1.
  AmbientState().fogDensity = std::isfinite(density) ? std::clamp(density, 0.0f, 1.0f) : 0.0f;
}

}  // namespace engine
