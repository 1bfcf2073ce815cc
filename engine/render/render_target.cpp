// Off-screen rendering into a Texture: its own frame buffer, programs and vertex buffer on the device's GL
// context, every GL state it touches put back afterwards, so it may run inside the frame (in OnGUI, during
// the overlays) or between frames.
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/gl_util.h"
#include "engine/render/render.h"
#include "engine/render/render_system.h"
#include "engine/render/shaders.h"

namespace engine::render {

using detail::ShaderKind;

namespace {

constexpr int kKinds = static_cast<int>(ShaderKind::Count);
// The view matrix built below has the camera looking along +z, while glm::ortho in its default
// form looks down -z; this mirror sits between the two.
const Matrix4 kFlipZ = glm::scale(Matrix4(1.0f), Vector3(1.0f, 1.0f, -1.0f));

struct Program : detail::GlProgram {
  // Set before the first compile, so a program that fails is reported once and then skipped, not
  // rebuilt for each item drawn with it.
  bool tried = false;
};

// GL objects of the off-screen path. They belong to one device's context: under a new device the old context
// and everything in it are gone.
struct State {
  // The device generation the names below were made under; RenderToTexture resets the whole struct
  // when it differs from the live one.
  uint32_t generation = 0;
  Program programs[kKinds];
  GLuint fbo = 0, colorRb = 0, depthRb = 0;
  // Size of the render buffers now held, or 0 after an allocation that failed.
  int width = 0, height = 0;
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLuint white = 0;
};

State& Gl() {
  static State s;
  return s;
}

GLuint Compile(GLenum type, const std::string& src) {
  std::string log;
  GLuint s = detail::CompileShader(type, src, log);
  if (!s) Log::Error("render: off-screen shader does not compile: {}", log);
  return s;
}

// Builds the program for a shader kind at its first use and keeps it. The id stays 0 when a stage
// does not compile or link, so the caller has to check it before drawing.
Program& ProgramFor(int kind, bool gles) {
  Program& p = Gl().programs[kind];
  if (p.tried) return p;
  p.tried = true;
  auto k = static_cast<ShaderKind>(kind);
  GLuint v = Compile(GL_VERTEX_SHADER, detail::MeshVertexSource(k, gles));
  GLuint f = Compile(GL_FRAGMENT_SHADER, detail::MeshFragmentSource(k, gles));
  if (!v || !f) {
    // One stage may have compiled although the other failed; no program will own it, so it is
    // deleted here.
    if (v) glDeleteShader(v);
    if (f) glDeleteShader(f);
    return p;
  }
  std::string log;
  p.id = detail::LinkProgram(v, f, log);
  if (!p.id) {
    Log::Error("render: off-screen shader {} does not link", kind);
    return p;
  }
  p.Locate();
  return p;
}

// Keeps one frame buffer and allocates it anew when the requested size differs from the last one,
// so repeated renders of one size reuse it while alternating sizes reallocate each time.
bool EnsureTarget(int w, int h) {
  State& s = Gl();
  if (s.fbo && s.width == w && s.height == h) return true;
  const bool complete = detail::AllocateFrameBuffer(s.fbo, s.colorRb, s.depthRb, w, h);
  s.width = w;
  s.height = h;
  if (!complete) {
    Log::Error("render: the {}x{} off-screen frame buffer is incomplete", w, h);
    // Forget the size, so that the next request allocates again and does not take the incomplete
    // buffer for a match.
    s.width = s.height = 0;
    return false;
  }
  return true;
}

// A GL copy of a material's texture for this render only (previews are rare; nothing is cached).
GLuint UploadTexture(const Texture& t) {
  // The caller owns the returned name and deletes it. The texture is bound on whichever unit is
  // active, so DrawItem selects unit 0 before calling.
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               t.pixels32().data());
  detail::SetSampling(t.filterMode, t.wrapMode, false);
  return name;
}

// The GL state the off-screen pass changes, put back when it ends.
struct SavedState {
  GLint drawFbo = 0, readFbo = 0, viewport[4] = {0, 0, 0, 0}, program = 0, vao = 0, activeTexture = 0,
        texture = 0, arrayBuffer = 0, blendSrcRgb = 0, blendDstRgb = 0, blendSrcAlpha = 0, blendDstAlpha = 0;
  GLboolean depthTest = GL_FALSE, blend = GL_FALSE, cull = GL_FALSE, scissor = GL_FALSE, depthMask = GL_TRUE;
  GLfloat clear[4] = {0, 0, 0, 0};

