// VellumPaint with finite input only: whatever the calls, no NaN or infinity reaches a vertex, and nothing
// undefined happens on the way (the sanitizer builds watch).
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "vellumpaint/vellumpaint.h"

using namespace VellumPaint;

namespace {

// The low bit of the first byte picks the form. The modest one reads two signed bytes as quarters,
// from -32 to 31.75 with z at 0: 0x85 is -123, giving -30.75. Such a coarse grid makes repeated
// points likely. Exhausted input gives the origin.
glm::vec3 Point(fuzz::Input& in) {
  // Mostly modest coordinates, sometimes any finite float.
  if (in.Byte() & 1) return {in.Finite(), in.Finite(), in.Finite()};
  return {static_cast<float>(static_cast<int8_t>(in.Byte())) / 4, static_cast<float>(static_cast<int8_t>(in.Byte())) / 4,
          0.0f};
}

void CheckFinite(std::span<const glm::vec3> vertices) {
  for (const glm::vec3& v : vertices) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The static initializer installs the empty sink on the first input only; the comma expression
  // just supplies a value for the bool.
  static bool quiet = (Log::Set_Sink([](Level, std::string_view) {}), true);
  (void)quiet;
  fuzz::Input in(data, size);
  std::unique_ptr<Line> line;
  Line::Create_Game(line, "fuzz");
  // Stops after 12 calls or when the bytes run out, whichever is first, as further reads would
  // give only zeros.
  for (int call = 0; call < 12 && !in.empty(); ++call) {
    const int shape = in.Byte() % 4;
    // From 0 to 13 points, so empty lists and lists too short for a curve are passed as well.
    // These and the segment count, 0 to 39, are read whichever call follows.
    std::vector<glm::vec3> points(in.Byte() % 14);
    for (auto& p : points) p = Point(in);
    const int segments = static_cast<int>(in.Byte() % 40);
    const bool uniformly = in.Byte() & 1;
    switch (in.Byte() % 10) {
      case 0: line->Positions(shape, points); break;
      case 1: line->Positions_CubicBezier(shape, points, segments, uniformly); break;
      case 2: line->Positions_QuadraticBezier(shape, points, segments, uniformly); break;
      case 3: line->Positions_CatmullRom(shape, points, segments, uniformly); break;
      case 4: line->Positions_Ellipse(shape, Point(in), in.Finite(), in.Finite(), segments); break;
      case 5: line->Positions_Rectangle(shape, Point(in), in.Finite(), in.Finite()); break;
      case 6: line->Change_Width(shape, in.Finite()); break;
      case 7: line->Change_Width_Positions(shape, in.Byte(), in.Finite()); break;
      case 8: line->Change_Offset(shape, Point(in)); break;
      case 9: {
        const uint8_t j = in.Byte();
        // Bits 0, 1 and 2 are the switches and the top three bits a number from 0 to 7. For
        // example 0x63 passes true, 3, true, false.
        line->Change_Joins(shape, j & 1, j >> 5, j & 2, j & 4, in.Finite(), in.Finite(), in.Finite());
        break;
      }
    }
    // Drawing after only some calls lets several changes pile up before one draw.
    if (in.Byte() & 1) {
      line->Draw_Game();
      const Mesh* mesh = line->Get_Mesh_Game_Editor();
      if (mesh) CheckFinite(mesh->vertices);
    }
  }
  // Covers the changes made since the last draw in the loop.
  line->Draw_Game();
  if (const Mesh* mesh = line->Get_Mesh_Game_Editor()) CheckFinite(mesh->vertices);
  return 0;
}
