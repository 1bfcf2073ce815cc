// The OBJ reader on any text: a mesh whose every index points at a vertex, or null.
#include <cstdlib>
#include <string_view>

#include "engine/core/log.h"
#include "engine/render/mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (engine::Log::SetEchoToStderr(false), true);
  (void)quiet;
  auto mesh = engine::Mesh::ParseObj(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
  if (!mesh) return 0;
  const size_t vertices = mesh->vertices().size();
  for (auto index : mesh->triangles()) {
    if (static_cast<size_t>(index) >= vertices) std::abort();
  }
  return 0;
}
