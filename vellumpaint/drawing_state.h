// VellumPaint internals: the working state every drawing object keeps (its parameters per shape, the generated
// buffers, the dirty flags and the upload state). Drawing inherits it protected, so Line, Lines and Points work
// on it directly; it is not part of the public interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "vellumpaint/types.h"

namespace VellumPaint::detail {

struct DrawingState {
  DrawingState(Kind kind, Mode mode, std::string header, std::string name)
      : kind_(kind), mode_(mode), header_(std::move(header)), name_(std::move(name)) {}

  Kind kind_;
  Mode mode_;
  std::string header_;
  std::string name_;
  std::string nameCaps_;
  std::unique_ptr<Host> host_;

  PerShape<glm::vec3> real_, visual_;
  size_t segmentsMain_ = 0;
  std::vector<glm::vec4> color_;
  PerShape<glm::vec4> colors_;
  std::vector<float> width_;
  PerShape<float> widths_;
  Buffers main_;
  Flags flags_;
  bool normals_ = false, tangents_ = false;
  std::vector<float> step_;
  std::vector<glm::vec3> offset_;
  PerShape<glm::vec3> offsets_;
  glm::vec3 position_{0.0f};
  glm::vec4 ambientLight_{0.2f, 0.2f, 0.2f, 1.0f};
  double renderTime_ = 0.0;
  bool hasRender_ = false;

  // Normal of the last build: false = plain (xy-plane), true = billboard towards viewer_.
  bool billboard_ = false;
  glm::vec3 viewer_{0.0f};

  // Upload state: channels written since the last upload, per mesh.
  std::uint32_t pendingStrip_ = ~0u, pendingCaps_ = ~0u;
  Mesh strip_;
  Bounds bounds_;
  std::vector<glm::vec3> stripNormals_;
  std::vector<glm::vec4> stripTangents_;
  std::uint64_t uploads_ = 0, renders_ = 0;
};

}  // namespace VellumPaint::detail
