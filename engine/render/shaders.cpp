/*
 * Assembles the GLSL text of the mesh and UI programs; it compiles nothing and only returns
 * strings. Each source is a header, with the version line and at most one define naming the shader
 * kind, followed by fixed text blocks. All mesh kinds share one vertex and one fragment body, and
 * the define picks the branches inside them. The two stages meet through varyings of the same name
 * and type, so a varying changed in one body has to change in the other. The ocean kind puts extra
 * wave and noise functions between header and body, and much of its work is done per vertex and
 * handed to the fragments.
 */
#include "engine/render/shaders.h"

namespace engine::render::detail {

namespace {

// Starts each source built here. GLSL accepts only comments and white space before the #version
// line, so nothing may be put in front of this text. Both stages of a program must be given the
// same `kind`, or one would declare varyings that the other lacks.
std::string Header(bool gles, ShaderKind kind) {
  // GLSL ES gives fragment shaders no default precision for floats, so the ES header has to set
  // one. It sets the same for both stages, so that a uniform declared in both has matching
  // precision.
  std::string s =
      gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
  // Each define is tested by the #if chains of both bodies. A kind added without a case here would
  // still compile, but its fragments would take the last #else and come out solid magenta.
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
    // Both particle kinds share one text. What sets them apart on screen is the blend function,
    // which the drawing code chooses outside the shader.
    case ShaderKind::ParticleAlpha:
    case ShaderKind::ParticleAdditive:
      s += "#define PARTICLE 1\n";
      break;
    case ShaderKind::Ocean:
      s += "#define OCEAN 1\n";
      break;
    // Not a drawable kind: the UI sources pass it to get the header without a define.
    case ShaderKind::Count:
      break;
  }
  return s;
}

// Waves in world space (x, z): a sum of travelling sines. Phases are counted in turns, so that a cheap
// periodic polynomial stands in for sin() and cos(), which cost several times more on a software rasteriser.
const char* kWaves = R"(
// Directions (x, z), amplitudes and wavelengths of the eight waves at scale 1, longest first.
const vec4 kDirX0 = vec4(0.80, -0.45, 0.97, -0.70), kDirZ0 = vec4(0.60, 0.89, -0.24, -0.71);
const vec4 kDirX1 = vec4(0.22, -0.93, 0.60, -0.31), kDirZ1 = vec4(0.97, 0.37, -0.80, -0.95);
const vec4 kAmp0 = vec4(0.30, 0.18, 0.10, 0.06), kAmp1 = vec4(0.035, 0.025, 0.015, 0.010);
const vec4 kLen0 = vec4(16.0, 9.5, 5.7, 3.9), kLen1 = vec4(2.3, 1.7, 1.1, 0.75);
// Turns per metre along x and z, and per second at deep-water speed (omega = sqrt(g k)).
const vec4 kFx0 = kDirX0 / kLen0, kFz0 = kDirZ0 / kLen0, kFx1 = kDirX1 / kLen1, kFz1 = kDirZ1 / kLen1;
const vec4 kOmega0 = sqrt(9.81 / (6.2831853 * kLen0)), kOmega1 = sqrt(9.81 / (6.2831853 * kLen1));
// Slope per unit of cosine: amplitude x wave number x direction.
const vec4 kSx0 = 6.2831853 * kAmp0 * kFx0, kSz0 = 6.2831853 * kAmp0 * kFz0;
const vec4 kSx1 = 6.2831853 * kAmp1 * kFx1, kSz1 = 6.2831853 * kAmp1 * kFz1;
// sin(2 pi t) and cos(2 pi t) as a parabola per half turn, up to 5.6 % of the amplitude off: enough for the
// short waves, whose heights and slopes are small next to the long ones. One reduction serves both, as
// cos(2 pi t) = sin(2 pi (1/4 - |t|)) for t in [-1/2, 1/2].
void SinCosTurnsRough(vec4 t, out vec4 s, out vec4 c) {
  t -= floor(t + 0.5);
  vec4 at = abs(t);
  s = t * (8.0 - 16.0 * at);
  vec4 u = 0.25 - at;
  c = u * (8.0 - 16.0 * abs(u));
}
// One correction step on the parabola: then off by under 0.1 % of the amplitude.
vec4 Refined(vec4 s) { return s * (0.775 + 0.225 * abs(s)); }
// All eight waves from their phases (WavePhases), before the height uniform: the height in units of the
// swell's amplitude at scale 1, and its slope (d/dx, d/dz).
vec3 OceanWaves(vec4 a, vec4 b) {
  vec4 sa, ca, sb, cb;
  SinCosTurnsRough(a, sa, ca);
  SinCosTurnsRough(b, sb, cb);
  sa = Refined(sa);
  ca = Refined(ca);
  float h = dot(kAmp0, sa) + dot(kAmp1, sb);
  vec2 slope = vec2(dot(kSx0, ca) + dot(kSx1, cb), dot(kSz0, ca) + dot(kSz1, cb));
  return vec3(h, slope);
}
// Value noise: lattice values in [0, 1) blended smoothly. The hash's first step is separable, so the four
// corners of a cell share it: about a third fewer operations than hashing each corner alone.
struct NoiseCell {
  vec4 x, y, d;  // per corner (0,0) (1,0) (0,1) (1,1): the hash's first step
  vec2 u;        // blend weights toward the far corners
};
NoiseCell NoiseAt(vec2 p) {
  vec2 i = floor(p);
  vec2 f = p - i;
  NoiseCell c;
  c.u = f * f * (3.0 - 2.0 * f);
  const vec2 k = vec2(123.34, 456.21);
  // Both from whole lattice numbers, never b from a: a corner must hash to the same bits in every cell it
  // belongs to, or the cells' edges show.
  vec2 a = fract(i * k);
  vec2 b = fract((i + 1.0) * k);
  c.x = vec4(a.x, b.x, a.x, b.x);
  c.y = vec4(a.y, a.y, b.y, b.y);
  vec2 sa = a * (a + 45.32), sb = b * (b + 45.32);
  c.d = vec4(sa.x, sb.x, sa.x, sb.x) + vec4(sa.y, sa.y, sb.y, sb.y);
  return c;
}
float NoiseBlend(vec4 corners, vec2 u) {
  vec2 r = mix(corners.xz, corners.yw, u.x);
  return mix(r.x, r.y, u.y);
}
float Noise(vec2 p) {
  NoiseCell c = NoiseAt(p);
  return NoiseBlend(fract((c.x + c.d) * (c.y + c.d)), c.u);
}
// smoothstep(0, 1, t).
float Smooth01(float t) {
  t = clamp(t, 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}
)";

// The sea's vertex stage: the waves' clock and phases, the swell that moves the mesh and the slow patches,
// all from uniforms, which the fragment stage never reads.
const char* kOceanVertex = R"(
uniform float u_time;
uniform vec4 u_wave;  // x: length scale, y: speed, z: height
// The waves' clock: time at deep-water speed in units of the length scale.
float WaveTime() { return u_time * u_wave.y * inversesqrt(max(u_wave.x, 0.01)); }
// The phases of the long (0) and short (1) waves at q, a place in world space divided by the length scale,
// at wave time t.
void WavePhases(vec2 q, float t, out vec4 long_, out vec4 short_) {
  long_ = kFx0 * q.x + kFz0 * q.y + kOmega0 * t;
  short_ = kFx1 * q.x + kFz1 * q.y + kOmega1 * t;
}
// Height of the long waves alone (the mesh's swell), from their phases.
float OceanSwell(vec4 longPhases) {
  vec4 s, c;
  SinCosTurnsRough(longPhases, s, c);
  return max(u_wave.x, 0.01) * u_wave.z * dot(kAmp0, Refined(s));
}
// The ripples' and patches' drift with time.
vec2 OceanDrift() { return vec2(u_time * 0.35, -u_time * 0.22) * u_wave.y; }
// Slow, wide patches of lighter and darker water that break up the regular swell; they change over tens of
// metres, so the vertices carry them.
float OceanPatches(vec2 p) {
  float scale = max(u_wave.x, 0.01);
  vec2 q = p / scale;
  return Noise(q * 0.015 + OceanDrift() * 0.02) * 0.6 + Noise(q * 0.045) * 0.4;
}
)";

