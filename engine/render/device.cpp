// The GL back end: SDL2 window and context, GPU copies of meshes and textures, the per-camera passes with
// instanced batches, particle batches, the 2D lists, the scaled final blit and frame read-back.
#include "engine/render/device.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/gl_util.h"
#include "engine/render/render_system.h"
#include "engine/render/shaders.h"

namespace engine::render {

using detail::ShaderKind;

// ---------------------------------------------------------------------------------------------------------------
// Release queue: GPU copies die with their Mesh/Texture on any thread; the device frees them on the main
// thread.

namespace {
struct ReleaseQueue {
  std::mutex mutex;
  uint32_t generation = 0;  // of the live device; 0 when there is none
  std::vector<uint32_t> textures, meshes;
};
ReleaseQueue& Releases() {
  static auto* q = new ReleaseQueue();  // never destroyed: meshes held in statics die after everything else
  return *q;
}
uint32_t gGenerationCounter = 0;

// Slots of the live device only: a copy made by an earlier device died with its context.
void Enqueue(std::vector<uint32_t> ReleaseQueue::*list, uint32_t slot, uint32_t generation) {
  if (slot == 0) return;
  auto& q = Releases();
  std::lock_guard lock(q.mutex);
  if (generation == q.generation && q.generation != 0) (q.*list).push_back(slot);
}

// A device starts (generation) or ends (0): whatever was queued before is dropped.
void ResetReleases(uint32_t generation) {
  auto& q = Releases();
  std::lock_guard lock(q.mutex);
  q.generation = generation;
  q.textures.clear();
  q.meshes.clear();
}
}  // namespace

namespace detail {
void ReleaseGpuTexture(uint32_t slot, uint32_t generation) {
  Enqueue(&ReleaseQueue::textures, slot, generation);
}
void ReleaseGpuMesh(uint32_t slot, uint32_t generation) {
  Enqueue(&ReleaseQueue::meshes, slot, generation);
}
uint32_t LiveDeviceGeneration() {
  auto& q = Releases();
  std::lock_guard lock(q.mutex);
  return q.generation;
}
}  // namespace detail

// ---------------------------------------------------------------------------------------------------------------

namespace {

struct Program : detail::GlProgram {
  uint64_t passStamp = 0;  // the camera pass whose frame uniforms are set
};

// A mesh's vertex array reads its vertices and its own instance buffer, both bound once when it is made. The
// GL driver builds its vertex code for the layout a vertex array has; re-pointing the instance attributes at
// each draw changes how it lays that array out after a few draws (a new build of known code in the middle of
// play, a frame of a quarter second on software GL).
struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0, instanceVbo = 0;
  GLsizeiptr vboBytes = 0, iboBytes = 0, instanceBytes = 0;
  uint64_t version = 0;
  GLsizei indexCount = 0;
  bool valid = false;
  bool used = false;
};

void DeleteGpuMesh(GpuMesh& m) {
  if (m.vao) glDeleteVertexArrays(1, &m.vao);
  if (m.vbo) glDeleteBuffers(1, &m.vbo);
  if (m.ibo) glDeleteBuffers(1, &m.ibo);
  if (m.instanceVbo) glDeleteBuffers(1, &m.instanceVbo);
}

struct GpuTexture {
  GLuint name = 0;
  uint64_t version = 0;
  int width = 0, height = 0;
  FilterMode filter = FilterMode::Bilinear;
  TextureWrapMode wrap = TextureWrapMode::Repeat;
  bool mips = false;
  bool alphaOnly = false;
  bool used = false;
};

// 28 floats per instance: the model matrix and the normal matrix (three columns).
struct InstanceData {
  float model[16];
  float normal[12];
};

// The one vertex layout of every mesh: a channel the mesh lacks holds its default (normal up, uv 0, white).
// With one layout the driver's vertex code is one build per program, which the load's warm-up makes.
struct MeshVertex {
  float position[3];
  float normal[3];
  float uv[2];
  uint8_t color[4];
};
static_assert(sizeof(MeshVertex) == 36);

struct ParticleVertex {
  float x, y, z;
  float u, v;
  uint8_t r, g, b, a;
};

struct DrawItem {
  const Material* material;
  const Mesh* mesh;
  Matrix4 model;
  float distance;
  int sortingOrder;
  int layer;
};

struct Batch {
  const Material* material;
  const Mesh* mesh;
  uint32_t firstInstance;
  uint32_t instanceCount;
  int layer;
};

struct ParticleBatch {
  const Material* material;
  uint32_t firstQuad;
  uint32_t quadCount;
  int layer;
  int level;  // the one mip level its quads sample, or -1 to choose per pixel
};

struct Plane {
  Vector4 p;
};

// The four corners of a particle quad around `pos`, in the order the quad indices draw them, with `colour`;
// only the part of it that shows texture coordinates uvMin..uvMax (the rest reads alpha 0).
void AppendQuad(std::vector<ParticleVertex>& out, const Vector3& pos, const Vector3& right, const Vector3& up,
                ParticleVertex colour, Vector2 uvMin = Vector2(0.0f), Vector2 uvMax = Vector2(1.0f)) {
  const Vector3 r0 = right * (2.0f * uvMin.x - 1.0f), r1 = right * (2.0f * uvMax.x - 1.0f);
  const Vector3 u0 = up * (2.0f * uvMin.y - 1.0f), u1 = up * (2.0f * uvMax.y - 1.0f);
  const Vector3 corners[4] = {pos + r0 + u0, pos + r0 + u1, pos + r1 + u1, pos + r1 + u0};
  const Vector2 uvs[4] = {uvMin, {uvMin.x, uvMax.y}, uvMax, {uvMax.x, uvMin.y}};
  for (int k = 0; k < 4; ++k) {
    colour.x = corners[k].x;
    colour.y = corners[k].y;
    colour.z = corners[k].z;
    colour.u = uvs[k].x;
    colour.v = uvs[k].y;
    out.push_back(colour);
  }
}

constexpr int kTrimLevels = 16;

uint8_t ToByte(float v) {
  return static_cast<uint8_t>(std::lround(math::Clamp01(v) * 255.0f));
}

bool SphereVisible(const Plane (&planes)[6], const Vector3& c, float r) {
  for (const Plane& pl : planes) {
    if (glm::dot(Vector3(pl.p), c) + pl.p.w < -r) return false;
  }
  return true;
}

// The mip level a bilinear, mipmapped texture is sampled at where one screen pixel spans `rho` texels (the
// nearest level, rounding halves down), clamped to the texture's levels.
int MipLevelFor(float rho, int width, int height) {
  if (!(rho > 1.4142135f)) return 0;  // a level of detail up to 0.5 reads the base level
  const float lod = std::log2(rho);
  int level = static_cast<int>(std::ceil(lod + 0.5f)) - 1;
  const int top = static_cast<int>(std::floor(std::log2(static_cast<float>(std::max({width, height, 1})))));
  return std::clamp(level, 0, top);
}

void ExtractPlanes(const Matrix4& m, Plane (&out)[6]) {
  // Rows of the clip matrix (glm is column-major: m[col][row]).
  Vector4 r0(m[0][0], m[1][0], m[2][0], m[3][0]), r1(m[0][1], m[1][1], m[2][1], m[3][1]),
      r2(m[0][2], m[1][2], m[2][2], m[3][2]), r3(m[0][3], m[1][3], m[2][3], m[3][3]);
  Vector4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  for (int i = 0; i < 6; ++i) {
    float len = glm::length(Vector3(p[i]));
    out[i].p = len > 0 ? p[i] / len : p[i];
  }
}

GLuint Compile(GLenum type, const std::string& src, const char* what) {
  std::string log;
  GLuint s = detail::CompileShader(type, src, log);
  if (!s) {
    Log::Error("render: {} {} shader does not compile: {}", what,
               type == GL_VERTEX_SHADER ? "vertex" : "fragment", log);
  }
  return s;
}

Program Link(const std::string& vs, const std::string& fs, const char* what) {
  Program p;
  GLuint v = Compile(GL_VERTEX_SHADER, vs, what), f = Compile(GL_FRAGMENT_SHADER, fs, what);
  if (!v || !f) {
    if (v) glDeleteShader(v);
    if (f) glDeleteShader(f);
    return p;
  }
  std::string log;
  p.id = detail::LinkProgram(v, f, log);
  if (!p.id) {
    Log::Error("render: {} shader does not link: {}", what, log);
    return p;
  }
  p.Locate();
  return p;
}

// Growable GL buffer refilled every frame.
struct StreamBuffer {
  GLuint id = 0;
  GLenum target = GL_ARRAY_BUFFER;
  GLsizeiptr capacity = 0;
  void Upload(const void* data, size_t bytes) {
    if (!id) glGenBuffers(1, &id);
    glBindBuffer(target, id);
    auto need = static_cast<GLsizeiptr>(bytes);
    if (need > capacity) {
      capacity = std::max<GLsizeiptr>(need, capacity * 2);
      glBufferData(target, capacity, nullptr, GL_STREAM_DRAW);
    } else {
      glBufferData(target, capacity, nullptr,
                   GL_STREAM_DRAW);  // orphan: no stall on the previous frame's draws
    }
    if (bytes) glBufferSubData(target, 0, need, data);
  }
  void Release() {
    if (id) glDeleteBuffers(1, &id);
    id = 0;
    capacity = 0;
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------------------------

struct Device::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  uint32_t generation = 0;
  bool fullScreen = false;
  bool toggleRequested = false;
  bool gles = false;

  Program programs[static_cast<int>(ShaderKind::Count)];
  Program ui;
  GLuint whiteTexture = 0;

  std::vector<GpuMesh> meshes;
  std::vector<uint32_t> freeMeshes;
  std::vector<GpuTexture> textures;
  std::vector<uint32_t> freeTextures;

  GLuint fbo = 0, colorRb = 0, depthRb = 0;
  int fboWidth = 0, fboHeight = 0;
  bool frameDrawn = false;
  // Drawing straight into the window saves copying every frame into it when the render size is the window's.
  bool drawToWindow = false;
  GLuint target = 0;           // the frame buffer this frame is drawn into: fbo, or 0 for the window
  bool lastInWindow = false;   // the last frame went straight into the window's back buffer
  bool presentPending = false;  // drawn and not yet shown: the back buffer still holds it
  int lastWidth = 0, lastHeight = 0;
  bool warnedLateRead = false;
  bool offscreenSurface = false;  // SDL's off-screen driver: the "window" is a pbuffer

  StreamBuffer particleVerts;
  GLuint particleVao = 0;
  GLuint quadIndices = 0;
  uint32_t quadIndexCapacity = 0;  // quads
  StreamBuffer uiVerts{0, GL_ARRAY_BUFFER, 0};
  StreamBuffer uiIndices{0, GL_ELEMENT_ARRAY_BUFFER, 0};
  GLuint uiVao = 0;

  // Per-frame scratch (kept to avoid allocations).
  std::vector<uint8_t> meshStaging;
  std::vector<DrawItem> opaque, transparent, additive;
  std::vector<DrawItem>& QueueOf(const Material& m) {
    switch (m.renderQueue()) {
      case RenderQueue::Opaque:
        return opaque;
      case RenderQueue::Transparent:
        return transparent;
      case RenderQueue::Additive:
        break;
    }
    return additive;
  }
  std::vector<Batch> batches;
  std::vector<InstanceData> instanceData;
  std::vector<ParticleVertex> particleData;
  std::vector<ParticleBatch> particleBatches;
  std::vector<int8_t> quadLevels;                // per quad of the material run being built
  std::vector<ParticleVertex> particleReorder;  // additive quads grouped by level
  // Samplers without mip filtering: a draw whose quads all read one mip level samples it as the base level,
  // which saves the software rasteriser the per-pixel level of detail at the same picture.
  GLuint levelSamplers[2] = {0, 0};  // repeat, clamp
  std::vector<std::pair<const ParticleSystem*, int>> systemScratch;  // with the registry index: a total order
  uint64_t passCounter = 0;
  int overlayWidth = 0, overlayHeight = 0;
  float viewportHeight = 1.0f;  // of the camera being drawn, pixels

  // Current GL state (avoids redundant calls).
  GLuint boundProgram = 0;
  int blendState = -1;  // 0 off, 1 alpha, 2 additive
  int depthWrite = -1;
  int cullState = -1;

  // Pass state.
  Matrix4 viewProj{1.0f};
  Vector3 cameraPos{0.0f};
  Vector3 cameraRight{1, 0, 0}, cameraUp{0, 1, 0}, cameraForward{0, 0, 1};
  FrameStats* stats = nullptr;

  static int SDLCALL EventWatch(void* self, SDL_Event* e);

  void ProcessReleases();
  // The GPU copy of `resource` in `slots`; a fresh one (a freed slot, or a new one at the end) when the
  // resource has none on this device yet.
  template <class Gpu, class Resource>
  Gpu& Slot(std::vector<Gpu>& slots, std::vector<uint32_t>& freeSlots, const Resource& resource);
  GpuMesh* Prepare(const Mesh& mesh);
  GLuint Prepare(const Texture* tex);
  void EnsureFbo(int w, int h);
  void EnsureQuadIndices(uint32_t quads);
  void SetBlend(int mode);
  void SetDepthWrite(bool on);
  void SetCull(bool on);
  void UseProgram(const Program& p);
  void SetFrameUniforms(Program& p, int layer, RenderSystem& rs);
  void SetMaterialUniforms(const Program& p, const Material& m);
  void RenderCamera(Camera& cam, RenderSystem& rs, int rw, int rh);
  // Draws `items` with the blending and depth writes of `queue`.
  void DrawItems(std::vector<DrawItem>& items, RenderQueue queue, RenderSystem& rs);
  void DrawParticles(RenderSystem& rs, const Camera& cam, bool additive);
  // Draws particleData as particleBatches say.
  void DrawParticleBatches(RenderSystem& rs);
  // Draws the list once into the bound frame buffer, each state as play would draw it, and clears it again.
  void WarmDrawStates(const RenderSystem::WarmUpList& list, RenderSystem& rs, int rw, int rh);
  // The GPU copy of `tex` when it is sampled bilinearly from mipmaps (where one level per draw can apply).
  const GpuTexture* LevelledTexture(const Texture* tex);
  // Binds texture unit 0 to read only `level` of `g` (-1: back to the texture's own sampling).
  void SampleLevel(const GpuTexture& g, int level);
  void EndSampleLevel(const GpuTexture& g, int level);
  void DrawList(const DrawList2D& list, int w, int h);
  void DrawListAndForgetState(RenderSystem& system, int w, int h);
  // Fills the instance buffer of `g` with `count` instances, growing it when they do not fit.
  void UploadInstances(GpuMesh& g, const InstanceData* data, uint32_t count);
};

int SDLCALL Device::Impl::EventWatch(void* self, SDL_Event* e) {
  auto* impl = static_cast<Impl*>(self);
  if (e->type == SDL_KEYDOWN && !e->key.repeat) {
    bool altEnter = (e->key.keysym.sym == SDLK_RETURN || e->key.keysym.sym == SDLK_KP_ENTER) &&
                    (e->key.keysym.mod & KMOD_ALT);
    if (altEnter || e->key.keysym.sym == SDLK_F11) impl->toggleRequested = true;
  }
  return 1;
}

std::unique_ptr<Device> Device::Create(const WindowOptions& options) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    Log::Error("render: cannot start SDL video: {}", SDL_GetError());
    return nullptr;
  }
  auto fail = [](const char* what) {
    Log::Error("render: {}: {}", what, SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  };
  SDL_GL_ResetAttributes();
  if (options.gles) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  } else {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  }
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // Without drawing into the window the scene goes into our own frame buffer, which has the depth.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, options.drawToWindow ? 24 : 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

