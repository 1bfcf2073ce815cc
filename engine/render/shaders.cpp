#include "engine/render/shaders.h"

namespace engine::render::detail {

namespace {

std::string Header(bool gles, ShaderKind kind) {
  std::string s =
      gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
  switch (kind) {
    case ShaderKind::UnlitTexture:
      s += "#define UNLIT_TEXTURE 1\n";
      break;
    case ShaderKind::UnlitColor:
      s += "#define UNLIT_COLOR 1\n";
      break;
    case ShaderKind::UnlitTransparent:
      s += "#define UNLIT_TRANSPARENT 1\n";
      break;
    case ShaderKind::Lit:
      s += "#define LIT 1\n";
      break;
    case ShaderKind::ParticleAlpha:
    case ShaderKind::ParticleAdditive:
      s += "#define PARTICLE 1\n";
      break;
    case ShaderKind::Ocean:
      s += "#define OCEAN 1\n";
      break;
    case ShaderKind::Count:
      break;
  }
  return s;
}

// Waves in world space (x, z): a sum of travelling sines; returns the height and its slope (d/dx, d/dz).
const char* kWaves = R"(
uniform float u_time;
uniform vec4 u_wave;  // x: length scale, y: speed, z: height
vec3 OceanWaves(vec2 p, int count) {
  const vec4 w[8] = vec4[8](
    vec4( 0.80,  0.60, 0.30, 16.0),   // direction x, z, amplitude, wavelength
    vec4(-0.45,  0.89, 0.18,  9.5),
    vec4( 0.97, -0.24, 0.10,  5.7),
    vec4(-0.70, -0.71, 0.06,  3.9),
    vec4( 0.22,  0.97, 0.035, 2.3),
    vec4(-0.93,  0.37, 0.025, 1.7),
    vec4( 0.60, -0.80, 0.015, 1.1),
    vec4(-0.31, -0.95, 0.010, 0.75));
  float h = 0.0;
  vec2 slope = vec2(0.0);
  float scale = max(u_wave.x, 0.01);
  for (int i = 0; i < 8; ++i) {
    if (i >= count) break;
    float k = 6.2831853 / (w[i].w * scale);
    float c = sqrt(9.81 * k) * u_wave.y;  // deep-water speed
    float phase = k * dot(w[i].xy, p) + c * u_time;
    float a = w[i].z * scale * u_wave.z;
    h += a * sin(phase);
    slope += a * k * cos(phase) * w[i].xy;
  }
  return vec3(h, slope);
}
)";

const char* kVertexBody = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
layout(location = 5) in vec4 a_model0;
layout(location = 6) in vec4 a_model1;
layout(location = 7) in vec4 a_model2;
layout(location = 8) in vec4 a_model3;
layout(location = 9) in vec3 a_nrm0;
layout(location = 10) in vec3 a_nrm1;
layout(location = 11) in vec3 a_nrm2;
uniform mat4 u_viewProj;
uniform vec4 u_texST;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
#if defined(LIT) || defined(OCEAN)
// Haze: (start distance, 1 / (end - start), density); zero density is no haze.
uniform vec4 u_fog;
uniform vec3 u_cameraPos;
out float v_haze;
#endif
#ifdef OCEAN
out float v_far;  // 0 near the camera, 1 where the sea's fine detail has faded
#endif
#ifdef LIT
// Diffuse light per vertex: the models are flat-shaded, so a face gets the same light as per pixel, for a
// fraction of the fragment work.
uniform vec3 u_ambient;
uniform int u_lightCount;
uniform vec3 u_lightDir[4];    // the way the light travels
uniform vec3 u_lightColor[4];  // colour x intensity
out vec3 v_light;
vec3 Lighting(vec3 n) {
  vec3 light = u_ambient;
  for (int i = 0; i < 4; ++i) {
    if (i >= u_lightCount) break;
    light += max(dot(n, -u_lightDir[i]), 0.0) * u_lightColor[i];
  }
  return light;
}
#endif
void main() {
  mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
  vec4 world = model * vec4(a_position, 1.0);
#ifdef OCEAN
  vec3 wave = OceanWaves(world.xz, 4);
  world.y += wave.x;
  v_uv = world.xz;
#else
  v_uv = a_uv * u_texST.xy + u_texST.zw;
#endif
  v_world = world.xyz;
  v_normal = mat3(a_nrm0, a_nrm1, a_nrm2) * a_normal;
  v_color = a_color;
#ifdef LIT
  v_light = Lighting(normalize(v_normal));
#endif
#if defined(LIT) || defined(OCEAN)
  // Per vertex: the haze changes slowly across a surface, and the fragments stay as cheap as before.
  v_haze = clamp((distance(world.xyz, u_cameraPos) - u_fog.x) * u_fog.y, 0.0, 1.0) * u_fog.z;
#endif
#ifdef OCEAN
  v_far = clamp(distance(u_cameraPos, world.xyz) / (320.0 * max(u_wave.x, 0.01)), 0.0, 1.0);
#endif
  gl_Position = u_viewProj * world;
}
)";