// The locations are fixed: 0 to 3 hold vertex channels, 5 to 8 the columns of the model matrix, 9
// to 11 those of the normal matrix, and the C++ attribute constants must agree. Light directions
// are used without normalizing, so they have to arrive at unit length. The particle tint is
// doubled, which makes 0.5 neutral: 2 x 0.5 x 1 = 1. Haze with u_fog (100, 1/400, 0.8) at distance
// 300 is 200/400 x 0.8 = 0.4. The ocean's phases come before its swell, which is computed from
// them; the swell moves only y, so the phases stay valid.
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
uniform vec4 u_color;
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
out float v_patches;
// The waves' phases: they change linearly over the sea, so the rasteriser's interpolation is exact.
out vec4 v_phaseLong;
out vec4 v_phaseShort;
// The fragments' uniform values and the products of them, worked out per vertex and passed on flat: llvmpipe
// loads a uniform in a fragment shader lane by lane (about 25 instructions a component for 8 pixels), a flat
// input costs next to nothing.
uniform vec4 u_shallow;
uniform vec4 u_foam;
uniform vec4 u_spec;
uniform vec3 u_fogColor;
uniform vec3 u_ambient;
uniform int u_lightCount;
uniform vec3 u_lightDir[4];
uniform vec3 u_lightColor[4];
flat out vec3 v_wave;     // xy: the ripples' drift, z: 1 / length scale
flat out vec4 v_eye;      // xyz: the camera, w: the swell's height factor
flat out vec4 v_toSun;    // xyz: toward the light, w: the crest's gain
flat out vec4 v_deep;     // rgb: deep water; a: specular red
flat out vec4 v_shallow;  // rgb: shallow water; a: specular green
flat out vec4 v_lit;      // rgb: ambient plus the light's flat share; a: specular blue
flat out vec4 v_sunLit;   // rgb: the light's share by the diffuse term; a: haze red
flat out vec4 v_sky;      // rgb: the sky's reflection; a: haze green
flat out vec4 v_foamLit;  // rgb: lit foam; a: haze blue
void OceanConstants() {
  float scale = max(u_wave.x, 0.01);
  vec3 l = u_lightCount > 0 ? -u_lightDir[0] : normalize(vec3(0.3, 1.0, 0.2));
  vec3 sun = u_lightCount > 0 ? u_lightColor[0] : vec3(1.0);
  vec3 spec = u_spec.rgb * sun;
  // Height over 0.45 x the swell's amplitude, from -1 to 1 as 0 to 1.
  float crestGain = u_wave.z * scale * 0.5 / max(u_wave.z * scale * 0.45, 1e-3);
  v_wave = vec3(OceanDrift(), 1.0 / scale);
  v_eye = vec4(u_cameraPos, u_wave.z);
  v_toSun = vec4(l, crestGain);
  v_deep = vec4(u_color.rgb, spec.r);
  v_shallow = vec4(u_shallow.rgb, spec.g);
  v_lit = vec4(u_ambient + sun * 0.35, spec.b);
  v_sunLit = vec4(sun * 0.65, u_fogColor.r);
  v_sky = vec4(vec3(0.62, 0.78, 0.92) * (u_ambient + sun) * 0.55, u_fogColor.g);
  v_foamLit = vec4(u_foam.rgb * (u_ambient + sun * 0.8), u_fogColor.b);
}
#endif
#ifdef LIT
// Diffuse light per vertex: the models are flat-shaded, so a face gets the same light as per pixel, for a
// fraction of the fragment work.
uniform vec3 u_ambient;
uniform int u_lightCount;
uniform vec3 u_lightDir[4];    // the way the light travels
uniform vec3 u_lightColor[4];  // colour x intensity
uniform vec3 u_fogColor;
out vec3 v_light;
flat out vec3 v_fogColor;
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
  v_patches = OceanPatches(world.xz);
  WavePhases(world.xz / max(u_wave.x, 0.01), WaveTime(), v_phaseLong, v_phaseShort);
  world.y += OceanSwell(v_phaseLong);
  OceanConstants();
  v_uv = vec2(0.0);  // the sea reads its place from v_world: one varying pair fewer to interpolate