  Uint32 flags = SDL_WINDOW_OPENGL;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
  if (options.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        std::max(options.width, 1), std::max(options.height, 1), flags);
  if (!window) return fail("cannot open a window");
  SDL_GLContext ctx = SDL_GL_CreateContext(window);
  if (!ctx) {
    SDL_DestroyWindow(window);
    return fail(options.gles ? "cannot create an OpenGL ES 3.0 context"
                             : "cannot create an OpenGL 3.3 core context");
  }
  SDL_GL_MakeCurrent(window, ctx);
  SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);

  std::unique_ptr<Device> d(new Device());
  d->options_ = options;
  d->gles_ = options.gles;
  d->impl_ = std::make_unique<Impl>();
  Impl& im = *d->impl_;
  im.window = window;
  im.context = ctx;
  im.gles = options.gles;
  im.fullScreen = options.fullScreen;
  const char* driver = SDL_GetCurrentVideoDriver();
  im.offscreenSurface = driver && std::strcmp(driver, "offscreen") == 0;
  if (options.drawToWindow) {
    int depthBits = 0;
    im.drawToWindow = SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depthBits) == 0 && depthBits >= 16;
    if (!im.drawToWindow) Log::Info("render: the window has no depth buffer; frames are drawn off-screen");
  }
  im.generation = ++gGenerationCounter;
  ResetReleases(im.generation);
  float ddpi = 0;
  int display = SDL_GetWindowDisplayIndex(window);
  if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 1.0f) d->dpi_ = ddpi;
  SDL_AddEventWatch(&Impl::EventWatch, &im);

  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  Log::Info("render: {} on {}", version ? version : "?", renderer ? renderer : "?");

  // Programs.
  static const char* kNames[] = {
      "Unlit/Texture",      "Unlit/Color", "Unlit/Transparent", "Lit", "Particles/Alpha Blended",
      "Particles/Additive", "Ocean"};
  for (int k = 0; k < static_cast<int>(ShaderKind::Count); ++k) {
    auto kind = static_cast<ShaderKind>(k);
    im.programs[k] =
        Link(detail::MeshVertexSource(kind, im.gles), detail::MeshFragmentSource(kind, im.gles), kNames[k]);
  }
  im.ui = Link(detail::UiVertexSource(im.gles), detail::UiFragmentSource(im.gles), "2D");
  // Every program is linked: the driver may drop its compiler's built-in functions (about 7 MB on Mesa).
  glReleaseShaderCompiler();

  im.whiteTexture = detail::CreateWhiteTexture();
  glGenSamplers(2, im.levelSamplers);
  for (int i = 0; i < 2; ++i) {
    const GLint wrap = i == 0 ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glSamplerParameteri(im.levelSamplers[i], GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(im.levelSamplers[i], GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(im.levelSamplers[i], GL_TEXTURE_WRAP_S, wrap);
    glSamplerParameteri(im.levelSamplers[i], GL_TEXTURE_WRAP_T, wrap);
  }

  // Particle and 2D vertex layouts.
  glGenVertexArrays(1, &im.particleVao);
  glBindVertexArray(im.particleVao);
  im.particleVerts.Upload(nullptr, 0);
  glEnableVertexAttribArray(detail::kPosition);
  glVertexAttribPointer(detail::kPosition, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), nullptr);
  glEnableVertexAttribArray(detail::kUv);
  glVertexAttribPointer(detail::kUv, 2, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                        reinterpret_cast<void*>(offsetof(ParticleVertex, u)));
  glEnableVertexAttribArray(detail::kColor);
  glVertexAttribPointer(detail::kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ParticleVertex),
                        reinterpret_cast<void*>(offsetof(ParticleVertex, r)));
  glGenVertexArrays(1, &im.uiVao);
  glBindVertexArray(im.uiVao);
  im.uiVerts.Upload(nullptr, 0);
  im.uiIndices.Upload(nullptr, 0);
  glEnableVertexAttribArray(detail::kPosition);
  glVertexAttribPointer(detail::kPosition, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D), nullptr);
  glEnableVertexAttribArray(detail::kUv);
  glVertexAttribPointer(detail::kUv, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D),
                        reinterpret_cast<void*>(offsetof(Vertex2D, uv)));
  glEnableVertexAttribArray(detail::kColor);
  glVertexAttribPointer(detail::kColor, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex2D),
                        reinterpret_cast<void*>(offsetof(Vertex2D, color)));
  glBindVertexArray(0);

  glFrontFace(GL_CW);  // clockwise front faces in the engine frame stay clockwise on screen (see render.h)
  glCullFace(GL_BACK);
  glDepthFunc(GL_LEQUAL);
  return d;
}

