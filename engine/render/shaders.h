// Internal to engine/render: GLSL sources of the built-in shaders. Each body is written once in the subset
// shared by GLSL 3.30 core and GLSL ES 3.00; Source() puts the matching version line and precision in front.
#pragma once

#include <string>

#include "engine/render/render_system.h"

namespace engine::render::detail {

// Vertex attribute locations shared by every program.
enum Attribute : int {
  kPosition = 0,
  kNormal = 1,
  kUv = 2,
  kColor = 3,
  kTangent = 4,
  kModel0 = 5,        // model matrix columns 5..8 (per instance)
  kNormalMatrix0 = 9  // normal matrix columns 9..11 (per instance)
};

std::string MeshVertexSource(ShaderKind kind, bool gles);
std::string MeshFragmentSource(ShaderKind kind, bool gles);
std::string UiVertexSource(bool gles);
std::string UiFragmentSource(bool gles);

}  // namespace engine::render::detail