#else
  v_uv = a_uv * u_texST.xy + u_texST.zw;
#endif
  v_world = world.xyz;
  v_normal = mat3(a_nrm0, a_nrm1, a_nrm2) * a_normal;
  // The material's tint goes into the interpolated colour, as the fragment stage reads no uniform: llvmpipe
  // loads one there lane by lane, far dearer than an input.
#if defined(UNLIT_TEXTURE)
  v_color = u_color;
#elif defined(PARTICLE)
  v_color = 2.0 * u_color * a_color;
#elif defined(OCEAN)
  v_color = a_color;
#else
  v_color = u_color * a_color;
#endif
#ifdef LIT
  v_light = Lighting(normalize(v_normal));
  v_fogColor = u_fogColor;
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

// For the ocean, the fourth components of the flat inputs carry unrelated colours, specular and
// haze, one channel each, so their order must match OceanConstants. Its normal comes from the wave
// slopes, not from v_normal. The sky's share is the fourth power of `facing` times 0.6: 0.6 at a
// grazing view, but about 0.004 at 45 degrees, where facing is 0.29. Foam needs a crest near the
// top: with r2 at 0.5 it starts at 0.86, and 0.93 gives Smooth01(0.5) = 0.5. A sea of height 0 has
// a crest gain of 0, hence an even crest of 0.5.
const char* kFragmentBody = R"(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_mainTex;
#if defined(LIT) || defined(OCEAN)
in float v_haze;
#endif
#ifdef OCEAN
in float v_far;
in float v_patches;
in vec4 v_phaseLong;
in vec4 v_phaseShort;
flat in vec3 v_wave;
flat in vec4 v_eye;
flat in vec4 v_toSun;
flat in vec4 v_deep;
flat in vec4 v_shallow;
flat in vec4 v_lit;
flat in vec4 v_sunLit;
flat in vec4 v_sky;
flat in vec4 v_foamLit;
#endif
#ifdef LIT
in vec3 v_light;
flat in vec3 v_fogColor;
vec3 Haze(vec3 col) { return mix(col, v_fogColor, v_haze); }
#endif
out vec4 fragColor;
void main() {
#if defined(UNLIT_TEXTURE)
  fragColor = texture(u_mainTex, v_uv) * v_color;
#elif defined(UNLIT_COLOR)
  fragColor = v_color;
#elif defined(UNLIT_TRANSPARENT)
  fragColor = texture(u_mainTex, v_uv) * v_color;
#elif defined(LIT)
  vec4 base = texture(u_mainTex, v_uv) * v_color;
  fragColor = vec4(Haze(base.rgb * v_light), base.a);
#elif defined(PARTICLE)
  fragColor = v_color * texture(u_mainTex, v_uv);
#elif defined(OCEAN)
  // Everything per pixel in units of the length scale; no uniform is read here (see OceanConstants).
  vec2 q = v_world.xz * v_wave.z;
  vec3 wave = OceanWaves(v_phaseLong, v_phaseShort);
  // Fine ripples on top of the swell: moving noise bends the normal and breaks the highlight into glints.
  vec2 drift = v_wave.xy;
  float r1 = Noise(q * 1.6 + drift);
  float r2 = Noise(q * 3.1 - drift * 1.7);
  // Far away the fine detail only shimmers: it fades out, and the wide patches lift and flatten the regular
  // waves in turn, so their repetition does not show toward the horizon.
  float far = v_far;
  float patches = v_patches;
  float swell = v_eye.w * (0.45 + 1.1 * patches);
  vec2 ripple = (vec2(r1, r2) - 0.5) * 0.35 * (1.0 - 0.75 * far);
  vec3 n = normalize(vec3(-wave.y * swell + ripple.x, 1.0, -wave.z * swell + ripple.y));
  vec3 v = normalize(v_eye.xyz - v_world);
  vec3 l = v_toSun.xyz;
  float crest = clamp(wave.x * v_toSun.w + 0.5, 0.0, 1.0);
  vec3 water = mix(v_deep.rgb, v_shallow.rgb, crest * 0.45 + 0.12 * r1 + (patches - 0.5) * 0.5);
  float diffuse = max(dot(n, l), 0.0);
  vec3 col = water * (v_lit.rgb + v_sunLit.rgb * diffuse);
  float facing = 1.0 - max(dot(n, v), 0.0);
  float fresnel = facing * facing;
  fresnel *= fresnel;
  col = mix(col, v_sky.rgb, fresnel * 0.6);
  vec3 h = normalize(l + v);
  float nh = max(dot(n, h), 0.0);
  // nh^90 and nh^900 by squaring: a few products instead of two exp/log pairs.
  float n2 = nh * nh, n4 = n2 * n2, n8 = n4 * n4, n16 = n8 * n8, n32 = n16 * n16, n64 = n32 * n32;
  float s90 = n64 * n16 * n8 * n2, s180 = s90 * s90, s360 = s180 * s180, s900 = s360 * s360 * s180;
  col += vec3(v_deep.a, v_shallow.a, v_lit.a) * (s90 * 0.6 + s900 * 3.0 * (1.0 - far));
  // Foam on the highest crests, broken up by noise.
  float streaks = Noise(q * 0.7 + drift * 0.5) * Noise(q * 2.3 - drift);
  // smoothstep() divides by its edges' distance, a slow operation here; the reciprocals fold at compile time.
  float foam = Smooth01((crest + (r2 - 0.5) * 0.2 - 0.86) * (1.0 / 0.14)) *
               Smooth01((streaks - 0.25) * (1.0 / 0.35));
  col = mix(col, v_foamLit.rgb, foam * 0.55 * (1.0 - far));
  fragColor = vec4(mix(col, vec3(v_sunLit.a, v_sky.a, v_foamLit.a), v_haze), 1.0);
#else
  fragColor = vec4(1.0, 0.0, 1.0, 1.0);
#endif
}
)";