Device::~Device() {
  if (!impl_) return;
  Impl& im = *impl_;
  ResetReleases(0);
  SDL_DelEventWatch(&Impl::EventWatch, &im);
  SDL_GL_MakeCurrent(im.window, im.context);
  for (auto& m : im.meshes) DeleteGpuMesh(m);
  for (auto& t : im.textures) {
    if (t.name) glDeleteTextures(1, &t.name);
  }
  for (auto& p : im.programs) {
    if (p.id) glDeleteProgram(p.id);
  }
  if (im.ui.id) glDeleteProgram(im.ui.id);
  if (im.whiteTexture) glDeleteTextures(1, &im.whiteTexture);
  if (im.levelSamplers[0]) glDeleteSamplers(2, im.levelSamplers);
  if (im.fbo) glDeleteFramebuffers(1, &im.fbo);
  if (im.colorRb) glDeleteRenderbuffers(1, &im.colorRb);
  if (im.depthRb) glDeleteRenderbuffers(1, &im.depthRb);
  im.particleVerts.Release();
  im.uiVerts.Release();
  im.uiIndices.Release();
  if (im.quadIndices) glDeleteBuffers(1, &im.quadIndices);
  if (im.particleVao) glDeleteVertexArrays(1, &im.particleVao);
  if (im.uiVao) glDeleteVertexArrays(1, &im.uiVao);
  SDL_GL_DeleteContext(im.context);
  SDL_DestroyWindow(im.window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Device::PollEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT && Engine::Exists()) Engine::Current().Quit();
  }
}

int Device::drawableWidth() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return std::max(w, 1);
}

int Device::drawableHeight() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return std::max(h, 1);
}

