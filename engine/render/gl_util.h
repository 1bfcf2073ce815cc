// Internal to engine/render's GL back end: the pieces the frame renderer (device.cpp) and the off-screen
// renderer (render_target.cpp) build alike, so that a preview is drawn the way the game draws.
#pragma once

#include <epoxy/gl.h>

#include <string>
#include <vector>

#include "engine/render/render.h"

namespace engine::render::detail {

// A built-in program and its uniform locations (-1 where the program has no such uniform).
struct GlProgram {
  GLuint id = 0;
  GLint viewProj = -1, texST = -1, mainTex = -1, color = -1, ambient = -1, lightCount = -1, lightDir = -1,
        lightColor = -1, cameraPos = -1, time = -1, wave = -1, shallow = -1, foam = -1, spec = -1,
        screen = -1, fog = -1, fogColor = -1;
  // Reads every location from the linked program `id`.
  void Locate();
};

// A compiled shader, or 0 with the compiler's log in `log`.
GLuint CompileShader(GLenum type, const std::string& source, std::string& log);
// The program linked from two compiled shaders, which it deletes; 0 with the linker's log in `log`.
GLuint LinkProgram(GLuint vertex, GLuint fragment, std::string& log);

// Gives `fbo` (made on first use, with its two render buffers) RGBA8 colour and 24/8 depth-stencil storage of
// w x h and leaves it bound. Returns whether the frame buffer is complete.
bool AllocateFrameBuffer(GLuint& fbo, GLuint& colorRb, GLuint& depthRb, int w, int h);

// The 1 x 1 white texture that stands in for a missing one; left bound.
GLuint CreateWhiteTexture();

// Filters and wrap of the bound 2D texture; `mips` selects a mipmapped minifying filter.
void SetSampling(FilterMode filter, TextureWrapMode wrap, bool mips);

// Blending of a transparent (alpha) or additive draw; blending itself is switched on by the caller.
void SetBlendFunc(bool additive);

// Whether the first `count` indices all name one of `vertices` vertices; logs the first that does not.
bool IndicesInRange(const std::string& meshName, const std::vector<int>& triangles, size_t count,
                    size_t vertices);

// The material's colour, texture scale and offset, and the wave settings where the program has them. The
// texture is bound by the caller.
void SetMaterialUniforms(const GlProgram& p, const Material& m);

}  // namespace engine::render::detail