  // Has to run with the device's context current and before the pass changes anything; the
  // destructor then restores the state on each way out of the caller's scope.
  SavedState() {
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFbo);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    // A 2D texture binding belongs to a unit. The caller's active unit is recorded first, then
    // unit 0, the one this pass draws with, is selected to read its binding.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &blendDstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstAlpha);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    depthTest = glIsEnabled(GL_DEPTH_TEST);
    blend = glIsEnabled(GL_BLEND);
    cull = glIsEnabled(GL_CULL_FACE);
    scissor = glIsEnabled(GL_SCISSOR_TEST);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  }
  ~SavedState() {
    auto set = [](GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); };
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFbo));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFbo));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glUseProgram(static_cast<GLuint>(program));
    // The index buffer binding is part of the vertex array, so it returns with this call; the
    // GL_ARRAY_BUFFER binding is not, and is restored separately below.
    glBindVertexArray(static_cast<GLuint>(vao));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glActiveTexture(static_cast<GLenum>(activeTexture));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    glBlendFuncSeparate(static_cast<GLenum>(blendSrcRgb), static_cast<GLenum>(blendDstRgb),
                        static_cast<GLenum>(blendSrcAlpha), static_cast<GLenum>(blendDstAlpha));
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    set(GL_DEPTH_TEST, depthTest);
    set(GL_BLEND, blend);
    set(GL_CULL_FACE, cull);
    set(GL_SCISSOR_TEST, scissor);
    glDepthMask(depthMask);
  }
};

// Uploads the mesh into the shared buffers, sets the state the material asks for and draws it into
// the bound frame buffer. An item with no vertices, no whole triangle, no shader, an index out of
// range or a program that failed to build is left out, and the others still draw.
void DrawItem(const OffscreenItem& item, const OffscreenView& view, bool gles, float time) {
  const Mesh& mesh = *item.mesh;
  const Material& mat = *item.material;
  const size_t n = mesh.vertices().size();
  const std::vector<int>& tris = mesh.triangles();
  // Whole triangles only: 7 indices give 7 - 7 % 3 = 6.
  const size_t indexCount = tris.size() - tris.size() % 3;
  if (n == 0 || indexCount == 0 || !mat.shader()) return;
  if (!detail::IndicesInRange(mesh.name, tris, indexCount, n)) return;
  const int kind = mat.shader()->index();
  if (kind < 0 || kind >= kKinds) return;
  Program& p = ProgramFor(kind, gles);
  if (!p.id) return;
  State& s = Gl();

  // One buffer, the channels one after another: positions, then each optional channel that is complete.
  const bool hasNormal = mesh.normals().size() == n, hasUv = mesh.uv().size() == n,
             hasColor = mesh.colors().size() == n;
  // With 12-byte positions and normals and 8-byte uvs, 100 vertices without colours take 1200 +
  // 1200 + 800 + 0 = 3200 bytes, and the channels start at 0, 1200 and 2400.
  const size_t posBytes = n * sizeof(Vector3), nrmBytes = hasNormal ? n * sizeof(Vector3) : 0,
               uvBytes = hasUv ? n * sizeof(Vector2) : 0, colBytes = hasColor ? n * sizeof(Color) : 0;
  glBindVertexArray(s.vao);
  glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(posBytes + nrmBytes + uvBytes + colBytes), nullptr,
               GL_STREAM_DRAW);
  size_t off = 0;
  // Appends one channel at the running offset. An absent channel must be switched off explicitly,
  // because the vertex array is shared and the item before may have left that location enabled.
  auto channel = [&](GLuint location, GLint size, const void* data, size_t bytes) {
    if (bytes == 0) {
      glDisableVertexAttribArray(location);
      return;
    }
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(off), static_cast<GLsizeiptr>(bytes), data);
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<void*>(off));
    off += bytes;
  };
  channel(detail::kPosition, 3, mesh.vertices().data(), posBytes);
  channel(detail::kNormal, 3, mesh.normals().data(), nrmBytes);
  channel(detail::kUv, 2, mesh.uv().data(), uvBytes);
  channel(detail::kColor, 4, mesh.colors().data(), colBytes);
  // A disabled array makes GL use one constant value for all vertices: a normal pointing up, uv
  // zero, and white, which leaves the tint unchanged.
  if (!hasNormal) glVertexAttrib3f(detail::kNormal, 0, 1, 0);
  if (!hasUv) glVertexAttrib2f(detail::kUv, 0, 0);
  if (!hasColor) glVertexAttrib4f(detail::kColor, 1, 1, 1, 1);
  // The programs take the model matrix per instance; here it is one constant value.
  for (int c = 0; c < 4; ++c) {
    glDisableVertexAttribArray(static_cast<GLuint>(detail::kModel0 + c));
    glVertexAttrib4fv(static_cast<GLuint>(detail::kModel0 + c), &item.model[c][0]);
  }
  // The inverse transpose keeps normals perpendicular under uneven scale: a model scaled by (2, 1,
  // 1) scales normals by (0.5, 1, 1).
  const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(item.model)));
  for (int c = 0; c < 3; ++c) {
    glDisableVertexAttribArray(static_cast<GLuint>(detail::kNormalMatrix0 + c));
    glVertexAttrib3fv(static_cast<GLuint>(detail::kNormalMatrix0 + c), &nm[c][0]);
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCount * sizeof(int)), tris.data(),
               GL_STREAM_DRAW);

  const RenderQueue q = mat.renderQueue();
  if (q == RenderQueue::Opaque) {
    glDisable(GL_BLEND);
  } else {
    glEnable(GL_BLEND);
    detail::SetBlendFunc(q == RenderQueue::Additive);
  }
  // Blended items are still tested against the depth of opaque ones but write none, so they do not
  // hide each other.
  glDepthMask(q == RenderQueue::Opaque ? GL_TRUE : GL_FALSE);
  const bool particle = kind == static_cast<int>(ShaderKind::ParticleAlpha) ||
                        kind == static_cast<int>(ShaderKind::ParticleAdditive);
  if (view.cullBackFaces && !particle) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
  } else {
    glDisable(GL_CULL_FACE);
  }

  glUseProgram(p.id);
  glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, &view.viewProjection[0][0]);
  glUniform3fv(p.cameraPos, 1, &view.cameraPosition[0]);
  glUniform3f(p.ambient, view.ambient.r, view.ambient.g, view.ambient.b);
  glUniform1f(p.time, time);
  glUniform1i(p.mainTex, 0);
  // The location is negative in a program without this uniform, so unlit kinds skip the light
  // setup.
  if (p.lightCount >= 0) {
    Vector3 dirs[4], cols[4];
    int count = 0;
    for (const OffscreenLight& l : view.lights) {
      // The shader arrays hold four lights; those after the fourth in the list are ignored.
      if (count == 4) break;
      dirs[count] = math::Normalized(l.direction);
      cols[count] = Vector3(l.color);
      ++count;
    }
    glUniform1i(p.lightCount, count);
    if (count) {
      glUniform3fv(p.lightDir, count, &dirs[0][0]);
      glUniform3fv(p.lightColor, count, &cols[0][0]);
    }
  }
  detail::SetMaterialUniforms(p, mat);
  glActiveTexture(GL_TEXTURE0);
  GLuint texture = mat.mainTexture() ? UploadTexture(*mat.mainTexture()) : s.white;
  glBindTexture(GL_TEXTURE_2D, texture);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_INT, nullptr);
  // Only the temporary upload is deleted; the white texture is kept for later items and renders.
  if (texture != s.white) glDeleteTextures(1, &texture);
}

}  // namespace