void Device::SetFullScreen(bool fullScreen) {
  if (impl_->fullScreen == fullScreen) return;
  if (SDL_SetWindowFullscreen(impl_->window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Log::Warning("render: cannot switch full screen: {}", SDL_GetError());
    return;
  }
  impl_->fullScreen = fullScreen;
}

bool Device::fullScreen() const {
  return impl_->fullScreen;
}
bool Device::SetVSync(bool on) {
  if (!impl_ || !impl_->window) return false;
  SDL_GL_MakeCurrent(impl_->window, impl_->context);
  return SDL_GL_SetSwapInterval(on ? 1 : 0) == 0;
}

void* Device::window() const {
  return impl_->window;
}
void* Device::context() const {
  return impl_->context;
}

// ---------------------------------------------------------------------------------------------------------------
// Resources

void Device::Impl::ProcessReleases() {
  std::vector<uint32_t> tex, mesh;
  {
    auto& q = Releases();
    std::lock_guard lock(q.mutex);
    if (q.textures.empty() && q.meshes.empty()) return;
    tex.swap(q.textures);
    mesh.swap(q.meshes);
  }
  for (uint32_t slot : tex) {
    GpuTexture& t = textures[slot - 1];
    if (t.name) glDeleteTextures(1, &t.name);
    t = GpuTexture{};
    freeTextures.push_back(slot);
  }
  for (uint32_t slot : mesh) {
    GpuMesh& m = meshes[slot - 1];
    DeleteGpuMesh(m);
    m = GpuMesh{};
    freeMeshes.push_back(slot);
  }
}

template <class Gpu, class Resource>
Gpu& Device::Impl::Slot(std::vector<Gpu>& slots, std::vector<uint32_t>& freeSlots, const Resource& resource) {
  if (resource.gpuGeneration_ != generation || resource.gpuSlot_ == 0) {
    uint32_t slot;
    if (!freeSlots.empty()) {
      slot = freeSlots.back();
      freeSlots.pop_back();
    } else {
      slots.emplace_back();
      slot = static_cast<uint32_t>(slots.size());
    }
    resource.gpuSlot_ = slot;
    resource.gpuGeneration_ = generation;
    slots[slot - 1] = Gpu{};
    slots[slot - 1].used = true;
  }
  return slots[resource.gpuSlot_ - 1];
}

GpuMesh* Device::Impl::Prepare(const Mesh& mesh) {
  GpuMesh& g = Slot(meshes, freeMeshes, mesh);
  if (g.version == mesh.version()) return g.valid ? &g : nullptr;
  g.version = mesh.version();
  g.valid = false;

  const size_t n = mesh.vertices_.size();
  const auto& tris = mesh.triangles_;
  size_t indexCount = tris.size() - tris.size() % 3;
  if (!detail::IndicesInRange(mesh.name, tris, indexCount, n)) return nullptr;
  if (n == 0 || indexCount == 0) return nullptr;
  const bool hasNormal = mesh.normals_.size() == n, hasUv = mesh.uv_.size() == n,
             hasColor = mesh.colors_.size() == n;

  // Dynamic meshes (trails, line meshes) come back every frame: their staging buffer is kept.
  std::vector<uint8_t>& data = meshStaging;
  data.resize(sizeof(MeshVertex) * n);
  for (size_t i = 0; i < n; ++i) {
    MeshVertex v;
    std::memcpy(v.position, &mesh.vertices_[i], sizeof v.position);
    const Vector3 normal = hasNormal ? mesh.normals_[i] : Vector3(0, 1, 0);
    std::memcpy(v.normal, &normal, sizeof v.normal);
    const Vector2 uv = hasUv ? mesh.uv_[i] : Vector2(0, 0);
    std::memcpy(v.uv, &uv, sizeof v.uv);
    const Color c = hasColor ? mesh.colors_[i] : Color(1, 1, 1, 1);
    v.color[0] = ToByte(c.r);
    v.color[1] = ToByte(c.g);
    v.color[2] = ToByte(c.b);
    v.color[3] = ToByte(c.a);
    std::memcpy(data.data() + i * sizeof(MeshVertex), &v, sizeof v);
  }
  const bool fresh = !g.vao;
  if (fresh) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glGenBuffers(1, &g.instanceVbo);
  }
  glBindVertexArray(g.vao);
  GLenum usage = mesh.isDynamic() ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  auto vbytes = static_cast<GLsizeiptr>(data.size());
  if (vbytes > g.vboBytes || !mesh.isDynamic()) {
    glBufferData(GL_ARRAY_BUFFER, vbytes, data.data(), usage);
    g.vboBytes = vbytes;
  } else {
    glBufferSubData(GL_ARRAY_BUFFER, 0, vbytes, data.data());
  }
  // A large static mesh (the sea) is uploaded once: its staging memory goes back.
  if (!mesh.isDynamic() && data.capacity() > (1u << 20)) std::vector<uint8_t>().swap(data);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  auto ibytes = static_cast<GLsizeiptr>(indexCount * sizeof(int));
  if (ibytes > g.iboBytes || !mesh.isDynamic()) {
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, ibytes, tris.data(), usage);
    g.iboBytes = ibytes;
  } else {
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, ibytes, tris.data());
  }
  if (fresh) {
    // The layout is set once: a new upload changes the buffers' contents, never where the array reads them.
    const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
    auto at = [](size_t offset) { return reinterpret_cast<void*>(offset); };
    glEnableVertexAttribArray(detail::kPosition);
    glVertexAttribPointer(detail::kPosition, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(detail::kNormal);
    glVertexAttribPointer(detail::kNormal, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(detail::kUv);
    glVertexAttribPointer(detail::kUv, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshVertex, uv)));
    glEnableVertexAttribArray(detail::kColor);
    glVertexAttribPointer(detail::kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(MeshVertex, color)));
    glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
    // A matrix per instance, one attribute a column (columns 16 bytes apart).
    auto instanceMatrix = [&](int firstLocation, int columns, GLint rows, size_t offset) {
      for (int i = 0; i < columns; ++i) {
        const auto location = static_cast<GLuint>(firstLocation + i);
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, rows, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(sizeof(InstanceData)),
                              at(offset + static_cast<size_t>(i) * 16));
        glVertexAttribDivisor(location, 1);
      }
    };
    instanceMatrix(detail::kModel0, 4, 4, offsetof(InstanceData, model));
    instanceMatrix(detail::kNormalMatrix0, 3, 3, offsetof(InstanceData, normal));
    stats->vertexLayouts++;
  }
  glBindVertexArray(0);
  g.indexCount = static_cast<GLsizei>(indexCount);
  g.valid = true;
  return &g;
}

GLuint Device::Impl::Prepare(const Texture* tex) {
  if (!tex) return whiteTexture;
  GpuTexture& g = Slot(textures, freeTextures, *tex);
  bool sameSize =
      g.name && g.width == tex->width() && g.height == tex->height() && g.alphaOnly == tex->whiteWithAlpha;
  if (g.version != tex->version()) {
    if (!g.name) glGenTextures(1, &g.name);
    glBindTexture(GL_TEXTURE_2D, g.name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Which texels show at all, so that quads drawing the image can be trimmed to them; not for an image
    // sent again at its size (one painted or changed as it plays: the scan would cost every frame).
    const bool scan = !sameSize;
    int vis[4] = {tex->width(), tex->height(), -1, -1};
    auto see = [&](int x, int y) {
      vis[0] = std::min(vis[0], x);
      vis[1] = std::min(vis[1], y);
      vis[2] = std::max(vis[2], x);
      vis[3] = std::max(vis[3], y);
    };
    if (tex->whiteWithAlpha) {
      // One byte a texel, read back through a swizzle as (1, 1, 1, a): shaders see the same colours.
      std::vector<uint8_t> scratch;
      const uint8_t* alpha = tex->AlphaTexels(scratch);
      for (int y = 0, i = 0; scan && y < tex->height(); ++y)
        for (int x = 0; x < tex->width(); ++x, ++i)
          if (alpha[i]) see(x, y);
      if (sameSize) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, tex->width(), tex->height(), GL_RED, GL_UNSIGNED_BYTE, alpha);
      } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, tex->width(), tex->height(), 0, GL_RED, GL_UNSIGNED_BYTE, alpha);
        // One swizzle per channel: GL ES has no four-channel form.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
      }
    } else {
      const std::vector<Color32>& px = tex->pixels32();
      for (int y = 0, i = 0; scan && y < tex->height(); ++y)
        for (int x = 0; x < tex->width(); ++x, ++i)
          if (px[static_cast<size_t>(i)].a) see(x, y);
      if (sameSize) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, tex->width(), tex->height(), GL_RGBA, GL_UNSIGNED_BYTE,
                        px.data());
      } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex->width(), tex->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     px.data());
      }
    }
    if (scan) tex->SetVisibleTexels(vis[0], vis[1], vis[2], vis[3]);
    if (!tex->whiteWithAlpha && g.alphaOnly) {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_RED);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_GREEN);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_BLUE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ALPHA);
    }
    g.alphaOnly = tex->whiteWithAlpha;
    g.width = tex->width();
    g.height = tex->height();
    g.version = tex->version();
    g.mips = tex->mipmaps && tex->filterMode != FilterMode::Point;
    if (g.mips) glGenerateMipmap(GL_TEXTURE_2D);
    g.filter = tex->filterMode;
    g.wrap = tex->wrapMode;
    detail::SetSampling(tex->filterMode, tex->wrapMode, g.mips);
    tex->ReleasePixelsIfUnused();
  } else if (g.filter != tex->filterMode || g.wrap != tex->wrapMode) {
    // Sampling settings changed without new pixels.
    glBindTexture(GL_TEXTURE_2D, g.name);
    detail::SetSampling(tex->filterMode, tex->wrapMode, g.mips);
    g.filter = tex->filterMode;
    g.wrap = tex->wrapMode;
  }
  return g.name;
}

void Device::Impl::EnsureFbo(int w, int h) {
  if (fbo && fboWidth == w && fboHeight == h) return;
  if (!detail::AllocateFrameBuffer(fbo, colorRb, depthRb, w, h)) {
    Log::Error("render: the {}x{} frame buffer is incomplete", w, h);
  }
  fboWidth = w;
  fboHeight = h;
  frameDrawn = false;
}