// Maps positions in pixels to clip space. With u_screen (1280, 720), the point (0, 0) goes to (-1,
// -1), (640, 360) to (0, 0) and (1280, 720) to (1, 1), so the origin is the bottom left corner and
// y grows upward. u_screen must not be zero, as it divides. Depth is the same for all shapes, so
// what covers what has to come from the order of drawing. The channels sit at the same locations
// as in the mesh body, but a position has two components.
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

// There is no branch for untextured shapes: the texture always multiplies the colour, so a plain
// coloured shape needs a white texture bound.
const char* kUiFragment = R"(
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_mainTex;
out vec4 fragColor;
void main() { fragColor = texture(u_mainTex, v_uv) * v_color; }
)";

}  // namespace

// The pieces go in order of use, because GLSL wants a name declared before it is read: the wave
// constants and noise, then the ocean functions built on them, then the body whose main() calls
// both.
std::string MeshVertexSource(ShaderKind kind, bool gles) {
  std::string s = Header(gles, kind);
  // The ocean branch of the body reads u_wave, which is declared only in kOceanVertex. The
  // std::string conversion is needed because two plain C strings cannot be joined with +.
  if (kind == ShaderKind::Ocean) s += std::string(kWaves) + kOceanVertex;
  return s + kVertexBody;
}

// Must be paired with MeshVertexSource of the same kind and the same `gles`: the inputs here are
// the outputs there, and the two stages of a program cannot mix ES and desktop versions.
std::string MeshFragmentSource(ShaderKind kind, bool gles) {
  std::string s = Header(gles, kind);
  // Only the shared wave and noise functions. Leaving kOceanVertex out keeps u_time and u_wave out
  // of this stage, which gets the finished phases and the ripples' drift from the vertices.
  if (kind == ShaderKind::Ocean) s += kWaves;
  return s + kFragmentBody;
}

// The UI has a single program, so its text has no branches and needs no define from the header.
std::string UiVertexSource(bool gles) {
  return Header(gles, ShaderKind::Count) + kUiVertex;
}
std::string UiFragmentSource(bool gles) {
  return Header(gles, ShaderKind::Count) + kUiFragment;
}

}  // namespace engine::render::detail