// `orthographicSize` is half the height of the visible box: size 5 with aspect 2 shows an area 20
// wide and 10 high.
Matrix4 OrthographicViewProjection(const Vector3& position, const Quaternion& rotation,
                                   float orthographicSize, float aspect, float nearClip, float farClip) {
  // Keeps near above zero and far beyond near, since the projection divides by their difference: 0
  // and 0 become 0.0001 and 0.0011.
  const float n = std::max(nearClip, 1e-4f);
  const float f = std::max(farClip, n + 1e-3f);
  const float h = orthographicSize, w = orthographicSize * aspect;
  const Matrix4 view = glm::inverse(glm::translate(Matrix4(1.0f), position) * glm::mat4_cast(rotation));
  // Applied right to left: world to camera space, z mirrored, then projected. A point 5 ahead has
  // z = 5, becomes -5, and so lies between near and far.
  return glm::ortho(-w, w, -h, h, n, f) * kFlipZ * view;
}

bool RenderToTexture(Texture& target, const OffscreenView& view, const std::vector<OffscreenItem>& items) {
  auto* window = static_cast<SDL_Window*>(NativeWindow());
  auto context = static_cast<SDL_GLContext>(NativeGLContext());
  if (!window || !context) return false;
  if (SDL_GL_GetCurrentContext() != context) SDL_GL_MakeCurrent(window, context);
  State& s = Gl();
  const uint32_t generation = detail::LiveDeviceGeneration();
  if (s.generation != generation) {
    // The old names are dropped without glDelete calls, because in the new context the same
    // numbers may belong to other objects.
    s = State{};  // the objects of an earlier context died with it
    s.generation = generation;
  }
  const bool gles = IsGLES();
  // Made before the first object is created, as creating buffers and textures changes bindings
  // too, and the early return below has to restore them.
  SavedState saved;
  if (!s.vao) {
    glGenVertexArrays(1, &s.vao);
    glGenBuffers(1, &s.vbo);
    glGenBuffers(1, &s.ibo);
    s.white = detail::CreateWhiteTexture();
  }
  const int w = target.width(), h = target.height();
  if (!EnsureTarget(w, h)) return false;
  glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
  glViewport(0, 0, w, h);
  // glClear obeys the scissor box and the depth mask, so both are reset first or parts of the
  // earlier picture could remain.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClearColor(view.clearColor.r, view.clearColor.g, view.clearColor.b, view.clearColor.a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);

  const float time = Engine::Exists() ? Time::time() : 0.0f;
  // Opaque items go first, so that their depth hides blended ones behind them. Within a queue the
  // items keep the order of the list; nothing is sorted by distance here.
  for (RenderQueue queue : {RenderQueue::Opaque, RenderQueue::Transparent, RenderQueue::Additive}) {
    for (const OffscreenItem& item : items) {
      if (!item.mesh || !item.material || item.material->renderQueue() != queue) continue;
      DrawItem(item, view, gles, time);
    }
  }

  glBindFramebuffer(GL_READ_FRAMEBUFFER, s.fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, target.mutablePixels32().data());
  target.Apply(false);
  return true;
}

}  // namespace engine::render