void Device::Impl::EnsureQuadIndices(uint32_t quads) {
  if (quads <= quadIndexCapacity) return;
  uint32_t cap = std::max<uint32_t>(quads, std::max<uint32_t>(1024, quadIndexCapacity * 2));
  std::vector<uint32_t> idx(static_cast<size_t>(cap) * 6);
  for (uint32_t q = 0; q < cap; ++q) {
    // Corners 0..3 run clockwise as seen by the camera; culling is off for particles anyway.
    uint32_t b = q * 4;
    uint32_t* p = &idx[static_cast<size_t>(q) * 6];
    p[0] = b;
    p[1] = b + 1;
    p[2] = b + 2;
    p[3] = b;
    p[4] = b + 2;
    p[5] = b + 3;
  }
  if (!quadIndices) glGenBuffers(1, &quadIndices);
  glBindVertexArray(particleVao);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndices);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
  quadIndexCapacity = cap;
}

void Device::Impl::SetBlend(int mode) {
  if (blendState == mode) return;
  blendState = mode;
  if (mode == 0) {
    glDisable(GL_BLEND);
    return;
  }
  glEnable(GL_BLEND);
  detail::SetBlendFunc(mode == 2);
}

void Device::Impl::SetDepthWrite(bool on) {
  if (depthWrite == static_cast<int>(on)) return;
  depthWrite = on;
  glDepthMask(on ? GL_TRUE : GL_FALSE);
}

void Device::Impl::SetCull(bool on) {
  if (cullState == static_cast<int>(on)) return;
  cullState = on;
  if (on) {
    glEnable(GL_CULL_FACE);
  } else {
    glDisable(GL_CULL_FACE);
  }
}

void Device::Impl::UseProgram(const Program& p) {
  if (boundProgram == p.id) return;
  boundProgram = p.id;
  glUseProgram(p.id);
}

// The haze as the shaders take it: (start, 1 / (end - start), density); a zero density turns it off.
void SetHazeUniforms(const detail::GlProgram& p) {
  if (p.fog < 0) return;
  const float start = RenderSettings::fogStartDistance(), end = RenderSettings::fogEndDistance();
  const bool on = RenderSettings::fog() && end > start;
  glUniform4f(p.fog, start, on ? 1.0f / (end - start) : 0.0f, on ? RenderSettings::fogDensity() : 0.0f, 0.0f);
  const Color c = RenderSettings::fogColor();
  glUniform3f(p.fogColor, c.r, c.g, c.b);
}

void Device::Impl::SetFrameUniforms(Program& p, int layer, RenderSystem& rs) {
  if (p.passStamp != passCounter) {
    p.passStamp = passCounter;
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, &viewProj[0][0]);
    glUniform3fv(p.cameraPos, 1, &cameraPos[0]);
    Color amb = RenderSettings::ambientLight() * RenderSettings::ambientIntensity();
    glUniform3f(p.ambient, amb.r, amb.g, amb.b);
    glUniform1f(p.time, Time::time());
    glUniform1i(p.mainTex, 0);
    SetHazeUniforms(p);
  }
  if (p.lightCount < 0) return;
  // Lights by layer: the few lights of a scene are gathered per batch.
  Vector3 dirs[4], cols[4];
  int n = 0;
  for (Light* l : rs.lights()) {
    if (n == 4) break;
    if (!(l->cullingMask & (1u << (layer & 31)))) continue;
    dirs[n] = math::Normalized(l->direction());
    cols[n] = Vector3(l->color) * l->intensity;
    ++n;
  }
  glUniform1i(p.lightCount, n);
  if (n) {
    glUniform3fv(p.lightDir, n, &dirs[0][0]);
    glUniform3fv(p.lightColor, n, &cols[0][0]);
  }
}

void Device::Impl::SetMaterialUniforms(const Program& p, const Material& m) {
  detail::SetMaterialUniforms(p, m);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, Prepare(m.mainTexture().get()));
}

void Device::Impl::UploadInstances(GpuMesh& g, const InstanceData* data, uint32_t count) {
  glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
  const auto bytes = static_cast<GLsizeiptr>(count * sizeof(InstanceData));
  if (bytes > g.instanceBytes) {
    // The same buffer object with more storage: the vertex array still reads it where it did.
    g.instanceBytes = std::max(bytes, g.instanceBytes * 2);
    glBufferData(GL_ARRAY_BUFFER, g.instanceBytes, nullptr, GL_DYNAMIC_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, data);
}

namespace {
bool ShaderCullsBackFaces(ShaderKind k) {
  return k != ShaderKind::ParticleAlpha && k != ShaderKind::ParticleAdditive;
}
}  // namespace

const GpuTexture* Device::Impl::LevelledTexture(const Texture* tex) {
  if (!tex || tex->gpuGeneration_ != generation || tex->gpuSlot_ == 0) return nullptr;
  const GpuTexture& g = textures[tex->gpuSlot_ - 1];
  return g.name && g.mips && g.filter == FilterMode::Bilinear ? &g : nullptr;
}

void Device::Impl::SampleLevel(const GpuTexture& g, int level) {
  if (level < 0) return;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, g.name);
  if (level > 0) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, level);
  glBindSampler(0, levelSamplers[g.wrap == TextureWrapMode::Clamp ? 1 : 0]);
}

void Device::Impl::EndSampleLevel(const GpuTexture& g, int level) {
  if (level < 0) return;
  glBindSampler(0, 0);
  if (level > 0) {
    glBindTexture(GL_TEXTURE_2D, g.name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  }
}

void Device::Impl::DrawItems(std::vector<DrawItem>& items, RenderQueue q, RenderSystem& rs) {
  // Group runs of equal (material, mesh) into instanced draws; the instance data of the run is contiguous.
  batches.clear();
  instanceData.clear();
  for (size_t i = 0; i < items.size();) {
    size_t j = i;
    while (j < items.size() && items[j].material == items[i].material && items[j].mesh == items[i].mesh) ++j;
    Batch b{items[i].material, items[i].mesh, static_cast<uint32_t>(instanceData.size()),
            static_cast<uint32_t>(j - i), items[i].layer};
    for (size_t k = i; k < j; ++k) {
      InstanceData d;
      std::memcpy(d.model, &items[k].model[0][0], sizeof d.model);
      glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(items[k].model)));
      for (int c = 0; c < 3; ++c) {
        d.normal[c * 4 + 0] = nm[c][0];
        d.normal[c * 4 + 1] = nm[c][1];
        d.normal[c * 4 + 2] = nm[c][2];
        d.normal[c * 4 + 3] = 0.0f;
      }
      instanceData.push_back(d);
    }
    batches.push_back(b);
    i = j;
  }
  if (batches.empty()) return;
  for (const Batch& b : batches) {
    GpuMesh* g = Prepare(*b.mesh);
    if (!g) continue;
    auto kind = static_cast<ShaderKind>(b.material->shader()->index());
    Program& p = programs[static_cast<int>(kind)];
    if (!p.id) continue;
    SetBlend(q == RenderQueue::Opaque ? 0 : (q == RenderQueue::Additive ? 2 : 1));
    SetDepthWrite(q == RenderQueue::Opaque);
    SetCull(ShaderCullsBackFaces(kind));
    UseProgram(p);
    SetFrameUniforms(p, b.layer, rs);
    SetMaterialUniforms(p, *b.material);
    glBindVertexArray(g->vao);
    UploadInstances(*g, &instanceData[b.firstInstance], b.instanceCount);
    glDrawElementsInstanced(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(b.instanceCount));
    stats->drawCalls++;
    stats->batches3D++;
    stats->triangles += static_cast<long long>(g->indexCount / 3) * b.instanceCount;
  }
  glBindVertexArray(0);
}