const char* kFragmentBody = R"(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_mainTex;
uniform vec4 u_color;
uniform vec3 u_ambient;
uniform int u_lightCount;
uniform vec3 u_lightDir[4];    // the way the light travels
uniform vec3 u_lightColor[4];  // colour x intensity
uniform vec3 u_cameraPos;
#if defined(LIT) || defined(OCEAN)
in float v_haze;
uniform vec3 u_fogColor;
vec3 Haze(vec3 col) { return mix(col, u_fogColor, v_haze); }
#endif
#ifdef OCEAN
in float v_far;
uniform vec4 u_shallow;
uniform vec4 u_foam;
uniform vec4 u_spec;
float Hash(vec2 p) {
  p = fract(p * vec2(123.34, 456.21));
  p += dot(p, p + 45.32);
  return fract(p.x * p.y);
}
float Noise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  return mix(mix(Hash(i), Hash(i + vec2(1.0, 0.0)), u.x), mix(Hash(i + vec2(0.0, 1.0)), Hash(i + vec2(1.0, 1.0)), u.x), u.y);
}
#endif
#ifdef LIT
in vec3 v_light;
#endif
out vec4 fragColor;
void main() {
#if defined(UNLIT_TEXTURE)
  fragColor = texture(u_mainTex, v_uv) * u_color;
#elif defined(UNLIT_COLOR)
  fragColor = u_color * v_color;
#elif defined(UNLIT_TRANSPARENT)
  fragColor = texture(u_mainTex, v_uv) * u_color * v_color;
#elif defined(LIT)
  vec4 base = texture(u_mainTex, v_uv) * u_color * v_color;
  fragColor = vec4(Haze(base.rgb * v_light), base.a);
#elif defined(PARTICLE)
  fragColor = 2.0 * u_color * v_color * texture(u_mainTex, v_uv);
#elif defined(OCEAN)
  vec2 p = v_uv;
  vec3 wave = OceanWaves(p, 8);
  float scale = max(u_wave.x, 0.01);
  // Fine ripples on top of the swell: moving noise bends the normal and breaks the highlight into glints.
  vec2 drift = vec2(u_time * 0.35, -u_time * 0.22) * u_wave.y;
  float r1 = Noise(p * (1.6 / scale) + drift);
  float r2 = Noise(p * (3.1 / scale) - drift * 1.7);
  // Far away the fine detail only shimmers: it fades out, and the wide patches lift and flatten the regular
  // waves in turn, so their repetition does not show toward the horizon.
  float far = v_far;
  // Slow, wide patches of lighter and darker water break up the regular swell pattern.
  float patches = Noise(p * (0.015 / scale) + drift * 0.02) * 0.6 + Noise(p * (0.045 / scale)) * 0.4;
  float swell = 0.45 + 1.1 * patches;
  vec2 ripple = (vec2(r1, r2) - 0.5) * 0.35 * (1.0 - 0.75 * far);
  vec3 n = normalize(vec3(-wave.y * swell + ripple.x, 1.0, -wave.z * swell + ripple.y));
  vec3 v = normalize(u_cameraPos - v_world);
  vec3 l = u_lightCount > 0 ? -u_lightDir[0] : normalize(vec3(0.3, 1.0, 0.2));
  vec3 sun = u_lightCount > 0 ? u_lightColor[0] : vec3(1.0);
  float amp = max(u_wave.z * scale * 0.45, 1e-3);
  float crest = clamp(wave.x / amp * 0.5 + 0.5, 0.0, 1.0);
  vec3 water = mix(u_color.rgb, u_shallow.rgb, crest * 0.45 + 0.12 * r1 + (patches - 0.5) * 0.5);
  float diffuse = max(dot(n, l), 0.0);
  vec3 col = water * (u_ambient + sun * (0.35 + 0.65 * diffuse));
  float fresnel = pow(1.0 - max(dot(n, v), 0.0), 4.0);
  col = mix(col, vec3(0.62, 0.78, 0.92) * (u_ambient + sun) * 0.55, fresnel * 0.6);
  vec3 h = normalize(l + v);
  float nh = max(dot(n, h), 0.0);
  col += u_spec.rgb * sun * (pow(nh, 90.0) * 0.6 + pow(nh, 900.0) * 3.0 * (1.0 - far));
  // Foam on the highest crests, broken up by noise.
  float streaks = Noise(p * (0.7 / scale) + drift * 0.5) * Noise(p * (2.3 / scale) - drift);
  float foam = smoothstep(0.86, 1.0, crest + (r2 - 0.5) * 0.2) * smoothstep(0.25, 0.6, streaks);
  col = mix(col, u_foam.rgb * (u_ambient + sun * 0.8), foam * 0.55 * (1.0 - far));
  fragColor = vec4(Haze(col), 1.0);
#else
  fragColor = vec4(1.0, 0.0, 1.0, 1.0);
#endif
}
)";

const char* kUiVertex = R"(
layout(location = 0) in vec2 a_position;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = vec4(a_position / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kUiFragment = R"(
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_mainTex;
out vec4 fragColor;
void main() { fragColor = texture(u_mainTex, v_uv) * v_color; }
)";

}  // namespace

std::string MeshVertexSource(ShaderKind kind, bool gles) {
  std::string s = Header(gles, kind);
  if (kind == ShaderKind::Ocean) s += kWaves;
  return s + kVertexBody;
}

std::string MeshFragmentSource(ShaderKind kind, bool gles) {
  std::string s = Header(gles, kind);
  if (kind == ShaderKind::Ocean) s += kWaves;
  return s + kFragmentBody;
}

std::string UiVertexSource(bool gles) {
  return Header(gles, ShaderKind::Count) + kUiVertex;
}
std::string UiFragmentSource(bool gles) {
  return Header(gles, ShaderKind::Count) + kUiFragment;
}

}  // namespace engine::render::detail
