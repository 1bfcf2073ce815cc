/*
 * Builds the GL objects a renderer needs before it can draw, and sets the state for single draws.
 * Shader sources go through CompileShader one stage at a time, then LinkProgram, and Locate reads
 * the uniform locations that SetMaterialUniforms later writes through. Nothing is kept here
 * between calls: the functions work on the handles passed in and on what is bound in the current
 * GL context.
 */
#include "engine/render/gl_util.h"

#include "engine/core/log.h"

namespace engine::render::detail {

// GL answers -1 for a name the linked program does not use and ignores glUniform calls on -1, so
// one list of names serves programs with different uniforms.
void GlProgram::Locate() {
  auto loc = [&](const char* n) { return glGetUniformLocation(id, n); };
  viewProj = loc("u_viewProj");
  texST = loc("u_texST");
  mainTex = loc("u_mainTex");
  color = loc("u_color");
  ambient = loc("u_ambient");
  lightCount = loc("u_lightCount");
  lightDir = loc("u_lightDir");
  lightColor = loc("u_lightColor");
  cameraPos = loc("u_cameraPos");
  time = loc("u_time");
  wave = loc("u_wave");
  shallow = loc("u_shallow");
  foam = loc("u_foam");
  spec = loc("u_spec");
  screen = loc("u_screen");
  fog = loc("u_fog");
  fogColor = loc("u_fogColor");
}

GLuint CompileShader(GLenum type, const std::string& source, std::string& log) {
  GLuint s = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (ok) return s;
  char buffer[4096];
  glGetShaderInfoLog(s, sizeof buffer, nullptr, buffer);
  log = buffer;
  glDeleteShader(s);
  return 0;
}

GLuint LinkProgram(GLuint vertex, GLuint fragment, std::string& log) {
  GLuint id = glCreateProgram();
  glAttachShader(id, vertex);
  glAttachShader(id, fragment);
  glLinkProgram(id);
  // Both shaders are still attached, so GL only marks them and frees them with the program.
  // Deleting before the status check covers a failed link too.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = 0;
  glGetProgramiv(id, GL_LINK_STATUS, &ok);
  if (ok) return id;
  char buffer[4096];
  glGetProgramInfoLog(id, sizeof buffer, nullptr, buffer);
  log = buffer;
  glDeleteProgram(id);
  return 0;
}

bool AllocateFrameBuffer(GLuint& fbo, GLuint& colorRb, GLuint& depthRb, int w, int h) {
  // `fbo` stands for all three names, which are made together. When it is already set, the same
  // names get new storage, so a resize keeps its handles.
  if (!fbo) {
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &colorRb);
    glGenRenderbuffers(1, &depthRb);
  }
  glBindRenderbuffer(GL_RENDERBUFFER, colorRb);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, depthRb);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthRb);
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

GLuint CreateWhiteTexture() {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  const uint8_t white[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  // GL's default minifying filter expects mip levels; with level 0 alone the texture would be
  // incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return name;
}

void SetSampling(FilterMode filter, TextureWrapMode wrap, bool mips) {
  const GLint mag = filter == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
  // With mips, every filter but Trilinear, Point included, reads the nearest level and blends
  // texels within it.
  const GLint min =
      !mips ? mag : (filter == FilterMode::Trilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
  const GLint wrapMode = wrap == TextureWrapMode::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapMode);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapMode);
}

void SetBlendFunc(bool additive) {
  if (additive) {
    // The alpha factors 0 and 1 leave the frame's alpha untouched.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
  } else {
    // Source alpha has factor 1, so coverage builds up: 0.5 drawn over 0.5 stores 0.5 + 0.5 x 0.5
    // = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  }
}

bool IndicesInRange(const std::string& meshName, const std::vector<int>& triangles, size_t count,
                    size_t vertices) {
  for (size_t i = 0; i < count; ++i) {
    if (triangles[i] < 0 || static_cast<size_t>(triangles[i]) >= vertices) {
      Log::Error("render: mesh '{}' has index {} out of range ({} vertices); not drawn", meshName,
                 triangles[i], vertices);
      return false;
    }
  }
  return true;
}

void SetMaterialUniforms(const GlProgram& p, const Material& m) {
  const Color c = m.color();
  glUniform4f(p.color, c.r, c.g, c.b, c.a);
  const Vector2 s = m.mainTextureScale(), o = m.mainTextureOffset();
  glUniform4f(p.texST, s.x, s.y, o.x, o.y);
  // u_wave stands for the whole group. These calls write to the program in use, so `p` must be
  // current.
  if (p.wave >= 0) {
    glUniform4f(p.wave, m.GetFloat("_WaveScale"), m.GetFloat("_WaveSpeed"), m.GetFloat("_WaveHeight"), 0.0f);
    const Color sh = m.GetColor("_ShallowColor"), fo = m.GetColor("_FoamColor"),
                sp = m.GetColor("_SpecColor");
    glUniform4f(p.shallow, sh.r, sh.g, sh.b, sh.a);
    glUniform4f(p.foam, fo.r, fo.g, fo.b, fo.a);
    glUniform4f(p.spec, sp.r, sp.g, sp.b, sp.a);
  }
}

}  // namespace engine::render::detail