void Device::Impl::DrawParticles(RenderSystem& rs, const Camera& cam, bool additive) {
  // One batch per material (split by mip level where that pays): every system drawn with it goes into one
  // run of quads.
  particleData.clear();
  particleBatches.clear();
  const auto& systems = rs.particleSystems();
  const uint32_t mask = cam.cullingMask;
  systemScratch.clear();
  for (size_t i = 0; i < systems.size(); ++i) {
    const ParticleSystem* ps = systems[i];
    if (!ps->material || ps->particles().empty()) continue;
    if (!(mask & (1u << (ps->gameObject().layer & 31)))) continue;
    if ((ps->material->renderQueue() == RenderQueue::Additive) != additive) continue;
    systemScratch.emplace_back(ps, static_cast<int>(i));
  }
  std::sort(systemScratch.begin(), systemScratch.end(), [](const auto& a, const auto& b) {
    if (a.first->sortingOrder != b.first->sortingOrder) return a.first->sortingOrder < b.first->sortingOrder;
    if (a.first->material->id() != b.first->material->id())
      return a.first->material->id() < b.first->material->id();
    return a.second < b.second;
  });
  // Room for every quad at once, grown by doubling: the lists reach their high-water mark in a few steps.
  size_t quadsAtMost = 0;
  for (const auto& entry : systemScratch) quadsAtMost += entry.first->particles().size();
  auto room = [](auto& list, size_t n) {
    if (list.capacity() < n) list.reserve(std::max(n, list.capacity() * 2));
  };
  room(particleData, quadsAtMost * 4);
  room(particleReorder, quadsAtMost * 4);
  room(quadLevels, quadsAtMost);
  room(particleBatches, systemScratch.size() + 32);  // a material splits into a few levels at most
  // Pixels per world unit at clip w = 1, for the level of detail of each quad.
  const float pixelsPerUnit = cam.projectionMatrix()[1][1] * 0.5f * viewportHeight;
  for (size_t e = 0; e < systemScratch.size();) {
    const Material* mat = systemScratch[e].first->material.get();
    const uint32_t firstQuad = static_cast<uint32_t>(particleData.size() / 4);
    const Texture* tex = mat->mainTexture().get();
    Prepare(tex);  // uploads first: the level choice needs the GPU copy
    const GpuTexture* levelled = LevelledTexture(tex);
    const Vector2 texScale = glm::abs(mat->mainTextureScale());
    const float texelsU = levelled ? static_cast<float>(levelled->width) * texScale.x : 0.0f;
    const float texelsV = levelled ? static_cast<float>(levelled->height) * texScale.y : 0.0f;
    quadLevels.clear();
    // Quads trimmed to the part of the texture that shows at the levels they read (theirs and the next, for
    // the per-pixel path): fewer pixels, the same picture.
    const bool trimmable = tex && mat->mainTextureScale() == Vector2(1.0f) &&
                           mat->mainTextureOffset() == Vector2(0.0f) &&
                           (levelled || !tex->mipmaps || tex->filterMode == FilterMode::Point);
    Vector2 trimMin[kTrimLevels], trimMax[kTrimLevels];
    bool trimKnown[kTrimLevels] = {};
    bool trimValid[kTrimLevels] = {};
    auto trimFor = [&](int level) -> int {
      level = std::clamp(level, 0, kTrimLevels - 1);
      if (!trimKnown[level]) {
        trimKnown[level] = true;
        trimValid[level] = tex->VisibleUv(level, trimMin[level], trimMax[level]);
      }
      return trimValid[level] ? level : -1;
    };
    const int layer = systemScratch[e].first->gameObject().layer;
    for (; e < systemScratch.size() && systemScratch[e].first->material.get() == mat; ++e) {
      const ParticleSystem* ps = systemScratch[e].first;
      const bool local = ps->simulationSpace == ParticleSpace::Local;
      const Matrix4 toWorld = local ? ps->transform().localToWorldMatrix() : Matrix4(1.0f);
      for (const ParticleSystem::Particle& p : ps->particles()) {
        float t = p.age / p.lifetime;
        Color c = p.startColor * ps->colorOverLifetime.Evaluate(t);
        ParticleVertex v;
        v.a = ToByte(c.a);
        if (v.a == 0) continue;  // adds nothing, blended or added
        v.r = ToByte(c.r);
        v.g = ToByte(c.g);
        v.b = ToByte(c.b);
        float size = p.startSize * ps->sizeOverLifetime.Evaluate(t);
        Vector3 pos = local ? Vector3(toWorld * Vector4(p.position, 1.0f)) : p.position;
        Vector3 right, up;
        if (ps->lengthScale > 0.0f && glm::dot(p.velocity, p.velocity) > 1e-8f) {
          Vector3 vel = local ? Vector3(toWorld * Vector4(p.velocity, 0.0f)) : p.velocity;
          float speed = glm::length(vel);
          Vector3 axis = vel / speed;
          Vector3 side = math::Normalized(glm::cross(cameraForward, axis));
          if (glm::dot(side, side) < 0.5f) side = cameraRight;
          up = axis * (0.5f * (size + ps->lengthScale * speed));
          right = side * (0.5f * size);
        } else {
          float a = p.rotation * math::kDeg2Rad, ca = std::cos(a), sa = std::sin(a);
          right = (cameraRight * ca + cameraUp * sa) * (0.5f * size);
          up = (cameraUp * ca - cameraRight * sa) * (0.5f * size);
        }
        int level = 0;
        if (levelled) {
          // Texels per pixel along the quad's two sides, as the rasteriser would find them.
          const float w = glm::dot(Vector4(viewProj[0][3], viewProj[1][3], viewProj[2][3], viewProj[3][3]),
                                   Vector4(pos, 1.0f));
          const float perUnit = pixelsPerUnit / std::max(w, 1e-4f);
          const float su = 2.0f * glm::length(right) * perUnit, sv = 2.0f * glm::length(up) * perUnit;
          const float rho = std::max(texelsU / std::max(su, 1e-6f), texelsV / std::max(sv, 1e-6f));
          level = MipLevelFor(rho, levelled->width, levelled->height);
          quadLevels.push_back(static_cast<int8_t>(level));
        }
        const int trim = trimmable ? trimFor(levelled ? level + 1 : 0) : -1;
        if (trim >= 0) {
          AppendQuad(particleData, pos, right, up, v, trimMin[trim], trimMax[trim]);
        } else {
          AppendQuad(particleData, pos, right, up, v);
        }
      }
    }
    const uint32_t quads = static_cast<uint32_t>(particleData.size() / 4) - firstQuad;
    if (quads == 0) continue;
    if (!levelled) {
      particleBatches.push_back({mat, firstQuad, quads, layer, -1});
      continue;
    }
    if (additive) {
      // Added light does not depend on the order: one draw per level.
      int counts[32] = {};
      for (int8_t l : quadLevels) counts[l]++;
      uint32_t at[32];
      uint32_t next = 0;
      for (int l = 0; l < 32; ++l) {
        at[l] = next;
        if (counts[l]) particleBatches.push_back({mat, firstQuad + next, static_cast<uint32_t>(counts[l]), layer, l});
        next += static_cast<uint32_t>(counts[l]);
      }
      particleReorder.resize(static_cast<size_t>(quads) * 4);
      for (uint32_t q = 0; q < quads; ++q) {
        const ParticleVertex* from = &particleData[(static_cast<size_t>(firstQuad) + q) * 4];
        std::copy(from, from + 4, &particleReorder[static_cast<size_t>(at[quadLevels[q]]++) * 4]);
      }
      std::copy(particleReorder.begin(), particleReorder.end(), particleData.begin() + firstQuad * 4);
      continue;
    }
    // Blended quads keep their order: runs of one level, unless the levels alternate too often to pay.
    constexpr int kMaxRuns = 8;
    int runs = 1;
    for (uint32_t q = 1; q < quads; ++q) runs += quadLevels[q] != quadLevels[q - 1];
    if (runs > kMaxRuns) {
      particleBatches.push_back({mat, firstQuad, quads, layer, -1});
      continue;
    }
    for (uint32_t q = 0; q < quads;) {
      uint32_t r = q;
      while (r < quads && quadLevels[r] == quadLevels[q]) ++r;
      particleBatches.push_back({mat, firstQuad + q, r - q, layer, quadLevels[q]});
      q = r;
    }
  }
  DrawParticleBatches(rs);
}

void Device::Impl::DrawParticleBatches(RenderSystem& rs) {
  if (particleBatches.empty()) return;
  EnsureQuadIndices(static_cast<uint32_t>(particleData.size() / 4));
  glBindVertexArray(particleVao);
  particleVerts.Upload(particleData.data(), particleData.size() * sizeof(ParticleVertex));
  // The particle layout has no per-instance matrices: the generic values give identity.
  glVertexAttrib4f(detail::kModel0 + 0, 1, 0, 0, 0);
  glVertexAttrib4f(detail::kModel0 + 1, 0, 1, 0, 0);
  glVertexAttrib4f(detail::kModel0 + 2, 0, 0, 1, 0);
  glVertexAttrib4f(detail::kModel0 + 3, 0, 0, 0, 1);
  glVertexAttrib3f(detail::kNormalMatrix0 + 0, 1, 0, 0);
  glVertexAttrib3f(detail::kNormalMatrix0 + 1, 0, 1, 0);
  glVertexAttrib3f(detail::kNormalMatrix0 + 2, 0, 0, 1);
  glVertexAttrib3f(detail::kNormal, 0, 0, -1);
  for (const ParticleBatch& b : particleBatches) {
    auto kind = static_cast<ShaderKind>(b.material->shader()->index());
    Program& p = programs[static_cast<int>(kind)];
    if (!p.id) continue;
    RenderQueue q = b.material->renderQueue();
    SetBlend(q == RenderQueue::Additive ? 2 : 1);
    SetDepthWrite(false);
    SetCull(false);
    UseProgram(p);
    SetFrameUniforms(p, b.layer, rs);
    SetMaterialUniforms(p, *b.material);
    const GpuTexture* levelled = b.level >= 0 ? LevelledTexture(b.material->mainTexture().get()) : nullptr;
    if (levelled) SampleLevel(*levelled, b.level);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.quadCount * 6), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<uintptr_t>(b.firstQuad) * 6 * sizeof(uint32_t)));
    if (levelled) EndSampleLevel(*levelled, b.level);
    stats->drawCalls++;
    stats->particleDraws++;
    stats->particlesDrawn += static_cast<int>(b.quadCount);
    stats->triangles += 2LL * b.quadCount;
  }
  glBindVertexArray(0);
}

void Device::Impl::WarmDrawStates(const RenderSystem::WarmUpList& list, RenderSystem& rs, int rw, int rh) {
  FrameStats* frameStats = stats;
  FrameStats scratch;
  stats = &scratch;  // not part of the frame
  glViewport(0, 0, rw, rh);
  viewportHeight = static_cast<float>(rh);
  glEnable(GL_DEPTH_TEST);
  ++passCounter;
  // A view of its own down -z: each mesh, shrunk to a few pixels, sits in front of it. A draw covering few
  // pixels builds the same driver code as a large one.
  const float aspect = static_cast<float>(rw) / static_cast<float>(std::max(rh, 1));
  viewProj = glm::perspective(glm::radians(60.0f), aspect, 0.1f, 100.0f);
  cameraPos = Vector3(0.0f);
  cameraRight = Vector3(1, 0, 0);
  cameraUp = Vector3(0, 1, 0);
  cameraForward = Vector3(0, 0, -1);
  const Vector3 spot(0.0f, 0.0f, -10.0f);
  opaque.clear();
  transparent.clear();
  additive.clear();
  for (const auto& [material, mesh] : list.meshes) {
    const render::Bounds& b = mesh->bounds;
    const float radius = std::max(glm::length(b.extents), 1e-3f);
    const Matrix4 model = glm::translate(Matrix4(1.0f), spot) *
                          glm::scale(Matrix4(1.0f), Vector3(0.2f / radius)) *
                          glm::translate(Matrix4(1.0f), -b.center);
    DrawItem item{material.get(), mesh.get(), model, 10.0f, 0, 0};
    QueueOf(*material).push_back(item);
  }
  DrawItems(opaque, RenderQueue::Opaque, rs);
  // An opaque material turns see-through in play by moving to the transparent queue (a fade, a building
  // between the camera and the player): its blended state is built now too.
  DrawItems(opaque, RenderQueue::Transparent, rs);
  DrawItems(transparent, RenderQueue::Transparent, rs);
  DrawItems(additive, RenderQueue::Additive, rs);

  // Particles: one quad on every path a material can take in play, whether its systems are alive or not.
  particleData.clear();
  particleBatches.clear();
  auto quad = [&](const Material* mat, int layer, int level) {
    const uint32_t first = static_cast<uint32_t>(particleData.size() / 4);
    AppendQuad(particleData, spot, Vector3(0.1f, 0, 0), Vector3(0, 0.1f, 0), {0, 0, 0, 0, 0, 255, 255, 255, 255});
    particleBatches.push_back({mat, first, 1, layer, level});
  };
  for (const auto& [material, layer] : list.particles) {
    const Texture* tex = material->mainTexture().get();
    Prepare(tex);
    const GpuTexture* levelled = LevelledTexture(tex);
    const bool added = material->renderQueue() == RenderQueue::Additive;
    // Blended quads of many levels, and any quad of a texture without mips, sample per pixel.
    if (!levelled || !added) quad(material.get(), layer, -1);
    if (!levelled) continue;
    const int top = MipLevelFor(1e30f, levelled->width, levelled->height);
    for (int level = 0; level <= top; ++level) quad(material.get(), layer, level);
  }
  DrawParticleBatches(rs);

  // Nothing of it stays: the frame is cleared over it.
  SetDepthWrite(true);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  stats = frameStats;
  stats->warmUpDraws = scratch.drawCalls;
  stats->vertexLayouts += scratch.vertexLayouts;
}

void Device::Impl::RenderCamera(Camera& cam, RenderSystem& rs, int rw, int rh) {
  Vector4 r = cam.pixelRect();
  int x = static_cast<int>(std::lround(r.x)), y = static_cast<int>(std::lround(r.y));
  int w = static_cast<int>(std::lround(r.z)), h = static_cast<int>(std::lround(r.w));
  w = std::min(w, rw - x);
  h = std::min(h, rh - y);
  if (w <= 0 || h <= 0) return;
  glViewport(x, y, w, h);
  viewportHeight = static_cast<float>(h);
  if (cam.clearFlags != CameraClearFlags::Nothing) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
    SetDepthWrite(true);
    if (cam.clearFlags == CameraClearFlags::SolidColor) {
      const Color& c = cam.backgroundColor;
      glClearColor(c.r, c.g, c.b, c.a);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
      glClear(GL_DEPTH_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
  }
  ++passCounter;
  viewProj = cam.viewProjectionMatrix();
  const Transform& ct = cam.transform();
  cameraPos = ct.position();
  Quaternion rot = ct.rotation();
  cameraRight = rot * Vector3(1, 0, 0);
  cameraUp = rot * Vector3(0, 1, 0);
  cameraForward = rot * Vector3(0, 0, 1);
  Plane planes[6];
  ExtractPlanes(viewProj, planes);

  opaque.clear();
  transparent.clear();
  additive.clear();
  for (Renderer* rend : rs.renderers()) {
    auto* mr = dynamic_cast<MeshRenderer*>(rend);
    if (!mr) continue;
    const Material* mat = mr->sharedMaterial().get();
    if (!mat) continue;
    GameObject& go = mr->gameObject();
    if (!(cam.cullingMask & (1u << (go.layer & 31)))) continue;
    auto* filter = go.GetComponent<MeshFilter>();
    if (!filter || !filter->sharedMesh() || filter->sharedMesh()->vertexCount() == 0) continue;
    const Mesh* mesh = filter->sharedMesh().get();
    Matrix4 model = mr->transform().localToWorldMatrix();
    // Cull by the bounding sphere of the world box.
    const render::Bounds& lb = mesh->bounds;
    Vector3 c = Vector3(model * Vector4(lb.center, 1.0f));
    Vector3 e(0.0f);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) e[i] += std::fabs(model[j][i]) * lb.extents[j];
    }
    if (mat->shader()->index() == static_cast<int>(ShaderKind::Ocean))
      e.y += 2.0f;  // waves rise above the grid
    if (!SphereVisible(planes, c, glm::length(e))) continue;
    DrawItem item{mat, mesh, model, glm::dot(c - cameraPos, cameraForward), mr->sortingOrder, go.layer};
    QueueOf(*mat).push_back(item);
    stats->renderersVisible++;
  }
  auto byState = [](const DrawItem& a, const DrawItem& b) {
    int sa = a.material->shader()->index(), sb = b.material->shader()->index();
    if (sa != sb) return sa < sb;
    if (a.material->id() != b.material->id()) return a.material->id() < b.material->id();
    return a.mesh->id() < b.mesh->id();
  };
  std::sort(opaque.begin(), opaque.end(), byState);
  // Far to near; equal states next to each other merge into one batch.
  std::sort(transparent.begin(), transparent.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
    return a.distance > b.distance;
  });
  std::sort(additive.begin(), additive.end(), byState);

  glEnable(GL_DEPTH_TEST);
  DrawItems(opaque, RenderQueue::Opaque, rs);
  DrawItems(transparent, RenderQueue::Transparent, rs);
  DrawParticles(rs, cam, false);
  DrawItems(additive, RenderQueue::Additive, rs);
  DrawParticles(rs, cam, true);
  stats->cameras++;
}

namespace {
// The mip level every triangle of `c` reads (sprites drawn at their size or a steady fraction of it), or -1
// when they differ.
int OneLevel(const DrawList2D& list, const DrawList2D::Command& c, const GpuTexture& g) {
  const auto& vs = list.vertices();
  const auto& is = list.indices();
  const Vector2 texels(static_cast<float>(g.width), static_cast<float>(g.height));
  int level = -1;
  for (uint32_t k = c.firstIndex; k + 2 < c.firstIndex + c.indexCount; k += 3) {
    const Vertex2D &a = vs[is[k]], &b = vs[is[k + 1]], &d = vs[is[k + 2]];
    const Vector2 e1 = b.position - a.position, e2 = d.position - a.position;
    const float det = e1.x * e2.y - e2.x * e1.y;
    if (std::fabs(det) < 1e-6f) continue;  // covers no pixel
    const Vector2 t1 = (b.uv - a.uv) * texels, t2 = (d.uv - a.uv) * texels;
    // Texels per pixel along x and y: the texel offsets times the inverse of the pixel offsets.
    const Vector2 perX = (t1 * e2.y - t2 * e1.y) / det, perY = (t2 * e1.x - t1 * e2.x) / det;
    const int l = MipLevelFor(std::max(glm::length(perX), glm::length(perY)), g.width, g.height);
    if (level >= 0 && l != level) return -1;
    level = l;
  }
  return level;
}
}  // namespace

void Device::Impl::DrawList(const DrawList2D& list, int w, int h) {
  if (!ui.id || list.empty()) return;
  // An overlay's own back end may have changed any state: forget what we know.
  boundProgram = 0;
  blendState = depthWrite = cullState = -1;
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, w, h);
  glDisable(GL_DEPTH_TEST);
  SetCull(false);
  SetBlend(1);
  SetDepthWrite(false);
  UseProgram(ui);
  glUniform2f(ui.screen, static_cast<float>(w), static_cast<float>(h));
  glUniform1i(ui.mainTex, 0);
  glBindVertexArray(uiVao);
  uiVerts.Upload(list.vertices().data(), list.vertices().size() * sizeof(Vertex2D));
  uiIndices.Upload(list.indices().data(), list.indices().size() * sizeof(uint32_t));
  glActiveTexture(GL_TEXTURE0);
  for (const DrawList2D::Command& c : list.commands()) {
    if (c.scissor.enabled()) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(c.scissor.x, c.scissor.y, std::max(c.scissor.width, 0), std::max(c.scissor.height, 0));
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    glBindTexture(GL_TEXTURE_2D, Prepare(c.texture.get()));
    const GpuTexture* levelled = LevelledTexture(c.texture.get());
    const int level = levelled ? OneLevel(list, c, *levelled) : -1;
    if (levelled) SampleLevel(*levelled, level);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<uintptr_t>(c.firstIndex) * sizeof(uint32_t)));
    if (levelled) EndSampleLevel(*levelled, level);
    stats->drawCalls++;
    stats->uiDraws++;
    stats->triangles += c.indexCount / 3;
  }
  glDisable(GL_SCISSOR_TEST);
  glBindVertexArray(0);
}

void Device::Impl::DrawListAndForgetState(RenderSystem& system, int w, int h) {
  overlayWidth = w;
  overlayHeight = h;
  system.RunOverlays(
      w, h, true,
      [](void* self, DrawList2D& list) {
        auto* im = static_cast<Impl*>(self);
        im->DrawList(list, im->overlayWidth, im->overlayHeight);
      },
      this);
}

// ---------------------------------------------------------------------------------------------------------------

void Device::RenderFrame(RenderSystem& system) {
  Impl& im = *impl_;
  SDL_GL_MakeCurrent(im.window, im.context);
  if (im.toggleRequested) {
    im.toggleRequested = false;
    SetFullScreen(!im.fullScreen);
  }
  im.ProcessReleases();
  FrameStats& stats = system.stats();
  long long frames = stats.frames;
  stats = FrameStats{};
  stats.frames = frames + 1;
  im.stats = &stats;

  const int rw = Screen::width(), rh = Screen::height();
  const int ww = drawableWidth(), wh = drawableHeight();
  const bool inWindow = im.drawToWindow && rw == ww && rh == wh;
  if (!inWindow) im.EnsureFbo(rw, rh);
  im.target = inWindow ? 0 : im.fbo;
  glBindFramebuffer(GL_FRAMEBUFFER, im.target);
  glViewport(0, 0, rw, rh);
  im.SetDepthWrite(true);
  if (const RenderSystem::WarmUpList* warm = system.pendingWarmUp()) im.WarmDrawStates(*warm, system, rw, rh);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  for (Camera* cam : system.SortedCameras()) im.RenderCamera(*cam, system, rw, rh);

  im.DrawListAndForgetState(system, rw, rh);
  // Overlay back ends may have bound their own frame buffer or program.
  im.boundProgram = 0;
  im.blendState = im.depthWrite = im.cullState = -1;
  glUseProgram(0);
  im.frameDrawn = true;
  im.lastInWindow = inWindow;
  im.presentPending = true;
  im.lastWidth = rw;
  im.lastHeight = rh;
  if (inWindow) return;

  // Scale the picture into the window, keeping its aspect.
  float scale = std::min(static_cast<float>(ww) / rw, static_cast<float>(wh) / rh);
  int dw = static_cast<int>(std::lround(rw * scale)), dh = static_cast<int>(std::lround(rh * scale));
  int dx = (ww - dw) / 2, dy = (wh - dh) / 2;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, im.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glViewport(0, 0, ww, wh);
  if (dw != ww || dh != wh) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glBlitFramebuffer(0, 0, rw, rh, dx, dy, dx + dw, dy + dh, GL_COLOR_BUFFER_BIT,
                    (dw == rw && dh == rh) ? GL_NEAREST : GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, im.fbo);
}

void Device::Present() {
  Impl& im = *impl_;
  if (!im.presentPending) return;
  im.presentPending = false;
  SDL_GL_MakeCurrent(im.window, im.context);
  // An off-screen surface (a pbuffer) ignores the swap: wait for the frame as a window's swap does, so that
  // frames drawn straight into it neither pile up nor get dropped unseen.
  if (im.lastInWindow && im.offscreenSurface) glFinish();
  SDL_GL_SwapWindow(im.window);
}

bool Device::ReadFrame(Texture& out) {
  Impl& im = *impl_;
  if (!im.frameDrawn) return false;
  if (im.lastInWindow && !im.presentPending) {
    // Once shown, the window's back buffer holds nothing defined.
    if (!im.warnedLateRead) {
      Log::Warning("render: a frame drawn into the window can be read only until the end of its frame");
      im.warnedLateRead = true;
    }
    return false;
  }
  if (!im.lastInWindow && !im.fbo) return false;
  SDL_GL_MakeCurrent(im.window, im.context);
  const int w = im.lastInWindow ? im.lastWidth : im.fboWidth, h = im.lastInWindow ? im.lastHeight : im.fboHeight;
  if (out.width() != w || out.height() != h) out.Resize(w, h);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, im.lastInWindow ? 0 : im.fbo);
  if (im.lastInWindow) glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.mutablePixels32().data());
  glBindFramebuffer(GL_FRAMEBUFFER, im.lastInWindow ? 0 : im.fbo);
  for (Color32& p : out.mutablePixels32()) p.a = 255;  // a screenshot is opaque
  out.Apply();
  return true;
}

}  // namespace engine::render
